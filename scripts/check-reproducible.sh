#!/usr/bin/env bash
# Builds the release archive of the commit checked out (HEAD, without
# uncommitted changes) twice, from two clones of it in folders of different
# names, and compares the two archives byte for byte. Exits non-zero when
# they differ, after listing the entries that differ.
#
#   scripts/check-reproducible.sh [native|windows ...]   (default: native)
#
# Each copy builds the tool and the modules only (no tests): about a minute
# a preset on two cores.
set -euo pipefail
cd "$(dirname "$0")/.."

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(native)

work=$(mktemp -d "${TMPDIR:-/tmp}/cuewright-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT
commit=$(git rev-parse HEAD)

status=0
for preset in "${presets[@]}"; do
    archives=()
    for copy in a "second copy, elsewhere"; do
        source="$work/$preset/$copy"
        mkdir -p "$(dirname "$source")"
        # A clone, as a user's is: the archive takes the commit's time from git.
        git clone --quiet --no-checkout "$PWD" "$source"
        git -C "$source" -c advice.detachedHead=false checkout --quiet "$commit"
        log="$work/$preset.$copy.log"
        if ! (cd "$source" &&
                cmake --preset "$preset" -DCUEWRIGHT_BUILD_TESTS=OFF -DCUEWRIGHT_REPRODUCIBLE=ON &&
                cmake --build --preset "$preset" --target package) >"$log" 2>&1; then
            tail -n 40 "$log" >&2
            echo "check-reproducible: $preset: the build in '$source' failed" >&2
            exit 1
        fi
        archives+=("$(find "$source/build/$preset" -maxdepth 1 -name 'Cuewright-*' \( -name '*.zip' -o -name '*.tar.gz' \))")
    done
    name=$(basename "${archives[0]}")
    if cmp -s "${archives[0]}" "${archives[1]}"; then
        echo "check-reproducible: $preset: $name identical," \
             "$(wc -c <"${archives[0]}") bytes, sha256 $(sha256sum "${archives[0]}" | cut -d' ' -f1)"
    else
        echo "check-reproducible: $preset: the two builds of $name differ" >&2
        for i in 0 1; do
            mkdir -p "$work/unpacked$i"
            cmake -E chdir "$work/unpacked$i" cmake -E tar xf "${archives[$i]}"
        done
        diff -r "$work/unpacked0" "$work/unpacked1" >&2 || true
        status=1
    fi
done
exit $status
