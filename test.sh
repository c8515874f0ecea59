#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test in parallel.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
# Every #include must be covered by its target's CMake dependencies, and the graph has no cycle.
scripts/check-includes.py
PRESET=${PRESET:-release}
cmake --preset "$PRESET" >/dev/null
cmake --build --preset "$PRESET"
jobs=$(nproc)
ctest --preset "$PRESET" -j "$jobs" --output-on-failure
