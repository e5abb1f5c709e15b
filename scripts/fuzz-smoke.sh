#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang, address and
# undefined-behaviour sanitizers) and runs each one for a bounded time,
# starting from its committed corpus in fuzz/corpus/<target>.
#
#   FUZZ_SECONDS=60 scripts/fuzz-smoke.sh [target...]   (default: all five)
#
#   FUZZ_SECONDS  how long each target runs (default 60)
#   FUZZ_FORK     run each target in this many processes at once (libFuzzer's
#                 -fork; default 0: one process)
#   FUZZ_MERGE=1  afterwards, add to fuzz/corpus/<target> the inputs of the
#                 run that cover what it does not (libFuzzer's -merge=1)
#
# For each target it prints the runs, the rate and the edges covered. Inputs
# the engine finds go to build/fuzz/corpus/<target> (the committed corpus is
# only read unless FUZZ_MERGE=1); a failing input is saved in
# build/fuzz/artifacts/<target>/ and its log printed. Exits non-zero when any
# target crashes, leaks, hits undefined behaviour, fails a check or takes
# more than 10 s on one input. A failing input belongs in
# fuzz/regressions/<target>/ (then it is a test of its own).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
fork=${FUZZ_FORK:-0}
merge=${FUZZ_MERGE:-0}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(load load_differential text_cleanup host_calls webvtt convert)

# The loading targets write every input to a file: a folder in memory keeps
# that from being the cost of a run.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi

cmake --preset fuzz -DCMAKE_COMPILE_WARNING_AS_ERROR="${CUEWRIGHT_WERROR:-OFF}" >/dev/null
cmake --build --preset fuzz

# Options of one target: the reference the differential target compares
# with only takes small inputs, and the target refuses larger ones
# (kOracleMaxSize in fuzz/FuzzLoadDifferential.cpp); the engine is told the
# same size so that it does not make them.
target_options() {
    case "$1" in
        load_differential) echo "-max_len=2048" ;;
        webvtt) echo "-max_len=4095" ;;
        *) echo "" ;;
    esac
}

# "<runs> <edges>" from the last status line of a log, either form (one
# process: "#123 ... cov: 45 ...", fork: "#123: cov: 45 ...").
last_status() {
    grep -E '^#[0-9]+:?[[:space:]]' "$1" | grep 'cov: ' | tail -1 |
        sed -E 's/^#([0-9]+):?[[:space:]].*cov: ([0-9]+).*/\1 \2/'
}

status=0
summary=()
for target in "${targets[@]}"; do
    binary=build/fuzz/fuzz/fuzz_$target
    corpus=build/fuzz/corpus/$target
    artifacts=build/fuzz/artifacts/$target
    log=build/fuzz/logs/$target.log
    mkdir -p "$corpus" "$artifacts" "$(dirname "$log")" "fuzz/corpus/$target"
    echo "fuzz-smoke: $target for ${seconds}s"
    # shellcheck disable=SC2046
    set -- -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -print_final_stats=1 \
        -artifact_prefix="$artifacts/" $(target_options "$target")
    [ "$fork" -gt 0 ] && set -- "$@" -fork="$fork"
    started=$(date +%s)
    if "$binary" "$@" "$corpus" "fuzz/corpus/$target" >"$log" 2>&1; then
        result=passed
    else
        result=FAILED
        status=1
    fi
    elapsed=$(( $(date +%s) - started ))
    read -r runs edges <<<"$(last_status "$log")" || true
    runs=${runs:-0}
    # The engine's own figure where it gives one (not in fork mode).
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    [ -n "$rate" ] || rate=$(( elapsed > 0 ? runs / elapsed : runs ))
    line="$target $result: $runs runs, $rate/s, ${edges:-?} edges covered"
    echo "fuzz-smoke: $line"
    summary+=("$line")
    if [ "$result" = FAILED ]; then
        echo "fuzz-smoke: $target FAILED; input saved in $artifacts/" >&2
        tail -n 60 "$log" >&2
    elif [ "$merge" = 1 ]; then
        # Into the committed corpus: it keeps every input it has and gains
        # those of the run that cover something it does not.
        before=$(ls "fuzz/corpus/$target" | wc -l)
        "$binary" -merge=1 $(target_options "$target") "fuzz/corpus/$target" "$corpus" \
            >"build/fuzz/logs/$target.merge.log" 2>&1
        echo "fuzz-smoke: $target corpus: $before inputs, now $(ls "fuzz/corpus/$target" | wc -l)" \
            "($(cat "fuzz/corpus/$target"/* | wc -c) bytes)"
    fi
done
echo "fuzz-smoke: summary"
for line in "${summary[@]}"; do echo "  $line"; done
exit $status
