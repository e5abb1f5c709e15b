#!/usr/bin/env bash
# Builds the bench preset and times whole processes on generated files of
# 1, 10 and 100 MB: `cuewright at FILE 0` beside a process that only reads
# the file and counts its lines, the peak memory and time of `cuewright
# check` and `cuewright fix`, the tool's start-up, and, given an earlier
# build, the module's own load against that build's (bench/ProcessBench.cpp).
#
#   scripts/bench-process.sh [--skip-100mb] [--runs N] [--base BUILD_DIR|COMMIT]
#
# A COMMIT is built with optimisation in a temporary folder first. Needs
# about 3 GB of memory (fix on the 100 MB file) and 150 MB of disk.
set -euo pipefail
cd "$(dirname "$0")/.."

args=()
tmp=""
trap '[[ -n "$tmp" ]] && rm -rf "$tmp"' EXIT
while [[ $# -gt 0 ]]; do
  if [[ "$1" == --base && $# -ge 2 && ! -x "$2/cuewright" ]]; then
    tmp="$(mktemp -d)"
    git archive "$2" | tar -x -C "$tmp"
    cmake -S "$tmp" -B "$tmp/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCUEWRIGHT_BUILD_TESTS=OFF >/dev/null
    cmake --build "$tmp/build" >/dev/null
    args+=(--base "$tmp/build")
    shift 2
  else
    args+=("$1")
    shift
  fi
done
cmake --preset bench >/dev/null
cmake --build --preset bench
echo "bench-process.sh: $(nproc) cores"
build/bench/bench/cuewright_process_bench "${args[@]}"
