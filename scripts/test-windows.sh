#!/usr/bin/env bash
# Cross-builds Cuewright.dll for x86-64 Windows with mingw-w64 and runs the
# whole test suite under wine, in a wine prefix of its own that is removed
# afterwards. Installs the tools it needs with apt-get when they are missing.
# Exits non-zero when the build or any test fails.
#
#   scripts/test-windows.sh [extra ctest arguments, e.g. -R Windows]
set -euo pipefail
cd "$(dirname "$0")/.."

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "test-windows.sh: root needed to run: $*" >&2
        return 1
    fi
}

find_wine() {
    command -v wine64 || { [ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64; } || command -v wine || true
}
find_wineserver() {
    command -v wineserver || { [ -x /usr/lib/wine/wineserver ] && echo /usr/lib/wine/wineserver; } || true
}

missing=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || missing+=(g++-mingw-w64-x86-64)
[ -n "$(find_wine)" ] || missing+=(wine64)
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v ninja >/dev/null 2>&1 || missing+=(ninja-build)
# The package test makes the release zip.
command -v zip >/dev/null 2>&1 || missing+=(zip)
# GoogleTest is built from its sources with the cross compiler.
dpkg -s googletest >/dev/null 2>&1 || [ -d /usr/src/googletest ] || missing+=(googletest)
# `report` reads JSON with the build machine's nlohmann-json headers.
[ -f /usr/include/nlohmann/json.hpp ] || missing+=(nlohmann-json3-dev)
if [ ${#missing[@]} -gt 0 ]; then
    echo "test-windows.sh: installing ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

WINE=$(find_wine)
WINESERVER=$(find_wineserver)
if [ -z "$WINE" ] || [ -z "$WINESERVER" ]; then
    echo "test-windows.sh: wine not found after installing it" >&2
    exit 1
fi

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/cuewright-wine.XXXXXX")
export WINEPREFIX
export WINEDEBUG=-all
cleanup() {
    # Stops the wine server of this prefix only.
    "$WINESERVER" -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

echo "test-windows.sh: creating wine prefix $WINEPREFIX"
# One server for the whole suite: otherwise each of the many short test
# programs starts a server of its own and waits for it to go.
"$WINESERVER" -p
# wineboot also starts the prefix's background services, which stay with the
# persistent server. Started later by a test program instead, they would
# inherit ctest's output pipes and keep it waiting until a timeout.
if ! "$WINE" wineboot --init </dev/null >"$WINEPREFIX/wineboot.log" 2>&1; then
    cat "$WINEPREFIX/wineboot.log" >&2
    exit 1
fi

cmake --preset windows -DCMAKE_COMPILE_WARNING_AS_ERROR="${CUEWRIGHT_WERROR:-OFF}"
cmake --build --preset windows
# Now and then wine fails to start a test program, which then fails at once
# with no output at all; a test runs a second time before it counts as
# failed. The same tests run natively and under the sanitizers without this.
# Wine may fail the same way while ctest lists a program's tests, which ends
# the run before any test ran ("Error running test executable"): then the
# run is made once more; any other failure stands.
log="$WINEPREFIX/ctest.log"
status=0
ctest --preset windows --repeat until-pass:2 "$@" 2>&1 | tee "$log" || status=$?
if [ "$status" -ne 0 ] && grep -q "Error running test executable" "$log"; then
    echo "test-windows.sh: wine failed while listing a program's tests; running the suite once more"
    ctest --preset windows --repeat until-pass:2 "$@"
    exit $?
fi
exit "$status"
