#!/usr/bin/env bash
# Installs what a new machine lacks, Debian packages only; safe to run again.
#
#   scripts/install-deps.sh [--build] [package...]
#
# The build set is what building the modules and the cuewright tool needs;
# the test set adds what the tests, the benchmark, the fuzz targets and the
# release archives need. --build installs the build set alone; any other
# words name further packages.
set -euo pipefail

# nlohmann-json: the JSON reader of `cuewright report`; chromium and node: its
# browser tests.
build=(cmake ninja-build g++ libuchardet-dev nlohmann-json3-dev)
test=(libgtest-dev googletest libbenchmark-dev clang libclang-rt-14-dev python3 git zip chromium clang-tidy clang-format)

wanted=("${build[@]}")
tests=yes
if [ "${1:-}" = "--build" ]; then
  shift
  tests=no
else
  wanted+=("${test[@]}")
  command -v node >/dev/null 2>&1 || wanted+=(nodejs)
  command -v npm >/dev/null 2>&1 || wanted+=(npm)
fi
wanted+=("$@")

packages=()
for package in "${wanted[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || packages+=("$package")
done

if [ ${#packages[@]} -gt 0 ]; then
  echo "installing: ${packages[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${packages[@]}"
fi

# The browser tests' driver (tests/report/package-lock.json).
report_tests="$(dirname "$0")/../tests/report"
if [ "$tests" = yes ] && [ ! -d "$report_tests/node_modules/puppeteer-core" ]; then
  (cd "$report_tests" && npm ci --no-audit --no-fund) ||
    echo "install-deps: npm ci in tests/report failed; the report's browser tests will say so and skip" >&2
fi
