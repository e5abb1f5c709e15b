#!/usr/bin/env bash
# The whole test run, as CI does it: installs what a new machine lacks, then
# builds and tests every flavour.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
echo "== native (Cuewright.so) =="
bash scripts/test-native.sh
