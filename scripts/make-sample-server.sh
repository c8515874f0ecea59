#!/usr/bin/env bash
# Builds the sample sub-app server's tree. Each sub-app under samples/server/ (a folder with
# "entries.json" and "bundles/") becomes a catalog and bundles made by the bundle tool, packed into
# the archives the server lists: "<id>_base.zip" (entries, catalog and every bundle not named
# below), "<id>_code.zip" (the "*_lua" bundles) and "<id>_<lang>.zip" (the "*_lang_<lang>"
# bundles). The server's list answer is samples/server/MosaixPackage/GetMosaixSubPackageData.json
# with each archive's address, MD5 and size filled in.
# Usage: make-sample-server.sh OUTPUT BASE_URL [BUNDLE_TOOL]. OUTPUT is what BASE_URL serves: the
# list answer lands in OUTPUT/MosaixPackage/GetMosaixSubPackageData, the archives in OUTPUT/<id>/.
# A sub-app's archives are rebuilt only when its sources, the tool or these scripts changed since
# they were made; the list answer is written each time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$1"
base="${2%/}"
tool="${3:-$root/build/release/tools/bundle-tool/orbina-bundle}"
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac
source "$root/scripts/up-to-date.sh"
stage=
trap 'rm -rf ${stage:+"$stage"}' EXIT

# Packs the sub-app of $1 (its source folder) into $2, a fresh folder, with ".sums" listing each
# archive's MD5, size and name for the list answer.
build_archives() {
    local src="$1" dest="$2" id module name key began md5 size file
    began="$(work_begins)"
    id="${src##*/}"
    module="$stage/module/$id"
    "$tool" "$src/bundles" "$module" --catalog-id "$id" >/dev/null
    cp "$src/entries.json" "$module/"
    declare -A parts=([base]="entries.json catalog_ab.json")
    for bundle in "$module"/*.bundle; do
        name="$(basename "$bundle")"
        key="${name%_*}"
        case "$key" in
            *_lua) key=code ;;
            *_lang_*) key="${key##*_lang_}" ;;
            *) key=base ;;
        esac
        parts[$key]="${parts[$key]:-} $name"
    done
    mkdir -p "$dest"
    for key in "${!parts[@]}"; do
        # shellcheck disable=SC2086 # the parts are plain file names
        (cd "$module" && zip -q -X "$dest/${id}_$key.zip" ${parts[$key]})
    done
    declare -A sizes=()
    while read -r size file; do
        sizes[$file]="$size"
    done < <(cd "$dest" && stat -c '%s %n' -- *.zip)
    while read -r md5 file; do
        printf '%s %s %s\n' "$md5" "${sizes[$file]}" "$file"
    done < <(cd "$dest" && md5sum -- *.zip) >"$dest/.sums"
    date_result "$dest/.built" "$began"
}

list="$(<"$root/samples/server/MosaixPackage/GetMosaixSubPackageData.json")"
for src in "$root"/samples/server/*/; do
    src="${src%/}"
    [[ -f "$src/entries.json" ]] || continue
    id="${src##*/}"
    if ! up_to_date "$out/$id/.built" "$src" "$tool" "$root/scripts/make-sample-server.sh" \
        "$root/scripts/up-to-date.sh"; then
        [[ -n "$stage" ]] || stage="$(mkdir -p "$out" && mktemp -d "$out/.stage.XXXXXX")"
        build_archives "$src" "$stage/tree/$id"
        rm -rf "${out:?}/$id"
        mv "$stage/tree/$id" "$out/$id"
    fi
    while read -r md5 size file; do
        key="${file%.zip}"
        list="${list//\"@$key.md5@\"/\"$md5\"}"
        list="${list//\"@$key.size@\"/$size}"
        list="${list//\"@$key.url@\"/\"$base/$id/$file\"}"
    done <"$out/$id/.sums"
done
if [[ "$list" == *'"@'* ]]; then
    echo "make-sample-server.sh: the list answer names an archive that was not built" >&2
    exit 1
fi
[[ -d "$out/MosaixPackage" ]] || mkdir -p "$out/MosaixPackage"
answer="$out/MosaixPackage/GetMosaixSubPackageData"
printf '%s\n' "$list" >"$answer.$$"
mv -f "$answer.$$" "$answer"
