#!/usr/bin/env bash
# Prints the README's table of real figures: every tests/figures/*.eps repaired in one run
# (`tilefuse -q --output-dir=... [options] tests/figures/*.eps`), one row per figure from the run's
# summary lines: bytes and polygons (those found in runs of polygons) before and after, or the
# reason a figure is refused; the maker from tests/figures/README.md. The input files are only
# read.
# Usage: docs/measure_figures.sh [path/to/tilefuse] [options, e.g. -r]   (default: build/tilefuse)
set -euo pipefail
cd "$(dirname "$0")/.."
tilefuse=$(realpath "${1:-build/tilefuse}")
shift || true
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

echo "| figure | made by | bytes before | bytes after | polygons before | polygons after |"
echo "|---|---|---:|---:|---:|---:|"
"$tilefuse" -q --output-dir="$out" "$@" tests/figures/*.eps |
  sed -n 's|^tests/figures/||p' |
  awk '
    # The makers, from the table of tests/figures/README.md: | `file` | bytes | maker | ...
    FNR == NR {
      if ($0 ~ /^\| `/) {
        split($0, cells, " \\| ")
        name = cells[1]; sub(/^\| `/, "", name); sub(/`$/, "", name)
        # The maker is the first clause; "via PDF" is kept where it comes later.
        m = cells[3]; sub(/,.*/, "", m)
        if (cells[3] ~ /via PDF/ && m !~ /via PDF/) m = m ", via PDF"
        if (name ~ /^merge_/) m = "`make_merge_figures.py` (a test script)"
        maker[name] = m
      }
      next
    }
    / not repaired: / {
      name = $1; sub(":$", "", name)
      reason = $0; sub(/^[^ ]+ not repaired: /, "", reason)
      printf "| `%s` | %s | refused: %s | | | |\n", name, maker[name], reason
      next
    }
    {
      # name: repaired, B1 -> B2 bytes, P1 -> P2 polygons
      name = $1; sub(":$", "", name)
      printf "| `%s` | %s | %s | %s | %s | %s |\n", name, maker[name], $3, $5, $7, $9
    }' tests/figures/README.md - || true
