#!/usr/bin/env bash
# Prints the README's table of real figures: one row per figure that tests/figures/README.md lists
# in one of its tables of files (a table with a "file" and a "bytes" column), in byte order of the
# names. The maker is the first clause of that table's "maker" cell (", via PDF" kept), or, for a
# table without one, the "Made by `...`" of its section. The figures are repaired in one run
# (`tilefuse -q --output-dir=... [options] FIGURES...`) and the bytes and polygons before and
# after are read from the run's summary lines; the words found, or the reason a figure is refused,
# from a run of each figure alone with the console on. Nothing is printed on stdout unless every
# figure has its summary line. The input files are only read.
# Usage: docs/measure_figures.sh [path/to/tilefuse] [options, e.g. -r]   (default: build/tilefuse)
set -euo pipefail
cd "$(dirname "$0")/.."
tilefuse=$(realpath "${1:-build/tilefuse}")
shift || true
[ -x "$tilefuse" ] || { echo "measure_figures: $tilefuse is not an executable program" >&2; exit 1; }
export LC_ALL=C
exec python3 - "$tilefuse" "$@" <<'PYTHON'
import os
import re
import subprocess
import sys
import tempfile

FIGURES = "tests/figures"
LISTING = os.path.join(FIGURES, "README.md")


def warn(message):
    print(f"measure_figures: {message}", file=sys.stderr)


def fail(message):
    warn(message)
    sys.exit(1)


def cells(row):
    """The cells of a Markdown table row; a | inside a code span or escaped does not split."""
    found, cell, code, i = [], "", False, 0
    row = row.strip()
    while i < len(row):
        c = row[i]
        if c == "\\" and i + 1 < len(row):
            cell += row[i:i + 2]
            i += 2
            continue
        if c == "`":
            code = not code
        if c == "|" and not code:
            found.append(cell.strip())
            cell = ""
        else:
            cell += c
        i += 1
    found.append(cell.strip())
    return found[1:-1] if row.startswith("|") and row.endswith("|") else found


def sections(text):
    """(section text, [tables]) per heading outside code fences; a table is a list of rows of
    cells, header first."""
    parts, fenced = [[]], False
    for line in text.split("\n"):
        if line.startswith("```"):
            fenced = not fenced
        if not fenced and re.match(r"^#{1,6} ", line):
            parts.append([])
        parts[-1].append(line)
    result = []
    for lines in parts:
        tables, i = [], 0
        while i < len(lines):
            if lines[i].startswith("|") and i + 1 < len(lines) and re.match(
                    r"^\|[\s:|-]+\|\s*$", lines[i + 1]):
                table = [cells(lines[i])]
                i += 2
                while i < len(lines) and lines[i].startswith("|"):
                    table.append(cells(lines[i]))
                    i += 1
                tables.append(table)
            else:
                i += 1
        result.append(("\n".join(lines), tables))
    return result


def first_clause(text):
    """Text up to the first comma or semicolon outside parentheses and code spans."""
    depth, code = 0, False
    for i, c in enumerate(text):
        if c == "`":
            code = not code
        elif not code and c == "(":
            depth += 1
        elif not code and c == ")":
            depth = max(depth - 1, 0)
        elif not code and depth == 0 and c in ",;":
            return text[:i].strip()
    return text.strip()


def maker_of(cell):
    maker = first_clause(cell)
    if re.search(r",\s*via PDF\b", cell) and "via PDF" not in maker:
        maker += ", via PDF"
    return maker


def listed_figures():
    """{file name in tests/figures: maker} from the README's tables of files."""
    with open(LISTING, encoding="utf-8") as f:
        text = f.read()
    makers = {}
    for part, tables in sections(text):
        made_by = re.search(r"\bMade by (`[^`]+`)", part)
        for table in tables:
            header = [h.strip("`* ").lower() for h in table[0]]
            if "file" not in header or "bytes" not in header:
                continue
            file_column = header.index("file")
            maker_column = header.index("maker") if "maker" in header else None
            for row in table[1:]:
                if len(row) != len(header):
                    fail(f"{LISTING}: a row of {len(row)} cells in a table of {len(header)}: "
                         f"{' | '.join(row)}")
                names = re.findall(r"`([^`]+)`", row[file_column])
                if len(names) != 1:
                    fail(f"{LISTING}: not one file name in the cell '{row[file_column]}'")
                path = os.path.normpath(os.path.join(FIGURES, names[0]))
                if os.path.dirname(path) != FIGURES:
                    continue  # a figure kept elsewhere, as the examples'
                name = os.path.basename(path)
                if maker_column is not None:
                    maker = maker_of(row[maker_column])
                elif made_by:
                    maker = f"{made_by.group(1)} (a test script)"
                else:
                    warn(f"{LISTING}: no maker for {name}")
                    maker = "?"
                if name in makers:
                    warn(f"{LISTING}: {name} is listed twice; the first maker is kept")
                    continue
                makers[name] = maker
    return makers


def summaries(program, options, paths, work):
    """{path: (bytes before, bytes after, polygons before, polygons after) or refusal reason}."""
    run = subprocess.run([program, "-q", f"--output-dir={work}"] + options + paths,
                         stdin=subprocess.DEVNULL, capture_output=True, text=True)
    wanted, found = set(paths), {}
    for line in run.stdout.split("\n"):
        path, _, rest = line.partition(": ")
        if path not in wanted:
            continue
        numbers = re.search(r", (\d+) -> (\d+) bytes, (\d+) -> (\d+) polygons$", rest)
        if rest.startswith("not repaired: "):
            found[path] = rest[len("not repaired: "):]
        elif numbers:
            found[path] = tuple(int(n) for n in numbers.groups())
    missing = [p for p in paths if p not in found]
    if run.returncode < 0 or missing:
        sys.stderr.write(run.stderr)
        fail(f"no summary line for {', '.join(missing) or 'some figure'} "
             f"(exit status {run.returncode})")
    return found


def words_found(program, options, path, work):
    """The words the console says it found: the scan's, or the forms it looks for."""
    console = subprocess.run([program, f"--output-dir={work}"] + options + [path],
                             stdin=subprocess.DEVNULL, capture_output=True, text=True).stdout
    scan = {}
    forms, in_forms = [], False
    for line in console.split("\n"):
        m = re.match(r"^  (moveto|lineto|end polygon) *: (.*?)\s*(\[.*)?$", line)
        if m:
            scan[m.group(1)] = re.sub(r"\s+", " ", m.group(2))
        elif line.startswith("Looking for polygons drawn with the file's own procedures"):
            in_forms = True
        elif in_forms and line.startswith("  ") and line.strip():
            forms.append(line.strip().replace("|", "\\|"))
        else:
            in_forms = False
    if len(scan) == 3:
        return f"scan `{scan['moveto']} {scan['lineto']} {scan['end polygon']}`"
    if forms:
        return "forms looked for: " + "; ".join(forms)
    warn(f"{path}: the console names no words found")
    return "?"


def main():
    program, options = sys.argv[1], sys.argv[2:]
    makers = listed_figures()
    on_disk = {n for n in os.listdir(FIGURES) if n.endswith(".eps")}
    for name in sorted(on_disk - makers.keys()):
        warn(f"{FIGURES}/{name} is not listed in {LISTING}: left out")
    for name in sorted(makers.keys() - on_disk):
        warn(f"{LISTING} lists {name}, which is not in {FIGURES}: left out")
    names = sorted(makers.keys() & on_disk)
    if len(names) < 2:
        fail("fewer than two figures: the quiet run prints no summary lines")
    paths = [f"{FIGURES}/{n}" for n in names]
    with tempfile.TemporaryDirectory() as batch, tempfile.TemporaryDirectory() as alone:
        found = summaries(program, options, paths, batch)
        print("| figure | made by | words learned | bytes before | bytes after | polygons before "
              "| polygons after |")
        print("|---|---|---|---:|---:|---:|---:|")
        for name, path in zip(names, paths):
            result = found[path]
            if isinstance(result, str):
                print(f"| `{name}` | {makers[name]} | refused: {result} | "
                      f"{os.path.getsize(path)} | | | |")
                continue
            words = words_found(program, options, path, alone)
            print(f"| `{name}` | {makers[name]} | {words} | "
                  + " | ".join(str(n) for n in result) + " |")


main()
PYTHON
