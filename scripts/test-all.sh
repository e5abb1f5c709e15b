#!/usr/bin/env bash
# The whole test run, as CI does it: installs what a new machine lacks, then
# builds from scratch and tests every flavour:
#   1. native (Cuewright.so, the stand-in for the macOS bundle), then
#      clang-tidy on its compile commands
#   2. the same suite built with clang and libc++ (the macOS bundle's C++ library)
#   3. the same suite under address and undefined-behaviour sanitizers
#   4. Windows (Cuewright.dll, cross-built, the suite run under wine)
#   5. each fuzz target for a bounded time (FUZZ_SECONDS, default 60)
#   6. the release archives, Linux and Windows, each built twice from two
#      copies of the commit and compared byte for byte
# Every flavour builds with warnings as errors (CUEWRIGHT_WERROR, which the
# scripts pass on as CMAKE_COMPILE_WARNING_AS_ERROR; a user's own build
# keeps warnings as warnings).
set -euo pipefail
cd "$(dirname "$0")/.."
export CUEWRIGHT_WERROR=ON

step() { printf '\n== %s ==\n' "$*"; }
started=$SECONDS

bash scripts/install-deps.sh libc++-dev libc++abi-dev

step "native (Cuewright.so)"
bash scripts/test-native.sh

step "clang-tidy (.clang-tidy's checks; findings are reported, they do not fail the run yet)"
bash scripts/tidy.sh -j "$(nproc)" || echo "clang-tidy: the findings above are to be fixed"

step "libc++ (the macOS bundle's C++ library)"
bash scripts/test-libcxx.sh

step "sanitizers (address, undefined behaviour, leaks)"
rm -rf build/sanitizers
bash scripts/test-sanitizers.sh

step "windows (Cuewright.dll under wine)"
rm -rf build/windows
bash scripts/test-windows.sh

step "fuzzing, ${FUZZ_SECONDS:-60} s a target"
rm -rf build/fuzz
bash scripts/fuzz-smoke.sh

step "reproducible archives (two builds of the commit compared)"
bash scripts/check-reproducible.sh native windows

step "all passed in $((SECONDS - started)) s"
