#!/usr/bin/env bash
# Builds the native module (Cuewright.so) from scratch and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
rm -rf build/native
cmake --preset native
cmake --build --preset native
ctest --preset native
