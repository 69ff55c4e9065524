#!/usr/bin/env bash
# Times the whole program on large synthetic figures and prints one table row per kind.
#
# Usage: bench/run.sh [DIR]
#   DIR       where the figures and logs go (default: a fresh temporary folder, removed afterwards)
# Environment:
#   SIZE_MB   size of each figure in MB (default 100)
#   KINDS     figure kinds (default "surface mesh scatter")
#   RUN       polygons per colour band, passed to make_figure.py --run (default 1000)
#   TIMEOUT   seconds allowed per run before it is stopped (default 1800)
#   REPEAT    runs of the program on each figure (default 1); the table gives the median wall time
#             and the largest peak
#   TILEFUSE  command to time instead of the built program (skips the build); it gets the
#             figure's path as its only argument, e.g. TILEFUSE=cat to try the script itself
#   BUILD_DIR build folder (default <repo>/build)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
size_mb=${SIZE_MB:-100}
kinds=${KINDS:-surface mesh scatter}
run=${RUN:-1000}
limit=${TIMEOUT:-1800}
repeat=${REPEAT:-1}
build_dir=${BUILD_DIR:-$repo/build}

# shellcheck source=bench/common.sh
. "$repo/bench/common.sh"
need_time

if [ -z "${TILEFUSE:-}" ]; then
  if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    build cmake -S "$repo" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DTILEFUSE_TESTS=OFF
  elif ! grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build_dir/CMakeCache.txt"; then
    echo "bench: $build_dir is not a Release build; set BUILD_DIR to another folder" >&2
    exit 1
  fi
  build cmake --build "$build_dir" --target tilefuse -j"$(nproc)"
  TILEFUSE=$build_dir/tilefuse
fi

# Seconds since the epoch with nanoseconds, for timing cp.
now() { date +%s.%N; }

# Value of one field of a /usr/bin/time -v report.
time_field() { sed -n "s/^[[:space:]]*$1: //p" "$2"; }

# "h:mm:ss" or "m:ss.ss" to seconds.
to_seconds() { awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.2f", s }' <<<"$1"; }

echo "tilefuse benchmark: $TILEFUSE"
echo "figures: $size_mb MB each, $run polygons per colour band, in $dir"
echo
printf '%-8s %9s %9s %8s %7s %10s %8s %9s  %s\n' \
  kind "input MB" "wall s" "MB/s" "cp s" "peak RSS" "RSS/in" "output MB" status
for kind in $kinds; do
  fig=$dir/$kind.eps
  python3 "$repo/bench/make_figure.py" "$kind" "$size_mb" "$fig" --run "$run"
  in_bytes=$(stat -c %s "$fig")
  rm -f "$dir/${kind}_r.eps"

  # Read the figure once before timing, so that both timed runs find it in the page cache.
  cat "$fig" >/dev/null
  start=$(now)
  cp "$fig" "$dir/copy.eps"
  cp_s=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }')
  rm -f "$dir/copy.eps"

  log=$dir/$kind.log
  walls=
  rss_kb=0
  for ((r = 0; r < repeat; r++)); do
    rm -f "$dir/${kind}_r.eps"
    set +e
    /usr/bin/time -v -o "$dir/$kind.time" timeout "$limit" $TILEFUSE "$fig" </dev/null >"$log" 2>&1
    rc=$?
    set -e
    walls="$walls $(to_seconds "$(time_field 'Elapsed (wall clock) time (h:mm:ss or m:ss)' "$dir/$kind.time")")"
    rss=$(time_field 'Maximum resident set size (kbytes)' "$dir/$kind.time")
    rss_kb=$((rss > rss_kb ? rss : rss_kb))
    [ "$rc" -eq 0 ] || break
  done
  wall=$(tr ' ' '\n' <<<"$walls" | sed '/^$/d' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')

  if [ "$rc" -eq 124 ]; then
    status="stopped after $limit s"
  elif [ "$rc" -ne 0 ]; then
    status="exit $rc"
  elif grep -q 'fatal error' "$log"; then
    status=$(grep -m1 'fatal error' "$log")
  else
    status=ok
  fi
  out_mb=-
  if [ -f "$dir/${kind}_r.eps" ]; then
    out_mb=$(awk -v b="$(stat -c %s "$dir/${kind}_r.eps")" 'BEGIN { printf "%.1f", b / 1e6 }')
  fi
  awk -v k="$kind" -v in_b="$in_bytes" -v w="$wall" -v c="$cp_s" -v r="$rss_kb" \
    -v o="$out_mb" -v s="$status" 'BEGIN {
      mb = in_b / 1e6
      rate = w > 0 ? sprintf("%.1f", mb / w) : "-"
      printf "%-8s %9.1f %9.2f %8s %7.2f %7.0f MB %7.2fx %9s  %s\n",
        k, mb, w, rate, c, r * 1024 / 1e6, r * 1024 / in_b, o, s }'
done
if [ $# -ge 1 ]; then
  echo
  echo "console output and time reports: $dir/<kind>.log, $dir/<kind>.time"
fi
