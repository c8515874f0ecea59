#pragma once
// The download manager that game scripts drive. A script registers one callback, asks for the
// server's sub-app list and asks for modules to be downloaded; the manager checks the network (on
// mobile data without Wi-Fi it has the host show the parents' check first), keeps one module
// downloading and a queue of further ones, skips modules whose record is current, refuses a
// download when the host reports less than 300 MiB free, runs one live downloader per module and
// tells every state change to the callback as the one shared DownLoadState. It also gives spoken
// and written tips, sends analytics events and keeps the host's module records.
//
// Main thread only. Reports are delivered synchronously from inside the step that causes them; a
// script that calls the manager from its callback re-enters it there. Cancelling a running
// download is re-entrant as well: its report, its failure event and the start of the next queued
// module all happen inside the cancelling call, and each run ends exactly once.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/singletons/Singleton.h"
#include "modules/subappsys/SubAppDownloadTips.h"
#include "platform/runtime/TaskType.h"
#include "platform/runtime/TypeRegistry.h"
#include "subapps/BundleSubAppDataModel.h"
#include "subapps/core/BundlesSubAppDataCache.h"
#include "subapps/core/ISubAppDownloadDetail.h"

namespace Orbina::App {
class BundleSubAppDownloaderSingle;
}

namespace Orbina::Modules::SubAppSys {

using SubAppModelPtr = std::shared_ptr<App::BundleSubAppDataModel::SubAppModel>;
using SubAppModelArray = std::shared_ptr<Runtime::Array<SubAppModelPtr>>;

// The values of DownLoadState::actionId.
enum class DownLoadAction : std::int32_t {
    Start = 1,
    Progress = 2,
    Success = 3,
    Error = 4,
    TimeOut = 5,
    Suspend = 6,
    UnEnough = 7,
    WifiVertify = 8,
};

// The one record handed to every report; changed in place, so the fields a report does not set
// keep their last values.
class DownLoadState {
public:
    std::int32_t actionId = 1;
    std::string message;
    std::string moduleId;
    // The completion code of the latest download error (1 error, 2 cancelled).
    std::int32_t errorCode = 0;
    float progress = 0.0f;
    bool success = false;
    // A snapshot of the queue, or an empty array; null at construction.
    SubAppModelArray downloadArray;

    void Reset(const std::string& moduleID) { moduleId = moduleID; }
};

class SubAppDownloadManager : public Framework::Base::Singleton::Singleton<SubAppDownloadManager>,
                              public std::enable_shared_from_this<SubAppDownloadManager> {
public:
    using LuaCallback =
        std::function<void(const std::string& moduleId, const std::shared_ptr<DownLoadState>&)>;
    using BoolCallback = std::function<void(bool)>;

    // The callbacks of one module download.
    class Parameter {
    public:
        std::string ModuleId;
        std::function<void()> OnStart;
        std::function<void(float)> OnProgress;
        std::function<void(std::int32_t)> OnComplete;
        std::function<void(const std::string&)> OnStartStep;
        std::function<void(const std::string&)> OnCompleteStep;
    };

    // Free storage below this many bytes refuses a download.
    static constexpr float kMinFreeBytes = 314572800.0f;

    SubAppDownloadManager();

    bool Init() override;
    void Dispose() override;

    // --- what scripts reach
    std::shared_ptr<SubAppSys::SubAppDownloadTips> SubAppDownloadTips;
    bool IsSilentMode = false;
    bool IsRequestAsync = false;
    // 0 no network, 1 mobile data, 2 Wi-Fi, when the current (or last) download began.
    std::int32_t LastIntertStatus = 0;
    std::shared_ptr<Orbina::SubAppSys::ISubAppDownloadDetail> downloadDetail;
    std::string currentResKey;
    bool IsWifiVertify = false;
    std::string PackageName;

    const std::vector<SubAppModelPtr>& DownloadQueue() const { return downloadQueue; }

    void RegisterCallback(LuaCallback callback);
    void LogoutCallback();
    // Fetches the server's list and marks its modules that are not current as open in the host's
    // records. A sub-app listed twice counts once (the first), with a warning.
    Runtime::Task<bool> RequestAsync(BoolCallback callback);
    // The usual entry: network and parents' check, the list when needed, then DownloadDetail.
    void DownloadVertify(const std::string& moduleId, bool isVertifyOnQueue = false);
    // -1 no id or no server model; 0 not queued; 1 started (or already running or checked); 2
    // queued; 3 already current.
    std::int32_t DownloadDetail(const std::string& moduleId);
    bool AddToDownloadQueue(const std::string& moduleId);
    bool RemoveDownloadItem(const std::string& moduleId);
    void RemoveDownloadQueue();
    std::int32_t GetQueueLength() const;
    // 1 downloading, 2 queued, 3 awaiting its check, 0 none.
    std::int32_t GetDownloadStatus(const std::string& moduleId) const;
    bool IsDownloading() const;
    void StopCurrentDownload();
    void StopDownload(const std::string& moduleId = "");
    void RemoveFileDownload(const std::string& moduleId = "");
    void DeleteCache(const std::string& moduleId);
    bool CheckMD5(const std::string& moduleId, bool isToast = true);
    bool IsUnEnough();
    void NoNetWork();
    void DownloadingTip();
    void OpenModule(const std::string& moduleId, const std::string& sceneName);
    void AddCacheModules(const std::vector<std::string>& moduleIds);
    void RemoveCacheModules(const std::vector<std::string>& moduleIds);
    std::shared_ptr<App::BundlesSubAppDataCache> GetCacheModuleData(const std::string& moduleId);
    void CheckCopyFromCacheAssetsAsync();

    // --- used inside the manager
    std::string GetSubAppResourceRoot(const std::string& id) const;
    SubAppModelPtr GetDownloadInfo(const std::string& moduleId) const;
    std::shared_ptr<App::BundleSubAppDownloaderSingle> Download(const std::string& moduleId);
    static std::int32_t GetIntertStatus();
    void UpdateIntertStatus();
    bool IsChangeInternet() const;
    void WifiVertify(std::function<void()> callback, const std::string& moduleId);
    void DownloadModule(const std::string& moduleId);
    std::shared_ptr<Parameter> GetDownloadParams(const std::string& moduleId);
    // Runs one module without the network and record checks and without a Start report.
    void DownloadModuleSilent(const std::string& moduleId, const std::shared_ptr<Parameter>& parameter);
    void CancelDownload();
    SubAppModelPtr PopDownloadQueue();
    void DownloadNext();
    void DownloadTimeout(const std::string& moduleId);
    void DownloadSuspend(const std::string& moduleId, bool isJustSuspend);
    void DownloadUnEnough(const std::string& moduleId);
    void DownloadError(const std::string& moduleId, std::int32_t errorcode);
    void DownfailTip();
    void DownloadSuccess(const std::string& moduleId);
    void ShowToast(const std::string& value);

    // The record every report hands to the callback.
    const std::shared_ptr<DownLoadState>& State() const { return downLoadState; }

private:
    void TryLuaCallBack(const std::string& moduleId, const std::shared_ptr<DownLoadState>& state);
    void MoveOldModuleToNewPath();
    Runtime::Task<> VertifyContinuation(std::string moduleId);
    void Report(const std::string& moduleId, DownLoadAction action);
    SubAppModelArray QueueSnapshot() const;
    void OnComplete(const std::string& moduleId, std::int32_t code);
    void SendStepEvent(const std::string& moduleId, const std::string& key, bool started);
    // The no-space tip, unless silent or its clip plays.
    void UnEnoughTip();

    LuaCallback luaCallBack;
    std::shared_ptr<DownLoadState> downLoadState;
    bool isVertifyOnQueue = false;
    std::vector<SubAppModelPtr> downloadQueue;
    SubAppModelPtr preDowningItem;
    SubAppModelPtr downingItem;
};

ORBINA_TYPE(DownLoadAction, "Orbina.Modules.SubAppSys.DownLoadAction", "orbina_modules_subappsys") {
    ORBINA_ENUM_VALUE(Start);
    ORBINA_ENUM_VALUE(Progress);
    ORBINA_ENUM_VALUE(Success);
    ORBINA_ENUM_VALUE(Error);
    ORBINA_ENUM_VALUE(TimeOut);
    ORBINA_ENUM_VALUE(Suspend);
    ORBINA_ENUM_VALUE(UnEnough);
    ORBINA_ENUM_VALUE(WifiVertify);
}
ORBINA_TYPE(DownLoadState, "Orbina.Modules.SubAppSys.DownLoadState", "orbina_modules_subappsys") {
    ORBINA_FIELD(actionId);
    ORBINA_FIELD(message);
    ORBINA_FIELD(moduleId);
    ORBINA_FIELD(errorCode);
    ORBINA_FIELD(progress);
    ORBINA_FIELD(success);
    ORBINA_FIELD(downloadArray);
    ORBINA_METHOD(Reset);
}
ORBINA_TYPE(SubAppDownloadManager::Parameter, "Orbina.Modules.SubAppSys.SubAppDownloadManager+Parameter",
            "orbina_modules_subappsys") {
    ORBINA_FIELD(ModuleId);
    ORBINA_FIELD(OnStart);
    ORBINA_FIELD(OnProgress);
    ORBINA_FIELD(OnComplete);
    ORBINA_FIELD(OnStartStep);
    ORBINA_FIELD(OnCompleteStep);
}
ORBINA_TYPE(SubAppDownloadManager, "Orbina.Modules.SubAppSys.SubAppDownloadManager",
            "orbina_modules_subappsys") {
    t.Property<&SubAppDownloadManager::Instance>("Instance");
    ORBINA_FIELD(SubAppDownloadTips);
    ORBINA_FIELD(IsSilentMode);
    ORBINA_FIELD(IsRequestAsync);
    ORBINA_FIELD(LastIntertStatus);
    ORBINA_FIELD(downloadDetail);
    ORBINA_FIELD(currentResKey);
    ORBINA_FIELD(IsWifiVertify);
    ORBINA_FIELD(PackageName);
    ORBINA_GETTER(DownloadQueue);
    ORBINA_METHOD(Init);
    ORBINA_METHOD(RegisterCallback);
    ORBINA_METHOD(LogoutCallback);
    ORBINA_METHOD(RequestAsync).Defaults({nullptr});
    ORBINA_METHOD(DownloadVertify).Defaults({false});
    ORBINA_METHOD(DownloadDetail);
    ORBINA_METHOD(AddToDownloadQueue);
    ORBINA_METHOD(RemoveDownloadItem);
    ORBINA_METHOD(RemoveDownloadQueue);
    ORBINA_METHOD(GetQueueLength);
    ORBINA_METHOD(GetDownloadStatus);
    ORBINA_METHOD(IsDownloading);
    ORBINA_METHOD(StopCurrentDownload);
    ORBINA_METHOD(StopDownload).Defaults({""});
    ORBINA_METHOD(RemoveFileDownload).Defaults({""});
    ORBINA_METHOD(DeleteCache);
    ORBINA_METHOD(CheckMD5).Defaults({true});
    ORBINA_METHOD(IsUnEnough);
    ORBINA_METHOD(NoNetWork);
    ORBINA_METHOD(DownloadingTip);
    ORBINA_METHOD(OpenModule);
    ORBINA_METHOD(AddCacheModules);
    ORBINA_METHOD(RemoveCacheModules);
    ORBINA_METHOD(GetCacheModuleData);
    ORBINA_METHOD(CheckCopyFromCacheAssetsAsync);
}

} // namespace Orbina::Modules::SubAppSys
