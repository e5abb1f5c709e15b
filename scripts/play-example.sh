#!/usr/bin/env bash
# The main job: build the module and the cuewright tool, then play the
# bundled example through the module in the stand-in host.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset native >/dev/null
cmake --build --preset native --target Cuewright cuewright
exec build/native/cuewright play examples/rehearsal.srt "$@"
