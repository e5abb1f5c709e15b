#!/usr/bin/env bash
# Builds the native module (Cuewright.so) from scratch and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
rm -rf build/native
cmake --preset native -DCMAKE_COMPILE_WARNING_AS_ERROR="${CUEWRIGHT_WERROR:-OFF}"
cmake --build --preset native
ctest --preset native
