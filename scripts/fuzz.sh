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
    local t=$1 seconds=$2 out=$3
    mkdir -p "$out/corpus/$t" "$out/crashes/$t" "$out/logs"
    local dict=()
    [ -f "fuzz/dict/$t.dict" ] && dict=(-dict="fuzz/dict/$t.dict")
    if "$out/fuzz/${t}_fuzz" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=65536 -print_final_stats=1 -artifact_prefix="$out/crashes/$t/" \
        "$out/corpus/$t" "fuzz/seeds/$t" >"$out/logs/$t.log" 2>&1; then
        echo "$t: ok, $(grep -ao 'cov: [0-9]*' "$out/logs/$t.log" | tail -1), $(ls "$out/corpus/$t" | wc -l) corpus entries"
    else
        echo "$t: FAILED, see $out/logs/$t.log and $out/crashes/$t/"
        return 1
    fi
}
export -f run_one
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$out"
