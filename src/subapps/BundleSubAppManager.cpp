/*
 * Turns a sub-app id into a folder and answers questions about it from there.
 * GetSubAppResourceRoot looks among the built-in modules first and under the manager's own root
 * second; most calls start with it and take an empty result as the signal to stop. The state on
 * disk is read through SubAppManageUtil, while BundleSubAppData tells what the server offers
 * beyond it. Built-in ids resolve through the list that BuildInModulesCtrl::Initialize fills, so
 * before that call they are treated like downloaded ones.
 */
#include "subapps/BundleSubAppManager.h"

#include <filesystem>

#include "foundation/app/config/IConfiguration.h"
#include "foundation/app/info/AppConfig.h"
#include "foundation/app/info/Info.h"
#include "hostbridge/native/NativeProtocol.h"
#include "platform/engine/Application.h"
#include "subapps/BundleSubAppData.h"
#include "subapps/BundleSubAppDownloader.h"
#include "subapps/core/BuildInModule.h"
#include "subapps/core/SubAppId.h"
#include "subapps/core/SubAppManageUtil.h"

namespace Orbina::App {

namespace fs = std::filesystem;

namespace {

// The launcher makes its manager before the launch procedure takes the engine's folders, so the
// manager takes them itself: its root must never be made of an empty persistent folder ("/V2dApp").
std::string DownloadedModulesRoot() {
    SubAppManageUtil::CheckInit();
    return SubAppManageUtil::PersistantDataPath() + "/" + SubAppManageUtil::SUB_APP_FOLDER_NAME;
}

} // namespace

BundleSubAppManager::BundleSubAppManager()
    : _isTestMode(Engine::Application::IsDevelopmentBuild()), _isNativeDebug(Info::IsDebug),
      projectCode_(AppConfig::App()->GetString("project_name").value_or("")),
      _resourceRoot(DownloadedModulesRoot()) {}

void BundleSubAppManager::SetIsTestMode(bool value) {
    if (Engine::Application::IsDevelopmentBuild())
        _isTestMode = value;
}

std::string BundleSubAppManager::GetSubAppResourceRoot(const std::string& subAppId) {
    // Built-in modules come first because their folder need not lie under _resourceRoot:
    // "Framework" lives in "V2dFramework/Framework", not in "V2dApp/Framework".
    if (const auto module = BuildInModulesCtrl::GetBuildInModule(subAppId))
        return module->ResourceRoot();
    if (!SubAppSys::SubAppId::Check(subAppId, "GetSubAppResourceRoot"))
        return "";
    return _resourceRoot + "/" + subAppId;
}

void BundleSubAppManager::Delete(const std::string& subAppId) {
    const std::string root = GetSubAppResourceRoot(subAppId);
    const auto module = BuildInModulesCtrl::GetBuildInModule(subAppId);
    // A package copy is part of the installed package and never deleted.
    if (root.empty() || (module && module->UseStreamingAssetsPath()))
        return;
    // A folder that does not exist is no error, so deleting twice does no harm.
    if (fs::is_directory(root))
        fs::remove_all(root);
}

void BundleSubAppManager::DeleteTemp(const std::string& subAppId) {
    // The id is appended to the download path as it stands, so the check has to come before the
    // path is built.
    if (!SubAppSys::SubAppId::Check(subAppId, "DeleteTemp"))
        return;
    const std::string folder = SubAppManageUtil::DownloadPath() + "/" + subAppId;
    if (fs::is_directory(folder))
        fs::remove_all(folder);
}

bool BundleSubAppManager::IsInstalled(const std::string& subAppId) {
    const std::string root = GetSubAppResourceRoot(subAppId);
    return !root.empty() && SubAppManageUtil::IsValid(root, false);
}

Runtime::Task<bool> BundleSubAppManager::NeedsUpdate(const std::string& subAppId) {
    const std::string root = GetSubAppResourceRoot(subAppId);
    // False here means "not installed", not "up to date"; IsInstalled tells the two apart.
    if (root.empty() || !SubAppManageUtil::IsValid(root, false))
        return Runtime::Task<bool>::FromResult(false);
    // A failure while reading or comparing travels inside the task, so the caller meets it when
    // awaiting and not at the call.
    try {
        const auto record = SubAppManageUtil::ReadDataOrWarn(root);
        return Runtime::Task<bool>::FromResult(BundleSubAppData::IsNeedUpdate(subAppId, record));
    } catch (...) {
        return Runtime::Task<bool>::FromException(std::current_exception());
    }
}

bool BundleSubAppManager::CheckMD5(const std::string& subAppId, bool isToast) {
    const std::string root = GetSubAppResourceRoot(subAppId);
    if (root.empty())
        return false;
    std::shared_ptr<BundlesSubAppDataCache> record;
    // A registered staged update counts as if it were already merged, so hashes it has downloaded
    // are not reported as missing.
    if (const auto cache = CacheModulesCtrl::GetCacheModule(subAppId))
        record = cache->GetMergeBundlesSubAppDat();
    else
        record = SubAppManageUtil::ReadDataOrWarn(root);
    const std::string keys[] = {"base", Info::Lang};
    for (const std::string& key : keys) {
        // GetMD5 returns "" for an unknown key and no value for an entry without a hash. Either
        // one fails the check before the server list is looked at.
        const auto md5 = record ? record->GetMD5(key) : std::nullopt;
        if (!md5 || md5->empty())
            return false;
    }
    const auto server = BundleSubAppData::GetSubAppData(subAppId);
    // With no server entry to compare against, having both hashes is enough.
    if (!server)
        return true;
    // The toast only informs about keys the server does not list; the result below does not depend
    // on it.
    if (_isNativeDebug && isToast) {
        const auto files = server->GetDownloadFiles(Info::Lang, false);
        for (const std::string& key : keys) {
            const bool listed =
                std::any_of(files.begin(), files.end(), [&](const auto& f) { return f->Key() == key; });
            if (!listed)
                Modules::Native::NativeProtocol::ShowToast("后台" + key + "未上传,请及时上传");
        }
    }
    return BundleSubAppData::WillDownloadFiles(subAppId, root).empty();
}

bool BundleSubAppManager::IsBuildInModule(const std::string& subAppId) {
    return BuildInModulesCtrl::IsBuildInModule(subAppId);
}

std::shared_ptr<SubAppSys::ISubAppDownloadDetail> BundleSubAppManager::Download(const std::string& subAppId) {
    auto downloader = BundleSubAppDownloader::Create(subAppId, GetSubAppResourceRoot(subAppId));
    downloader->StartDownload();
    return downloader;
}

std::optional<std::string> BundleSubAppManager::LoadVsersion(const std::string& subAppId) {
    if (const auto module = BuildInModulesCtrl::GetBuildInModule(subAppId))
        return module->Version().VersionCode();
    const std::string root = GetSubAppResourceRoot(subAppId);
    if (!root.empty() && SubAppManageUtil::IsValid(root, false))
        return SubAppManageUtil::LoadVersion(root, false);
    // A sub-app that is not installed reports the default version, not an empty optional.
    return std::string(SubAppSys::SubAppVersionInfo::kDefaultVersion);
}

std::int32_t BundleSubAppManager::GetModuleSizeByte(const std::string& subAppId) {
    const std::string root = GetSubAppResourceRoot(subAppId);
    // An unusable id also gives 0, so 0 alone does not prove that a module is complete.
    if (root.empty())
        return 0;
    return BundleSubAppData::GetModuleSizeByte(subAppId, root);
}

} // namespace Orbina::App
