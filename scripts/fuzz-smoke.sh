#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang, address and
# undefined-behaviour sanitizers) and runs each one for a bounded time,
# starting from its committed corpus in fuzz/corpus/<target>.
#
#   FUZZ_SECONDS=60 scripts/fuzz-smoke.sh [target...]   (default: all three)
#
# Inputs the engine finds go to build/fuzz/corpus/<target> (the committed
# corpus is only read); a failing input is saved in
# build/fuzz/artifacts/<target>/ and its log printed. Exits non-zero when any
# target crashes, leaks, hits undefined behaviour, fails a check or takes
# more than 10 s on one input. A failing input belongs in
# fuzz/regressions/<target>/ (then it is a test of its own).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(load text_cleanup host_calls)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

status=0
for target in "${targets[@]}"; do
    binary=build/fuzz/fuzz/fuzz_$target
    corpus=build/fuzz/corpus/$target
    artifacts=build/fuzz/artifacts/$target
    log=build/fuzz/logs/$target.log
    mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
    echo "fuzz-smoke: $target for ${seconds}s"
    if "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -print_final_stats=1 \
            -artifact_prefix="$artifacts/" "$corpus" "fuzz/corpus/$target" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
        cover=$(grep -E '^#[0-9]+.*DONE' "$log" | sed -n 's/.*cov: \([0-9]*\).*/\1/p' | tail -1)
        echo "fuzz-smoke: $target passed: ${runs:-?} runs, ${rate:-?}/s, ${cover:-?} edges covered"
    else
        status=1
        echo "fuzz-smoke: $target FAILED; input saved in $artifacts/" >&2
        tail -n 60 "$log" >&2
    fi
done
exit $status
