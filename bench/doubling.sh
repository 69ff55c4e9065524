#!/usr/bin/env bash
# Times the whole program on figures of 25, 50, 100 and 200 MB of each kind and prints the time
# per doubling of the input (time at 2N MB over time at N MB; 2.0 is linear).
#
# Usage: bench/doubling.sh [DIR]
#   DIR      where the figures and logs go (default: a fresh temporary folder, removed afterwards)
# Environment: SIZES (default "25 50 100 200"), and KINDS, RUN, TIMEOUT, REPEAT, TILEFUSE,
# BUILD_DIR as for bench/run.sh, which makes and times each figure (REPEAT=5 gives each time as
# the median of 5 runs, which a noisy machine needs).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
sizes=${SIZES:-25 50 100 200}
kinds=${KINDS:-surface mesh scatter}

# shellcheck source=bench/common.sh
. "$repo/bench/common.sh"

# One run.sh table per size; its rows give kind (column 1), wall seconds (3) and RSS/input (8).
for size in $sizes; do
  mkdir -p "$dir/$size"
  SIZE_MB=$size KINDS=$kinds "$repo/bench/run.sh" "$dir/$size" >"$dir/$size/table.txt"
  # The figures themselves are large; only the tables and logs are kept.
  rm -f "$dir/$size"/*.eps
done

echo "time per doubling of the input (wall time at 2N MB / at N MB)"
printf '%-8s' kind
for size in $sizes; do printf ' %9s' "${size} MB s"; done
printf '   %s\n' "per doubling"
for kind in $kinds; do
  printf '%-8s' "$kind"
  previous=
  ratios=
  for size in $sizes; do
    wall=$(awk -v k="$kind" '$1 == k { print $3 }' "$dir/$size/table.txt")
    printf ' %9s' "$wall"
    if [ -n "$previous" ]; then
      ratios="$ratios $(awk -v a="$previous" -v b="$wall" 'BEGIN { printf "%.2f", (a > 0 ? b / a : 0) }')"
    fi
    previous=$wall
  done
  printf '  %s\n' "$ratios"
done
echo
echo "peak memory as a multiple of the input"
for kind in $kinds; do
  printf '%-8s' "$kind"
  for size in $sizes; do
    printf ' %9s' "$(awk -v k="$kind" '$1 == k { print $8 }' "$dir/$size/table.txt")"
  done
  printf '\n'
done
