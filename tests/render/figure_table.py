#!/usr/bin/env python3
"""Repairs copies of figures with and without -r and prints one table row per run: the polygons
of the groups as read and as written (a group kept as it came counts as read), the file sizes, and
the render comparison against the input.

Usage: tests/render/figure_table.py build/tilefuse tests/figures/a.eps ...   (run from the source
folder; the copies are made in a temporary folder)
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

compare = os.path.join(os.path.dirname(os.path.abspath(__file__)), "render_compare.sh")


def polygons(console):
    """Polygons read into the groups, and polygons written in their place."""
    read = written = 0
    group = None  # [read, written] of the group being reported
    for line in console.split("\n"):
        m = re.search(r"^Group.* in +(\d+) paths\.", line)
        if m:
            if group:
                written += group[1]
            group = [int(m.group(1))] * 2
            read += group[0]
        elif group and (m := re.search(r"Gathering \.\.\. +\d+ points in +(\d+) paths", line)):
            group[1] = int(m.group(1))
        elif group and "kept as it came" in line:
            group[1] = group[0]
    if group:
        written += group[1]
    return read, written


def main():
    program = os.path.abspath(sys.argv[1])
    print("| figure | option | polygons in groups | bytes | rendering |")
    print("|---|---|---|---|---|")
    with tempfile.TemporaryDirectory() as work:
        for figure in sys.argv[2:]:
            name = os.path.basename(figure)
            for options in ([], ["-r"]):
                shutil.copy(figure, os.path.join(work, name))
                run = subprocess.run([program, name] + options, cwd=work, capture_output=True,
                                     text=True)
                repaired = os.path.join(work, name[:-4] + "_r.eps")
                size_in = os.path.getsize(os.path.join(work, name))
                if run.returncode != 0:
                    reason = run.stdout.strip().split("\n")[-1]
                    print(f"| `{name}` | {' '.join(options) or '-'} | refused | {size_in} | {reason} |")
                    continue
                read, written = polygons(run.stdout)
                pixels = subprocess.run([compare, os.path.join(work, name), repaired],
                                        capture_output=True, text=True).stdout.strip()
                print(f"| `{name}` | {' '.join(options) or '-'} | {read} → {written} | "
                      f"{size_in} → {os.path.getsize(repaired)} | {pixels} |")


if __name__ == "__main__":
    main()
