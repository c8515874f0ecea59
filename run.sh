#!/usr/bin/env bash
# Installs what is missing, builds the release tree and runs the hub on the sample package.
# Options after run.sh go to orbina-hub (see build/release/apps/hub/orbina-hub --help).
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
# The build tree re-runs CMake itself when a CMakeLists.txt changes; configure here only when
# there is no tree yet or the presets changed since it was made.
if [[ ! -f build/release/build.ninja || CMakePresets.json -nt build/release/CMakeCache.txt ]]; then
  cmake --preset release >/dev/null
fi
cmake --build --preset release -j 4 --target orbina-hub orbina-bundle
package=$(scripts/make-sample-package.sh build/samples/base.apk build/release/tools/bundle-tool/orbina-bundle)
# A fresh data folder each run: the package copies its modules there at the first launch.
rm -rf build/samples/data
exec build/release/apps/hub/orbina-hub --package "$package" --host samples/desktop-host.json --data build/samples/data \
    --seconds 5 --back-at 3 "$@"
