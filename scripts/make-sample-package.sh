#!/usr/bin/env bash
# Builds the sample installed package: samples/package/ (the configuration and whatever else lies
# there) plus the modules of samples/modules/, each turned into a catalog and bundles by the bundle
# tool, zipped into one base package archive.
# Usage: make-sample-package.sh [OUTPUT [BUNDLE_TOOL]]; the default output is
# build/samples/base.apk, the default tool build/release/tools/bundle-tool/orbina-bundle. The
# archive is made again, from scratch, when the samples, the tool or these scripts changed since
# it was made; otherwise it is kept.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build/samples/base.apk}"
tool="${2:-$root/build/release/tools/bundle-tool/orbina-bundle}"
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac
source "$root/scripts/up-to-date.sh"
if up_to_date "$out" "$root/samples/package" "$root/samples/modules" "$tool" \
    "$root/scripts/make-sample-package.sh" "$root/scripts/up-to-date.sh"; then
    echo "$out"
    exit 0
fi
began="$(work_begins)"
mkdir -p "$(dirname "$out")"
stage="$(mktemp -d "$(dirname "$out")/stage.XXXXXX")"
tmp="$out.tmp.$$"
trap 'rm -rf "$stage" "$tmp"' EXIT
cp -R "$root/samples/package/." "$stage/"
# module id, folder inside the package's assets
for module in "Main V2dApp/Main" "Common V2dApp/Common" "Framework V2dFramework/Framework"; do
    set -- $module
    src="$root/samples/modules/$1"
    dest="$stage/assets/$2"
    "$tool" "$src/bundles" "$dest" --catalog-id "$1" >/dev/null
    cp "$src/entries.json" "$src/app.version.json" "$dest/"
done
(cd "$stage" && zip -q -r -X "$tmp" .)
date_result "$tmp" "$began"
mv -f "$tmp" "$out"
echo "$out"
