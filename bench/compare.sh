#!/usr/bin/env bash
# The whole program side by side with what it is held to, in one run, as two tables:
#   floor: on 200 MB surface and mesh figures, against `cp` of the same file and against a plain
#          single pass over it (bench/single_pass.cpp, read into a buffer and mapped), with peak
#          memory as a multiple of the input;
#   GEOS:  on one run each of separate squares, a grid and a triangulated mesh (200,000 polygons),
#          against a peer that dissolves the same runs with GEOS's coverage union
#          (bench/geos_peer.cpp).
# Every time is the median of REPEAT runs with the figure in the page cache; each ratio is the
# program's time over the other's (below 1: the program is faster) or, for GEOS, the other way.
#
# Usage: bench/compare.sh [DIR]
#   DIR        where the figures and logs go (default: a fresh temporary folder, removed afterwards)
# Environment:
#   REPEAT     runs of each command (default 3)
#   SIZE_MB    size of the floor figures (default 200)
#   POLYGONS   polygons of each GEOS figure (default 200000)
#   TABLES     which tables (default "floor geos")
#   TIMEOUT    seconds allowed per run before it is stopped (default 1800)
#   BUILD_DIR  Release build folder with TILEFUSE_BENCH on (default <repo>/build-bench)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
repeat=${REPEAT:-3}
size_mb=${SIZE_MB:-200}
polygons=${POLYGONS:-200000}
tables=${TABLES:-floor geos}
limit=${TIMEOUT:-1800}
build_dir=${BUILD_DIR:-$repo/build-bench}

# shellcheck source=bench/common.sh
. "$repo/bench/common.sh"
need_time

build cmake -S "$repo" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DTILEFUSE_BENCH=ON \
  -DTILEFUSE_TESTS=OFF
if ! grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build_dir/CMakeCache.txt"; then
  echo "bench: $build_dir is not a Release build; set BUILD_DIR to another folder" >&2
  exit 1
fi
targets="tilefuse single_pass"
case " $tables " in *" geos "*) targets="$targets geos_peer" ;; esac
build cmake --build "$build_dir" -j"$(nproc)" --target $targets
tilefuse=$build_dir/tilefuse

# Runs a command once, its output to $dir/last.out and $dir/last.err, and prints its wall
# seconds and peak resident set in kB.
timed() {
  local start end rc
  start=$(date +%s%N)
  set +e
  /usr/bin/time -f %M -o "$dir/last.rss" timeout "$limit" "$@" </dev/null >"$dir/last.out" 2>"$dir/last.err"
  rc=$?
  set -e
  end=$(date +%s%N)
  if [ "$rc" -ne 0 ]; then
    echo "bench: '$*' ended with status $rc (see $dir/last.err)" >&2
    exit 1
  fi
  echo "$(( (end - start) / 1000 )) $(tail -n1 "$dir/last.rss")" |
    awk '{ printf "%.3f %d\n", $1 / 1e6, $2 }'
}

# Median of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# Paths the program wrote, from its "Gathering ... N points in M paths." lines.
paths_written() { awk '/Gathering/ { for (i = 1; i < NF; i++) if ($(i + 1) == "paths.") n += $i } END { print n + 0 }' "$1"; }

# Times each named command REPEAT times, the commands taking turns so that a busy spell of the
# machine falls on all of them alike. Leaves the medians in $dir/<name>.s and .rss.
# Arguments: FIGURE, then NAME=COMMAND pairs; "{}" in a command stands for the figure.
time_in_turns() {
  local fig=$1 name command
  shift
  for pair in "$@"; do rm -f "$dir/${pair%%=*}".runs; done
  rm -f "$dir/union.runs"
  cat "$fig" >/dev/null
  for _ in $(seq "$repeat"); do
    for pair in "$@"; do
      name=${pair%%=*}
      command=${pair#*=}
      rm -f "$dir/copy.eps" "${fig%.eps}_r.eps" "$dir/peer.eps"
      # shellcheck disable=SC2086  # the command is split into words on purpose
      timed ${command//\{\}/$fig} >>"$dir/$name.runs"
      if [ "$name" = tilefuse ]; then cp "$dir/last.out" "$dir/tilefuse.log"; fi
      if [ "$name" = geos ]; then
        cp "$dir/last.err" "$dir/geos.log"
        sed -n 's/.*union \([0-9.]*\) s$/\1/p' "$dir/last.err" >>"$dir/union.runs"
      fi
    done
  done
  for pair in "$@"; do
    name=${pair%%=*}
    awk '{ print $1 }' "$dir/$name.runs" | median >"$dir/$name.s"
    awk '{ print $2 }' "$dir/$name.runs" | median >"$dir/$name.rss"
  done
}

value() { cat "$dir/$1"; }

verdict() { awk -v v="$1" -v op="$2" -v t="$3" 'BEGIN { m = op == "<=" ? v <= t : v >= t; print m ? "met" : "missed" }'; }

echo "tilefuse side by side: $tilefuse"
echo "medians of $repeat runs each, the commands taking turns; the machine may be shared: repeat"
echo "where numbers look noisy (load average now $(cut -d' ' -f1-3 /proc/loadavg))"

case " $tables " in *" floor "*)
  echo
  echo "Against the floor: $size_mb MB figures (bands of 1000 polygons)"
  printf '%-8s %8s %10s %7s %7s %8s %7s %8s %7s %8s %7s\n' kind "input MB" "tilefuse s" "cp s" \
    "x cp" "read s" "x read" "mmap s" "x mmap" "peak MB" "x input"
  for kind in surface mesh; do
    fig=$dir/$kind.eps
    python3 "$repo/bench/make_figure.py" "$kind" "$size_mb" "$fig"
    time_in_turns "$fig" "tilefuse=$tilefuse {}" "cp=cp {} $dir/copy.eps" \
      "read=$build_dir/single_pass {}" "mmap=$build_dir/single_pass --mmap {}"
    rm -f "$dir/copy.eps" "${fig%.eps}_r.eps"
    in_bytes=$(stat -c %s "$fig")
    awk -v k="$kind" -v b="$in_bytes" -v t="$(value tilefuse.s)" -v c="$(value cp.s)" \
      -v r="$(value read.s)" -v m="$(value mmap.s)" -v rss="$(value tilefuse.rss)" 'BEGIN {
        printf "%-8s %8.1f %10.2f %7.2f %7.1f %8.2f %7.2f %8.2f %7.2f %8.0f %7.2f\n",
          k, b / 1e6, t, c, t / c, r, t / r, m, t / m, rss * 1024 / 1e6, rss * 1024 / b }' \
      | tee "$dir/floor_$kind.row"
    rm -f "$fig"
  done
  echo "targets: x cp <= 6, x read (and x mmap) <= 1.5, x input <= 1.5"
  for kind in surface mesh; do
    read -r _ _ _ _ xcp _ xread _ xmmap _ xin <"$dir/floor_$kind.row"
    echo "  $kind: x cp $(verdict "$xcp" '<=' 6), x read $(verdict "$xread" '<=' 1.5)," \
      "x mmap $(verdict "$xmmap" '<=' 1.5), x input $(verdict "$xin" '<=' 1.5)"
  done
  # cp copies inside the kernel (copy_file_range), which no program that reads the text can match.
  for kind in surface mesh; do
    read -r _ _ t c _ r _ m _ <"$dir/floor_$kind.row"
    awk -v k="$kind" -v t="$t" -v c="$c" -v r="$r" -v m="$m" 'BEGIN {
      printf "  %s: the single pass alone is %.1f x cp read, %.1f x cp mapped\n", k, r / c, m / c }'
  done
  ;;
esac

case " $tables " in *" geos "*)
  if [ ! -x "$build_dir/geos_peer" ]; then
    echo "bench: the GEOS peer was not built (apt-get install libgeos-dev pkg-config)" >&2
    exit 1
  fi
  echo
  echo "Against GEOS's coverage union: one run of $polygons polygons each"
  printf '%-8s %8s %10s %6s %7s %8s %7s %8s %11s %8s %7s\n' kind "input MB" "tilefuse s" "paths" \
    "geos s" "union s" "paths" "geos/tf" "target" "peak MB" "x input"
  # Figure kinds of make_figure.py: squares that share no edge, a grid, a triangulated mesh.
  for pair in squares=scatter grid=surface mesh=mesh; do
    kind=${pair%%=*}
    fig=$dir/$kind.eps
    python3 "$repo/bench/make_figure.py" "${pair#*=}" 0 "$fig" --run 0 --polygons "$polygons"
    time_in_turns "$fig" "tilefuse=$tilefuse {}" "geos=$build_dir/geos_peer {} $dir/peer.eps"
    rm -f "$dir/peer.eps" "${fig%.eps}_r.eps"
    target=1
    [ "$kind" = squares ] && target=20
    union_s=$(median <"$dir/union.runs")
    peer_paths=$(sed -n 's/.* in, \([0-9]*\) out,.*/\1/p' "$dir/geos.log")
    in_bytes=$(stat -c %s "$fig")
    awk -v k="$kind" -v b="$in_bytes" -v t="$(value tilefuse.s)" -v tp="$(paths_written "$dir/tilefuse.log")" \
      -v g="$(value geos.s)" -v u="$union_s" -v gp="$peer_paths" -v target="$target" \
      -v rss="$(value tilefuse.rss)" 'BEGIN {
        ratio = g / t
        printf "%-8s %8.1f %10.2f %6d %7.2f %8.2f %7d %8.1f %11s %8.0f %7.2f\n",
          k, b / 1e6, t, tp, g, u, gp, ratio, (ratio >= target ? ">=" : "<") target " " \
          (ratio >= target ? "met" : "missed"), rss * 1024 / 1e6, rss * 1024 / b }'
    rm -f "$fig"
  done
  echo "target: geos/tf > 1 on every kind, >= 20 on squares; union s is the peer's time in"
  echo "GEOSCoverageUnion_r alone; paths are the polygons each wrote"
  ;;
esac
