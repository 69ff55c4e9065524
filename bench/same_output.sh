#!/usr/bin/env bash
# Runs two builds of the program on the same figures, with and without -r, and checks that they
# write the same repaired file, the same console text and the same exit status. The clock's
# traces (the time in the processing comment, the elapsed time line) are masked first.
#
# Usage: bench/same_output.sh BEFORE AFTER [FIGURE...]
#   BEFORE, AFTER  the two program binaries
#   FIGURE         figures to run (default: every committed figure, tests/figures/*.eps and
#                  examples/*.eps)
# Prints one line per figure and option and "same" or the first difference; exits 1 when any
# differs.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
before=$(realpath "$1")
after=$(realpath "$2")
shift 2
if [ $# -eq 0 ]; then
  set -- "$repo"/tests/figures/*.eps "$repo"/examples/*.eps
fi

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

mask() { sed -E 's/^(%%Processed by .* at ).*$/\1TIME/; s/^(Processing completed in ).*$/\1TIME/' "$@"; }

# Runs build $1 on copy $2 of the figure with options $3...; leaves console, status and output
# in $dir/$1.*.
run_one() {
  local side=$1 fig=$2 program
  shift 2
  program=$before
  [ "$side" = after ] && program=$after
  rm -rf "${dir:?}/$side" && mkdir "$dir/$side"
  cp "$fig" "$dir/$side/fig.eps"
  set +e
  (cd "$dir/$side" && "$program" "$@" fig.eps </dev/null >console.txt 2>&1)
  echo $? >"$dir/$side/status"
  set -e
  mask "$dir/$side/console.txt" >"$dir/$side.console"
  if [ -f "$dir/$side/fig_r.eps" ]; then mask "$dir/$side/fig_r.eps" >"$dir/$side.out"; else : >"$dir/$side.out"; fi
  cp "$dir/$side/status" "$dir/$side.status"
}

differ=0
for fig in "$@"; do
  for option in "" -r; do
    run_one before "$fig" $option
    run_one after "$fig" $option
    verdict=same
    for part in status console out; do
      if ! cmp -s "$dir/before.$part" "$dir/after.$part"; then
        verdict="differs in $part"
        differ=1
        break
      fi
    done
    printf '%-40s %-3s %s (status %s)\n' "$(basename "$fig")" "${option:---}" "$verdict" \
      "$(cat "$dir/after.status")"
  done
done
exit $differ
