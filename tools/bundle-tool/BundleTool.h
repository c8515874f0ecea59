#pragma once
// Builds a content catalog and its bundles from a source folder laid out as
//   <source>/<bundle name>/<asset address...>
// Each first-level folder becomes one bundle, keyed "<bundle name>.bundle" in the catalog and
// stored as "<bundle name>_<digest>.bundle" (a zip file, or a folder with `folders`; the digest is
// 16 hex digits of a SHA-256 of its content), whose catalog location is
// "#<catalog id>#/<bundle name>_<digest>.bundle". Every file below it
// is an asset whose address is its path inside the bundle folder (for example
// "Assets/MainGame/Lua/Boot.lua.bytes"). The asset type comes from the file name: ".png"
// Texture2D (also loadable as Sprite), ".wav" AudioClip, ".mp4"/".webm"/".mov" VideoClip,
// ".prefab" GameObject, ".scene" Scene, anything else TextAsset.
// An optional "<source>/labels.json" maps addresses to label lists; a key ending in "/" labels
// every address under it: { "Assets/MainGame/Lua/": ["lua"], "Assets/UI/logo.png": ["ui"] }.
// Symbolic links are skipped.
//
// A run never changes what an earlier catalog names: the bundles are written first, each file
// through Runtime::WriteFileAtomically (a folder bundle is filled beside its place and renamed
// into it), then the catalog replaces the old one in one rename. So a reader, or a run killed at
// any moment, finds a catalog whose bundles are all there and all of its own set. The bundles of
// the catalog just replaced are kept for readers that loaded it a moment earlier; older ones, and
// what interrupted runs left, are deleted after the switch.

#include <string>
#include <vector>

namespace Orbina::Tools {

struct BundleToolOptions {
    std::string source;
    std::string output;
    std::string catalogId;
    bool folders = false;
};

struct BundleToolResult {
    std::vector<std::string> bundles; // file names, sorted
    int assets = 0;
};

// Throws Runtime exceptions (ArgumentException for bad names, IOException, FormatException).
BundleToolResult BuildCatalog(const BundleToolOptions& options);

} // namespace Orbina::Tools
