#!/usr/bin/env bash
# Builds everything with address and undefined-behaviour sanitizers (the
# sanitizers preset: Debug, CUEWRIGHT_SANITIZE=ON) and runs the whole test
# suite, LeakSanitizer included. Any report fails the test that caused it:
# undefined behaviour aborts (-fno-sanitize-recover), leaks make the program
# exit non-zero. scripts/lsan.supp holds the only suppressions: leaks inside
# the system's dynamic loader, never in project code.
set -euo pipefail
cd "$(dirname "$0")/.."

export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"

cmake --preset sanitizers -DCMAKE_COMPILE_WARNING_AS_ERROR="${CUEWRIGHT_WERROR:-OFF}"
cmake --build --preset sanitizers
ctest --preset sanitizers "$@"
