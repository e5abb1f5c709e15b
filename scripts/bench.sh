#!/usr/bin/env bash
# Builds the benchmarks with optimisation (the bench preset) and runs them:
# loading SubRip files of 100 KB to 100 MB and hostile ones, the reading
# floor, the regular-expression reference loader, caption clean-up, messages
# through the module in the stand-in host (unchanged time, playback, random
# jumps on files of 761 to 717,297 captions), the caption index's seek and
# build on their own, allocations, peak memory, and `cuewright check`
# against the module's load of the same file; then the cue actor following
# its file (a message with nothing changed, a reload of 1 MB). The program generates its
# files in a temporary folder and ends with a summary of the figures and of
# the targets met or missed.
#
#   scripts/bench.sh [--skip-100mb] [--oracle-max-seconds=N] [Google Benchmark flags]
#
# Needs about 1 GB of memory and 250 MB of temporary disk space; takes about
# a minute and a half.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset bench >/dev/null
cmake --build --preset bench
echo "bench.sh: $(nproc) cores"
build/bench/bench/cuewright_bench "$@"
# The cue actor following its file; CUEWRIGHT_CUE_BASELINE names a
# CuewrightCue module built before it watched its file, to compare with.
echo
exec build/bench/bench/cuewright_cue_watch_bench ${CUEWRIGHT_CUE_BASELINE:+--baseline-module "$CUEWRIGHT_CUE_BASELINE"}
