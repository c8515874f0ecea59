#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test in parallel.
#   ./test.sh          the release build (PRESET=<preset> picks another configure preset)
#   ./test.sh --asan   the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer (the
#                      asan preset), then the threaded libraries' tests (downloads, HTTP, requests,
#                      runtime) under ThreadSanitizer (the tsan preset)
set -euo pipefail
cd "$(dirname "$0")"
sanitizers=false
case "${1:-}" in
"") ;;
--asan) sanitizers=true ;;
*)
    echo "usage: ./test.sh [--asan]" >&2
    exit 2
    ;;
esac
scripts/deps.sh
# Every #include must be covered by its target's CMake dependencies, and the graph has no cycle.
scripts/check-includes.py
jobs=$(nproc)
if $sanitizers; then
    cmake --preset asan >/dev/null
    cmake --build --preset asan
    ctest --preset asan -j "$jobs" --output-on-failure
    threaded=(download_tests net_tests runtime_tests addressables_tests)
    cmake --preset tsan >/dev/null
    cmake --build --preset tsan --target "${threaded[@]}"
    ctest --preset tsan -j "$jobs" --output-on-failure -L "^($(IFS='|'; echo "${threaded[*]}"))\$"
    exit 0
fi
PRESET=${PRESET:-release}
cmake --preset "$PRESET" >/dev/null
cmake --build --preset "$PRESET"
ctest --preset "$PRESET" -j "$jobs" --output-on-failure
