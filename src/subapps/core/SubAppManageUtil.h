#pragma once
// Where module folders live and how they are read, whether inside the installed package (through
// the package-file reader, with paths relative to the package folder) or on disk; and the record
// file of a module folder.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/package/Stream.h"
#include "framework/package/TessaloomLoader.h"
#include "subapps/core/BundlesSubAppDataCache.h"
#include "subapps/core/SubAppVersionInfo.h"

namespace Orbina::App {

using StreamingAssets::SearchOption;

class SubAppManageUtil {
public:
    SubAppManageUtil() = delete;

    static constexpr const char* OLD_SUB_APP_FOLDER_NAME = "subapp_v2d";
    static constexpr const char* SUB_APP_FOLDER_NAME = "V2dApp";
    static constexpr const char* MAIN_FOLDER_NAME = "Main";
    static constexpr const char* COMMON_FOLDER_NAME = "Common";
    static constexpr const char* FRAMEWORK_FOLDER_NAME = "V2dFramework";
    static constexpr const char* FILE_NAME_VERSION = "app.version.json";
    static constexpr const char* FILE_NAME_ENTRIES = "entries.json";
    static constexpr const char* FILE_NAME_CATALOG = "catalog_ab.json";
    static constexpr const char* FRAMEWORK_NAEM = "Framework";
    static constexpr const char* COMMON_NAEM = "Common";
    static std::string MAIN_NAME() { return "Main"; }

    static const std::string& PersistantDataPath() { return persistantDataPath_; }
    static const std::string& StreamingAssetDataPath() { return streamingAssetDataPath_; }
    // The temporary cache folder plus "dl_temp" and "app_temp", read afresh each time.
    static std::string DownloadPath();
    static std::string SubAppCachePath();

    // Takes the package and persistent folders from the engine, with "/" for every "\".
    static void CheckInit();

    static bool FileExists(const std::string& path, bool isStreamingAssets);
    static bool DirectoryExists(const std::string& path, bool isStreamingAssets);
    static std::unique_ptr<StreamingAssets::Stream> OpenRead(const std::string& path, bool isStreamingAssets);
    // UTF-8 unless the file begins with another byte-order mark; the mark is not part of the text.
    static std::string ReadAllText(const std::string& path, bool isStreamingAssets);
    // "*.*" matches every name, also one without a dot. Package results are relative to the
    // package folder; disk results are full paths with "/".
    static std::vector<std::string> GetFiles(const std::string& path, bool isStreamingAssets,
                                             const std::optional<std::string>& searchPattern,
                                             SearchOption searchOption);
    static std::vector<std::string> GetFiles(const std::string& path, bool isStreamingAssets);
    // Full paths (package folders too), without a trailing "/".
    static std::vector<std::string> GetDirectories(const std::string& path,
                                                   const std::optional<std::string>& searchPattern,
                                                   SearchOption searchOption, bool isStreamingAssets);
    // The folder holds "entries.json" and "catalog_ab.json".
    static bool IsValid(const std::string& folder, bool isStreamingAssets);

    // "0.0.0" unless the folder is valid and holds a record; else "VersionCode", "version", "0.0.0".
    static std::string LoadVersion(const std::string& folder, bool isStreamingAssets);
    static Orbina::SubAppSys::SubAppVersionInfo LoadSubAppVersionInfo(const std::string& folder,
                                                                      bool isStreamingAssets);
    // Null when the folder holds no record or an empty one; a text that does not parse raises the
    // JSON library's error.
    static std::shared_ptr<BundlesSubAppDataCache> ReadData(const std::string& resRoot);
    // ReadData, but a record that does not parse is logged as a warning and read as no record.
    static std::shared_ptr<BundlesSubAppDataCache> ReadDataOrWarn(const std::string& resRoot);
    // Creates the folder when missing and replaces the record atomically.
    static void SaveData(const std::string& resRoot, const BundlesSubAppDataCache& record);
    static std::string Serialize(const BundlesSubAppDataCache& record);

    // The bundle language folder of a language code.
    static std::string GetResFolder(const std::optional<std::string>& code);

private:
    static std::string NormalizePath(const std::string& path);

    static inline std::string persistantDataPath_;
    static inline std::string streamingAssetDataPath_;
};

} // namespace Orbina::App
