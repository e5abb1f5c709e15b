#!/usr/bin/env bash
# The main job: build the module and the cuewright tool, then play the
# bundled example through the module in the stand-in host. Installs only
# what that build needs; the tests are left out of it (the next
# `cmake --preset native` brings them back).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --build
cmake --preset native -DCUEWRIGHT_BUILD_TESTS=OFF >/dev/null
cmake --build --preset native --target Cuewright cuewright
exec build/native/cuewright play examples/rehearsal.srt "$@"
