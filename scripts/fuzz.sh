#!/usr/bin/env bash
# Builds the fuzz targets (clang, ASan + UBSan + libFuzzer, in build/fuzz) and runs each for the
# given number of seconds (default 60), at most FUZZ_JOBS (default 4) at once, one core each.
#   scripts/fuzz.sh [seconds] [target ...]      e.g. scripts/fuzz.sh 600 json catalog
# Each target's working corpus is build/fuzz/corpus/<target> (started from fuzz/seeds/<target>,
# new entries kept there across runs); crash, leak and timeout inputs land in
# build/fuzz/crashes/<target>/ and its log in build/fuzz/logs/<target>.log. A crash found is fixed
# and its input becomes a regression test in the normal suite.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
jobs=${FUZZ_JOBS:-4}
# Seconds one input may take before it counts as a hang (FUZZ_TIMEOUT): libFuzzer measures wall
# time, so on a machine busy with builds a short limit reports stalls that are not ours.
timeout=${FUZZ_TIMEOUT:-30}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" --target orbina_fuzz_targets

if [ "$#" -gt 0 ]; then
    targets=("$@")
else
    targets=()
    for f in fuzz/*_fuzz.cpp; do
        n=$(basename "$f" .cpp)
        targets+=("${n%_fuzz}")
    done
fi

out=build/fuzz
# UBSan findings stop the run like ASan's; the suppressions cover library code only.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$PWD/fuzz/ubsan.supp"
run_one() {
    local t=$1 seconds=$2 out=$3 timeout=$4
    mkdir -p "$out/corpus/$t" "$out/crashes/$t" "$out/logs"
    local dict=()
    [ -f "fuzz/dict/$t.dict" ] && dict=(-dict="fuzz/dict/$t.dict")
    local TIMEFORMAT='%U %S' rc=0
    { time "$out/fuzz/${t}_fuzz" "${dict[@]}" -max_total_time="$seconds" -timeout="$timeout" \
        -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 -artifact_prefix="$out/crashes/$t/" \
        "$out/corpus/$t" "fuzz/seeds/$t" >"$out/logs/$t.log" 2>&1; } 2>"$out/logs/$t.cpu" || rc=$?
    local cpu
    cpu=$(awk '{printf "%.0f", $1 + $2}' "$out/logs/$t.cpu")
    if [ "$rc" -eq 0 ]; then
        echo "$t: ok, $(grep -ao 'cov: [0-9]* ft: [0-9]*' "$out/logs/$t.log" | tail -1)," \
            "$(ls "$out/corpus/$t" | wc -l) corpus entries, $cpu CPU seconds"
    else
        echo "$t: FAILED after $cpu CPU seconds, see $out/logs/$t.log and $out/crashes/$t/"
        return 1
    fi
}
export -f run_one
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$out" "$timeout"
