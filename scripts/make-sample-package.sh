#!/usr/bin/env bash
# Zips the sample installed package, samples/package/ (its assets/ folder and whatever else lies
# there), into one base package archive. Usage: make-sample-package.sh [OUTPUT]; the default output
# is build/samples/base.apk. The archive is rebuilt from scratch each time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build/samples/base.apk}"
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac
mkdir -p "$(dirname "$out")"
tmp="$out.tmp.$$"
trap 'rm -f "$tmp"' EXIT
(cd "$root/samples/package" && zip -q -r -X "$tmp" .)
mv -f "$tmp" "$out"
echo "$out"
