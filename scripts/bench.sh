#!/usr/bin/env bash
# Builds the benchmarks with optimisation (the bench preset) and runs them:
# loading SubRip files of 100 KB to 100 MB and hostile ones, the reading
# floor, the regular-expression reference loader, caption clean-up, messages
# through the module in the stand-in host (unchanged time, playback, random
# jumps on files of 761 to 717,297 captions), the caption index's seek and
# build on their own, allocations, peak memory, and `cuewright check`
# against the module's load of the same file, and each actor's load through
# its module against the modules of the commit before the loader made one
# value of a file (BASELINE_COMMIT, built once into build/bench-baseline
# when the clone has that commit); then the cue actor following its file (a
# message with nothing changed, a reload of 1 MB); and `cuewright report`
# (bench/report/report_bench.js, where node, chromium and puppeteer-core
# are there, else skipped with a message). The programs generate their
# files in a temporary folder and end with a summary of the figures and of
# the targets met or missed.
#
#   scripts/bench.sh [--skip-100mb] [--oracle-max-seconds=N] [--loads-only] [Google Benchmark flags]
#
# --loads-only: only the actors' loads through their modules and their peak
#   memory.
#
# Needs about 1 GB of memory and 250 MB of temporary disk space; takes about
# a minute and a half.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset bench >/dev/null
cmake --build --preset bench

BASELINE_COMMIT=7622dd0
baseline=build/bench-baseline
if git cat-file -e "$BASELINE_COMMIT^{commit}" 2>/dev/null; then
  if [ ! -f "$baseline/src/.commit-$BASELINE_COMMIT" ]; then
    rm -rf "$baseline"
    mkdir -p "$baseline/src"
    git archive "$BASELINE_COMMIT" | tar -x -C "$baseline/src"
    touch "$baseline/src/.commit-$BASELINE_COMMIT"
  fi
  cmake -S "$baseline/src" -B "$baseline/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCUEWRIGHT_BUILD_TESTS=OFF >/dev/null
  cmake --build "$baseline/build" --target Cuewright CuewrightCue >/dev/null
  set -- --baseline-modules="$PWD/$baseline/build" "$@"
else
  echo "bench.sh: commit $BASELINE_COMMIT is not in this clone; the loads are not compared with it"
fi
echo "bench.sh: $(nproc) cores"
build/bench/bench/cuewright_bench "$@"
# WebVTT loads and jumps against SubRip on the same captions.
echo
build/bench/bench/cuewright_webvtt_bench $(printf '%s\n' "$@" | grep -x -- --skip-100mb || true)
# The cue actor following its file; CUEWRIGHT_CUE_BASELINE names a
# CuewrightCue module built before it watched its file, to compare with.
echo
build/bench/bench/cuewright_cue_watch_bench ${CUEWRIGHT_CUE_BASELINE:+--baseline-module "$CUEWRIGHT_CUE_BASELINE"}
# `cuewright report`: a 150,000-caption page opened in headless Chromium and
# a folder of 1,000 files, with the browser tests' driver.
echo
node=$(command -v node || command -v nodejs || true)
chromium=${CUEWRIGHT_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
if [ -z "$node" ]; then
  echo "bench.sh: the report benchmark is skipped: no node on PATH"
elif [ -z "$chromium" ] || [ ! -x "$chromium" ]; then
  echo "bench.sh: the report benchmark is skipped: no chromium on PATH (or CUEWRIGHT_CHROMIUM)"
elif [ ! -d tests/report/node_modules/puppeteer-core ]; then
  echo "bench.sh: the report benchmark is skipped: no puppeteer-core (run npm ci in tests/report)"
else
  CUEWRIGHT_CHROMIUM="$chromium" "$node" bench/report/report_bench.js build/bench/cuewright
fi
