#pragma once
// Modules shipped inside the installed package and kept in step with a persistent copy at
// start-up (BuildInModule, BuildInModulesCtrl), and staged updates merged into the installed folder
// (CacheModule, CacheModulesCtrl).

#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/Task.h"
#include "subapps/core/BundlesSubAppDataCache.h"
#include "subapps/core/SubAppVersionInfo.h"

namespace Orbina::App {

class BuildInModule {
public:
    std::string SubappID;
    // The module's folder relative to the package folder and to the persistent folder.
    std::string FolderName;

    bool UseStreamingAssetsPath() const { return _useStreamingAssets; }
    void SetUseStreamingAssetsPath(bool v) { _useStreamingAssets = v; }
    bool IsLaunchCopy() const { return _isLaunchCopy; }
    void SetIsLaunchCopy(bool v) { _isLaunchCopy = v; }

    // The package copy's root while UseStreamingAssetsPath, else the persistent copy's.
    std::string ResourceRoot() const;
    std::string PackageRoot() const;
    std::string PersistentRoot() const;
    SubAppSys::SubAppVersionInfo Version() const;

    // Whether the persistent copy is current: by revision when isRevision (the version is then not
    // compared at all), else by version (a malformed version counts as not current); with
    // isLangCheck it must also have at least as many language folders as the package copy.
    bool CheckPer2SteamVersion(bool isRevision, bool isLangCheck) const;
    void CheckCopyFromStreamingAssets(bool isCheck, bool isRevision);
    Runtime::Task<bool> CheckCopyFromStreamingAssetsAsync(bool isCheck, bool isRevision);
    // False when the copy succeeded, true when it failed (logged as a warning).
    bool CopyFromStreamingAssets();
    Runtime::Task<bool> CopyFromStreamingAssetsAsync();
    bool CheckUseSteam();

private:
    void CopyFolder() const;

    bool _useStreamingAssets = true;
    bool _isLaunchCopy = false;
};

class BuildInModulesCtrl {
public:
    BuildInModulesCtrl() = delete;

    static inline std::vector<std::shared_ptr<BuildInModule>> buildInModules;

    static void Initialize();
    static void CheckCopyFromStreamingAssets(bool isCheck, bool isRevision);
    static std::shared_ptr<BuildInModule> GetBuildInModule(const std::string& supAppId);
    static bool IsBuildInModule(const std::string& supAppId) { return GetBuildInModule(supAppId) != nullptr; }
    // The host's answer to "util/supportBundle"; false when the command fails.
    static bool GetIsSupportBundle();
};

class CacheModule {
public:
    std::string SubappID;
    std::string FolderName;

    // The installed folder: the persistent folder, "V2dApp", FolderName.
    std::string ResourceRoot() const;
    // The staging folder of this module.
    std::string TempResourceRoot() const;

    // The folder's record; a new one when there is none or it does not read (logged as a warning).
    std::shared_ptr<BundlesSubAppDataCache> ReadMD5(const std::string& resRoot) const;
    // The installed record with the staged one laid over it.
    std::shared_ptr<BundlesSubAppDataCache> GetMergeBundlesSubAppDat() const;
    // The staged copy is complete: its folder exists, IsDownloadDone is not 0 and it holds a hash.
    bool CheckCache2UpdateVersion() const;
    void CheckCopyFromCacheAssets();
    Runtime::Task<> CheckCopyFromCacheAssetsAsync();

private:
    void TryCopyFromCacheAssetsFolderTask();
};

class CacheModulesCtrl {
public:
    CacheModulesCtrl() = delete;

    static const std::vector<std::shared_ptr<CacheModule>>& CacheModules() { return cacheModules_; }
    // Ids that fail the module-id check are logged and ignored.
    static void AddCacheModules(const std::vector<std::string>& ids);
    static void AddCacheModule(const std::string& id);
    static void RemoveCacheModules(const std::vector<std::string>& ids);
    static void RemoveCacheModule(const std::string& id);
    static std::shared_ptr<CacheModule> GetCacheModule(const std::string& supAppId);
    static bool IsCacheModule(const std::string& supAppId) { return GetCacheModule(supAppId) != nullptr; }
    static void Initialize();
    // Merges every complete registered staged module; done when it returns.
    static void CheckCopyFromCacheAssetsAsync();

private:
    static void CheckCopyFromCacheDirs();
    static inline std::vector<std::shared_ptr<CacheModule>> cacheModules_;
};

} // namespace Orbina::App
