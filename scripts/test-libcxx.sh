#!/usr/bin/env bash
# Builds the native module and the whole test suite with clang and libc++,
# the C++ library the macOS bundle links (GoogleTest is built from
# /usr/src/googletest with the same library), and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh libc++-dev libc++abi-dev
rm -rf build/libcxx
cmake --preset libcxx -DCMAKE_COMPILE_WARNING_AS_ERROR="${CUEWRIGHT_WERROR:-OFF}"
cmake --build --preset libcxx
ctest --preset libcxx "$@"
