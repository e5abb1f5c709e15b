#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the project's C++
# sources (or the files given), on the compile commands of the native build,
# which it configures when it has none. Prints each finding; exits 1 when
# there is any, 0 when there is none.
#
#   scripts/tidy.sh [-j N] [FILE.cpp...]
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
if [ "${1:-}" = "-j" ]; then
    jobs=$2
    shift 2
fi

if [ ! -f build/native/compile_commands.json ]; then
    cmake --preset native >/dev/null
fi
# The project's own files that the native build compiles (the benchmarks,
# the fuzz targets and the Windows tests have builds of their own); their
# headers are checked through them.
if [ "$#" -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <(python3 - <<'PY'
import json, os
root = os.getcwd() + "/"
seen = set()
for entry in json.load(open("build/native/compile_commands.json")):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    if path.startswith(root) and not path.startswith(root + "build/") and path not in seen:
        seen.add(path)
        print(path[len(root):])
PY
)
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
printf '%s\n' "${files[@]}" | xargs -P "$jobs" -n 4 clang-tidy -p build/native --quiet >"$log" 2>/dev/null || true
findings=$(grep -cE ': (warning|error): ' "$log" || true)
grep -E -A3 ': (warning|error): ' "$log" | sed "s#$(pwd)/##" || true
echo "tidy.sh: ${#files[@]} files, $findings findings"
[ "$findings" -eq 0 ]
