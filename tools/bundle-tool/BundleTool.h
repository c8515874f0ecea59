#pragma once
// Builds a content catalog and its bundles from a source folder laid out as
//   <source>/<bundle name>/<asset address...>
// Each first-level folder becomes one bundle, "<bundle name>.bundle" (a zip file, or a folder with
// `folders`), whose catalog location is "#<catalog id>#/<bundle name>.bundle". Every file below it
// is an asset whose address is its path inside the bundle folder (for example
// "Assets/MainGame/Lua/Boot.lua.bytes"). The asset type comes from the file name: ".png"
// Texture2D (also loadable as Sprite), ".wav" AudioClip, ".mp4"/".webm"/".mov" VideoClip,
// ".prefab" GameObject, ".scene" Scene, anything else TextAsset.
// An optional "<source>/labels.json" maps addresses to label lists; a key ending in "/" labels
// every address under it: { "Assets/MainGame/Lua/": ["lua"], "Assets/UI/logo.png": ["ui"] }.
// Symbolic links are skipped. Files are written next to their targets and renamed into place.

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
