#!/usr/bin/env bash
# Installs what the native build and its tests need, when it is missing.
# Debian packages only; safe to run again.
set -euo pipefail

packages=()
need() { dpkg -s "$1" >/dev/null 2>&1 || packages+=("$1"); }
need cmake
need ninja-build
need g++
need libgtest-dev
need googletest
need libbenchmark-dev
need clang
need libclang-rt-14-dev
need clang-tidy
need clang-format
need python3
need libuchardet-dev
# `cuewright report` and its browser tests: the JSON library, Chromium, node.
need nlohmann-json3-dev
need chromium
command -v node >/dev/null 2>&1 || need nodejs
command -v npm >/dev/null 2>&1 || need npm
for extra in "$@"; do need "$extra"; done

if [ ${#packages[@]} -gt 0 ]; then
  echo "installing: ${packages[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${packages[@]}"
fi

# The browser tests' driver (tests/report/package-lock.json).
report_tests="$(dirname "$0")/../tests/report"
if [ ! -d "$report_tests/node_modules/puppeteer-core" ]; then
  (cd "$report_tests" && npm ci --no-audit --no-fund) ||
    echo "install-deps: npm ci in tests/report failed; the report's browser tests will say so and skip" >&2
fi
