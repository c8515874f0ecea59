#pragma once
// Constants of the resource layout: bundle and asset folders, the module targets and the catalog
// file name of every module folder.

#include <string>

namespace Orbina::Modules::Addressable {

class AddressableConfig {
public:
    AddressableConfig() = delete;
    static constexpr const char* AssetBundlesFolderName = "AssetBundles";
    static constexpr const char* AssetBundleSuffix = ".assetbundle";
    static constexpr const char* AssetsFolderName = "AssetsPackage";
    static constexpr const char* AssetsPathMapFileName = "AssetsMap.bytes";
    static constexpr const char* FrameWorkTarget = "Framework";
    static constexpr const char* CommonTarget = "Common";
    static constexpr const char* ReleaseProfileName = "V2D_Release";
    static constexpr const char* CatalogFileName = "catalog_ab.json";
    static constexpr bool isModPacked = true;
    // The app configuration's "project_name" and "moduleName".
    static std::string ProjectTarget();
    static std::string ModuleTarget();
};

// A catalog to load: the id it is registered under and its file.
class CatalogLoaderInfo {
public:
    std::string id;
    std::string path;
};

} // namespace Orbina::Modules::Addressable
