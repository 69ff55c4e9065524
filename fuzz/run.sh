#!/usr/bin/env bash
# Builds the libFuzzer target with clang in build-fuzz and fuzzes for a while.
#   fuzz/run.sh [SECONDS] [libFuzzer options...]      (default 120 seconds)
# The corpus grows in build-fuzz/corpus, seeded from fuzz/corpus; a failing input is saved in
# build-fuzz/artifacts/ and makes the script fail. FUZZ_WORK names another folder for both.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-120}"
shift || true
work="$(realpath -m "${FUZZ_WORK:-build-fuzz}")"

cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTILEFUSE_FUZZ=ON -DTILEFUSE_WERROR=ON -DTILEFUSE_TESTS=OFF >/dev/null
cmake --build build-fuzz --target tilefuse_fuzz tilefuse_fuzz_replay -j"$(nproc)"

mkdir -p "$work/corpus" "$work/artifacts"
seeds="$(realpath fuzz/corpus)"
fuzzer="$(realpath build-fuzz/tilefuse_fuzz)"
dict="$(realpath fuzz/postscript.dict)"
cd "$work" # with -jobs, libFuzzer writes its logs (fuzz-N.log) here
"$fuzzer" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 -dict="$dict" \
  -artifact_prefix="$work/artifacts/" "$@" "$work/corpus" "$seeds"
