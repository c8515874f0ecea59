#!/usr/bin/env bash
# Installs what is missing, builds the release tree and runs the hub on the bundled sample content.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target orbina-hub
package=$(scripts/make-sample-package.sh build/samples/base.apk)
exec build/release/apps/hub/orbina-hub --package "$package" --host samples/desktop-host.json "$@"
