#!/usr/bin/env bash
# Prints the README's table of real figures: every tests/figures/*.eps repaired in one run
# (`tilefuse -q --output-dir=... [options] tests/figures/*.eps`), one row per figure from the run's
# summary lines: bytes and polygons (those found in runs of polygons) before and after, or the
# reason a figure is refused. The input files are only read.
# Usage: docs/measure_figures.sh [path/to/tilefuse] [options, e.g. -r]   (default: build/tilefuse)
set -euo pipefail
cd "$(dirname "$0")/.."
tilefuse=$(realpath "${1:-build/tilefuse}")
shift || true
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

echo "| maker | figure | bytes before | bytes after | polygons before | polygons after |"
echo "|---|---|---:|---:|---:|---:|"
"$tilefuse" -q --output-dir="$out" "$@" tests/figures/*.eps |
  sed -n 's|^tests/figures/||p' |
  awk '
    function maker(name,   m) {
      m = name
      sub(/_.*/, "", m)
      m = (m == "gmt") ? "GMT" : (m == "ink") ? "Inkscape" : (m == "mpl") ? "matplotlib" : \
          (m == "oct") ? "Octave" : (m == "r") ? "R" : (m == "merge") ? "test script" : m
      if (name ~ /_pdf\.eps$/) m = m " via PDF"
      else if (name ~ /_cairo\.eps$/) m = m " (cairo)"
      else if (name ~ /_eps2write\.eps$/) m = m " via eps2write"
      return m
    }
    / not repaired: / {
      name = $1; sub(":$", "", name)
      reason = $0; sub(/^[^ ]+ not repaired: /, "", reason)
      printf "| %s | `%s` | refused: %s | | | |\n", maker(name), name, reason
      next
    }
    {
      # name: repaired, B1 -> B2 bytes, P1 -> P2 polygons
      name = $1; sub(":$", "", name)
      printf "| %s | `%s` | %s | %s | %s | %s |\n", maker(name), name, $3, $5, $7, $9
    }' || true
