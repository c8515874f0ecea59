/*
 * Downloads sub-app modules one at a time and tells a script callback about each step. A request
 * passes the network check in DownloadVertify, then VertifyContinuation fetches the module list if
 * needed, and DownloadDetail starts the module or queues it. The downloader's end reaches
 * OnComplete, which picks an outcome method; that method reports and usually starts the next
 * queued module. downingItem is the running module, preDowningItem the one being checked, and
 * downloadDetail its downloader. All reports share one downLoadState object, so its fields must be
 * set before Report is called.
 */
#include "modules/subappsys/SubAppDownloadManager.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "download/DL.h"
#include "foundation/app/info/AppUtil.h"
#include "foundation/json/OBJson.h"
#include "foundation/logging/LogManager.h"
#include "hostbridge/analytics/DataStatisticsUtilities.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Text.h"
#include "subapps/BundleSubAppData.h"
#include "subapps/BundleSubAppDownloader.h"
#include "subapps/core/BuildInModule.h"
#include "subapps/core/SubAppManageUtil.h"
#include "subapps/core/SubAppSysUtility.h"
#include "subapps/core/SubAppSystem.h"

namespace Orbina::Modules::SubAppSys {

namespace fs = std::filesystem;
using App::AppUtil;
using App::BundleSubAppData;
using Framework::Utilities::DataStatisticsUtilities;
using Orbina::SubAppSys::SubAppSystem;

namespace {

const std::shared_ptr<Log::ILog>& ManagerLog() {
    static const auto log = Log::LogManager::GetLogger("Orbina.Modules.SubAppSys.SubAppDownloadManager");
    return log;
}

std::string IdOf(const SubAppModelPtr& model) {
    // A null model and a model without an id both give "", which matches no real module id in the
    // comparisons below.
    return model ? model->Id().value_or("") : std::string();
}

std::string TextMap(std::initializer_list<std::pair<const char*, std::string>> entries) {
    // Gives a flat JSON object whose values are all strings, such as {"timestamp":"0"}.
    Runtime::BoxedDictionary map;
    for (const auto& [key, value] : entries)
        map.Set(key, Runtime::Boxed(value));
    return OBJson::Serialize(Runtime::Boxed::NewDictionary(std::move(map)));
}

// The completion code of a failed run: 2 cancelled, 3 timed out, 1 for every other failure.
std::int32_t FailureCode(const std::exception_ptr& failure) {
    if (!failure)
        return 1;
    try {
        // Rethrowing is the way to get the type back out of an exception pointer; anything but a
        // DownloadErrorException falls to code 1.
        std::rethrow_exception(failure);
    } catch (const DownLoad::DL::DownloadErrorException& e) {
        switch (e.ErrorType()) {
        case DownLoad::DL::ErrorType::Cancelled:
            return 2;
        case DownLoad::DL::ErrorType::Timeout:
            return 3;
        default:
            return 1;
        }
    } catch (...) {
        return 1;
    }
}

} // namespace

// Both objects are created with the manager. The state object is reused for every report, so a
// holder of the pointer sees its values change with the next one.
SubAppDownloadManager::SubAppDownloadManager()
    : SubAppDownloadTips(std::make_shared<SubAppSys::SubAppDownloadTips>()),
      downLoadState(std::make_shared<DownLoadState>()) {}

bool SubAppDownloadManager::Init() {
    MoveOldModuleToNewPath();
    return true;
}

void SubAppDownloadManager::Dispose() {
    LogoutCallback();
}

// Moves module folders from "subapp_v2d" to "V2dApp" under the data path and rewrites the stored
// records to match. The old folder's existence is what triggers the move, and it is deleted last:
// if a rename throws, the folder stays and the next Init tries again.
void SubAppDownloadManager::MoveOldModuleToNewPath() {
    if (App::SubAppManageUtil::PersistantDataPath().empty())
        return; // before the storage paths are known there is nothing of ours to move
    const std::string oldPath = App::SubAppManageUtil::PersistantDataPath() + "/subapp_v2d";
    const std::string newPath = App::SubAppManageUtil::PersistantDataPath() + "/V2dApp";
    // symlink_status does not follow links, so a link with the old name is left alone.
    if (!fs::is_directory(fs::symlink_status(oldPath)))
        return;
    fs::create_directories(newPath);
    for (const auto& entry : fs::directory_iterator(oldPath)) {
        // Only real folders are moved; loose files and links go away with the old folder.
        if (!entry.is_directory() || entry.is_symlink())
            continue;
        const std::string from = entry.path().string();
        const fs::path to = Runtime::Text::Replace(from, oldPath, newPath);
        std::error_code ec;
        // A module already present at the new place wins, and its old copy is removed with the old
        // folder.
        if (!fs::exists(fs::symlink_status(to, ec)))
            fs::rename(from, to);
    }
    const std::string records = SubAppSysUtility::GetSharedPreferences(SubAppSysUtility::kStorageKey, "[]");
    // Replacing the folder prefix in the whole text fixes each stored path at once: a record
    // naming ".../subapp_v2d/m1" then names ".../V2dApp/m1".
    SubAppSysUtility::SetSharedPreferences(SubAppSysUtility::kStorageKey,
                                           Runtime::Text::Replace(records, oldPath, newPath));
    fs::remove_all(oldPath);
}

// ---------------------------------------------------------------- callback and reports

void SubAppDownloadManager::RegisterCallback(LuaCallback callback) {
    luaCallBack = std::move(callback);
}

void SubAppDownloadManager::LogoutCallback() {
    luaCallBack = nullptr;
}

void SubAppDownloadManager::TryLuaCallBack(const std::string& moduleId,
                                           const std::shared_ptr<DownLoadState>& state) {
    // The copy stays callable when the script removes or replaces the callback from inside it.
    const auto callback = luaCallBack;
    if (!callback)
        return;
    try {
        callback(moduleId, state);
    } catch (const std::exception& e) {
        // A failing script is only logged, so that it cannot break off the state changes that
        // follow a report.
        ManagerLog()->Warn("The download callback failed", e);
    }
}

SubAppModelArray SubAppDownloadManager::QueueSnapshot() const {
    // A copy, so that a reported array does not change when the queue does.
    auto snapshot = std::make_shared<Runtime::Array<SubAppModelPtr>>();
    snapshot->assign(downloadQueue.begin(), downloadQueue.end());
    return snapshot;
}

void SubAppDownloadManager::Report(const std::string& moduleId, DownLoadAction action) {
    // Only the action is set here; whatever else the caller did not set still has the value of the
    // previous report.
    downLoadState->actionId = static_cast<std::int32_t>(action);
    TryLuaCallBack(moduleId, downLoadState);
}

// ---------------------------------------------------------------- the list

Runtime::Task<bool> SubAppDownloadManager::RequestAsync(BoolCallback callback) {
    // Keeps the manager alive while the coroutine is suspended.
    auto keep = shared_from_this();
    const bool ok = co_await BundleSubAppData::RequestAsync(PackageName);
    if (ok) {
        // Set only on success, so that VertifyContinuation asks for the list again after a
        // failure.
        IsRequestAsync = true;
        SubAppSysUtility::StringMap open;
        std::set<std::string> seen;
        const auto& data = BundleSubAppData::ServerData();
        if (data && data->SubApps()) {
            for (const auto& subApp : *data->SubApps()) {
                const std::string id = IdOf(subApp);
                // insert reports false for an id already seen, which keeps the first entry of a
                // repeated module.
                if (!seen.insert(id).second) {
                    ManagerLog()->Warn("The server lists the sub-app \"" + id +
                                       "\" more than once; the first is kept");
                    continue;
                }
                // Modules that fail the MD5 check are the ones marked open; DownloadDetail reads a
                // passed check as nothing to update.
                if (!SubAppSystem::CheckMD5(id, false))
                    open.Set(id, TextMap({{"isOpen", "1"}}));
            }
        }
        SubAppSysUtility::SetSubModuleInfos(open);
    }
    // Runs after the module infos are stored, and on failure as well.
    if (callback)
        callback(ok);
    co_return ok;
}

// ---------------------------------------------------------------- asking for a download

void SubAppDownloadManager::DownloadVertify(const std::string& moduleId, bool isVertifyOnQueue) {
    if (moduleId.empty())
        return;
    this->isVertifyOnQueue = isVertifyOnQueue;
    // Marks the module as being checked, so that requests for others are queued meanwhile. It is
    // null while the module list is not loaded.
    preDowningItem = GetDownloadInfo(moduleId);
    // The host may answer much later; a weak pointer lets the manager go in the meantime, and the
    // answer then does nothing.
    std::weak_ptr<SubAppDownloadManager> weak = weak_from_this();
    WifiVertify(
        [weak, moduleId] {
            if (const auto self = weak.lock())
                self->VertifyContinuation(moduleId);
        },
        moduleId);
}

// Runs once the network check has passed. A module in the list goes straight to DownloadDetail;
// otherwise the list is fetched, if that has not succeeded before, and its failure is reported.
// The id is taken by value because it must survive the wait.
Runtime::Task<> SubAppDownloadManager::VertifyContinuation(std::string moduleId) {
    auto keep = shared_from_this();
    try {
        if (GetDownloadInfo(moduleId)) {
            // Must be cleared first: DownloadDetail takes a matching preDowningItem as already
            // under way and would return 1 without starting anything.
            preDowningItem = nullptr;
            DownloadDetail(moduleId);
        } else if (!IsRequestAsync) {
            const bool ok = co_await RequestAsync(nullptr);
            preDowningItem = nullptr;
            if (ok) {
                DownloadDetail(moduleId);
            } else {
                downLoadState->moduleId = moduleId;
                downLoadState->success = false;
                Report(moduleId, DownLoadAction::Error);
                DownfailTip();
            }
        }
        preDowningItem = nullptr;
    } catch (const std::exception& e) {
        // Nothing above would tell the script; the pending check must not stay stuck either.
        ManagerLog()->Error("Asking for the download of " + moduleId + " failed", e);
        // Left set, it would make DownloadDetail queue each other module behind a check that never
        // ends.
        preDowningItem = nullptr;
        downLoadState->moduleId = moduleId;
        downLoadState->success = false;
        Report(moduleId, DownLoadAction::Error);
    }
}

// Lets the download go on at once on Wi-Fi, asks the user on a mobile network, and reports an
// error when there is neither. The callback is called only for the first case and for a user who
// agrees.
void SubAppDownloadManager::WifiVertify(std::function<void()> callback, const std::string& moduleId) {
    ManagerLog()->Info("WifiVertify begin: " + moduleId);
    // Refreshes the network type before the two reads below.
    AppUtil::FreshNetworkType();
    const bool wifi = AppUtil::IsWifiEnabled();
    const bool mobile = AppUtil::IsMobileNet();
    if (!wifi && !mobile) {
        downLoadState->moduleId = moduleId;
        downLoadState->downloadArray = QueueSnapshot();
        downLoadState->success = false;
        Report(moduleId, DownLoadAction::Error);
        NoNetWork();
        preDowningItem = nullptr;
        return;
    }
    if (wifi) {
        // preDowningItem stays set here; VertifyContinuation clears it when it runs.
        callback();
        return;
    }
    if (SubAppDownloadTips)
        SubAppDownloadTips->StopTipAllSound();
    // True while the question is on screen; the answer resets it.
    IsWifiVertify = true;
    std::weak_ptr<SubAppDownloadManager> weak = weak_from_this();
    SubAppSysUtility::ShowVerify(3, "0", [weak, callback, moduleId](const std::string& status) {
        const auto self = weak.lock();
        if (!self)
            return;
        ManagerLog()->Info("WifiVertify:" + moduleId);
        self->IsWifiVertify = false;
        self->downLoadState->moduleId = moduleId;
        self->downLoadState->downloadArray = self->QueueSnapshot();
        // The status "1" means the user agreed; any other answer counts as a refusal.
        self->downLoadState->success = status == "1";
        self->Report(moduleId, DownLoadAction::WifiVertify);
        // Cleared before the callback so that the download can start. A refusal for a module that
        // came from the queue stops everything, including the rest of the queue, while a refusal
        // of a direct request leaves the queue as it is.
        self->preDowningItem = nullptr;
        if (status == "1")
            callback();
        else if (self->isVertifyOnQueue)
            self->StopDownload("");
    });
}

// Starts a module or queues it. Returns -1 for an empty or unknown id, 0 when it could not be
// queued, 1 when it is running or was started, 2 when it was queued and 3 when there is nothing to
// update. While "a" downloads, asking for "b" gives 2, for "b" again 0, and for "a" 1.
std::int32_t SubAppDownloadManager::DownloadDetail(const std::string& moduleId) {
    if (moduleId.empty())
        return -1;
    // Another module is running or being checked, so this one has to wait its turn.
    if ((downingItem && IdOf(downingItem) != moduleId) ||
        (preDowningItem && IdOf(preDowningItem) != moduleId))
        return AddToDownloadQueue(moduleId) ? 2 : 0;
    if ((downingItem && IdOf(downingItem) == moduleId) ||
        (preDowningItem && IdOf(preDowningItem) == moduleId))
        return 1;
    const auto model = GetDownloadInfo(moduleId);
    if (!model) {
        ManagerLog()->Info("信息位空");
        return -1;
    }
    downLoadState->success = false;
    downLoadState->downloadArray = QueueSnapshot();
    // Reported before the MD5 check, so a module that turns out to be current has a Start report
    // too.
    Report(moduleId, DownLoadAction::Start);
    if (SubAppSystem::CheckMD5(moduleId, true)) {
        ManagerLog()->Info("无需更新!");
        // Nothing will complete for this module, so the queue has to be moved on from here.
        DownloadNext();
        return 3;
    }
    // Must be set before the next two calls: RemoveFileDownload("") takes the id from it to delete
    // leftovers of an earlier attempt, and DownloadModule can already end with code 4 before it
    // returns.
    downingItem = model;
    RemoveFileDownload("");
    DownloadModule(moduleId);
    return 1;
}

// ---------------------------------------------------------------- one module

void SubAppDownloadManager::DownloadModule(const std::string& moduleId) {
    if (moduleId.empty())
        return;
    downLoadState->moduleId = moduleId;
    DownloadModuleSilent(moduleId, GetDownloadParams(moduleId));
}

std::shared_ptr<SubAppDownloadManager::Parameter>
SubAppDownloadManager::GetDownloadParams(const std::string& moduleId) {
    auto p = std::make_shared<Parameter>();
    p->ModuleId = moduleId;
    // The callbacks hold the manager weakly, so a downloader that outlives it calls nothing.
    std::weak_ptr<SubAppDownloadManager> weak = weak_from_this();
    p->OnStart = [weak] {
        if (const auto self = weak.lock())
            self->UpdateIntertStatus();
    };
    p->OnProgress = [weak, moduleId](float value) {
        if (const auto self = weak.lock()) {
            self->downLoadState->success = false;
            // Progress reports carry an empty array, so the queue cannot be read from them.
            self->downLoadState->downloadArray = std::make_shared<Runtime::Array<SubAppModelPtr>>();
            self->downLoadState->progress = value;
            self->Report(moduleId, DownLoadAction::Progress);
        }
    };
    p->OnComplete = [weak, moduleId](std::int32_t code) {
        if (const auto self = weak.lock())
            self->OnComplete(moduleId, code);
    };
    p->OnStartStep = [weak, moduleId](const std::string& key) {
        if (const auto self = weak.lock()) {
            self->SendStepEvent(moduleId, key, true);
            // Remembered so that OnComplete knows which step a failure belongs to.
            self->currentResKey = key;
        }
    };
    p->OnCompleteStep = [weak, moduleId](const std::string& key) {
        if (const auto self = weak.lock())
            self->SendStepEvent(moduleId, key, false);
    };
    return p;
}

void SubAppDownloadManager::DownloadModuleSilent(const std::string& moduleId,
                                                 const std::shared_ptr<Parameter>& parameter) {
    if (!parameter)
        throw Runtime::ArgumentNullException("parameter");
    // Runs before the space check, so the network status is noted even for a download that ends at
    // once.
    if (parameter->OnStart)
        parameter->OnStart();
    const double free = SubAppSysUtility::GetSDAvailableBytes();
    // A negative value counts as unknown and does not block the download. Too little space ends
    // with code 4 before a downloader is created.
    if (free >= 0.0 && free < static_cast<double>(kMinFreeBytes)) {
        if (parameter->OnComplete)
            parameter->OnComplete(4);
        return;
    }
    SubAppSysUtility::SetSubModuleInfo(moduleId, TextMap({{"timestamp", "0"}}));
    const auto downloader = Download(moduleId);
    // The downloader keeps this callback, so a strong pointer to itself would keep it alive for
    // good.
    std::weak_ptr<App::BundleSubAppDownloaderSingle> weakDownloader = downloader;
    auto onComplete = parameter->OnComplete;
    downloader->SetCallbacks(
        parameter->OnProgress,
        [weakDownloader, onComplete](bool ok) {
            const auto d = weakDownloader.lock();
            // Success is 0; otherwise the downloader's exception decides between 1, 2 and 3, and a
            // downloader already gone gives 1.
            const std::int32_t code = ok ? 0 : FailureCode(d ? d->Exception() : nullptr);
            if (onComplete)
                onComplete(code);
        },
        parameter->OnStartStep, parameter->OnCompleteStep);
    downloader->StartDownload();
    downloadDetail = downloader;
}

std::shared_ptr<App::BundleSubAppDownloaderSingle>
SubAppDownloadManager::Download(const std::string& moduleId) {
    // A staged module whose resource folder already exists uses its temporary root instead, which
    // keeps the download apart from the folder in place. Without that folder the normal root is
    // used even for a staged module.
    std::string root = GetSubAppResourceRoot(moduleId);
    if (const auto staged = App::CacheModulesCtrl::GetCacheModule(moduleId);
        staged && App::SubAppManageUtil::DirectoryExists(root, false))
        root = staged->TempResourceRoot();
    return App::BundleSubAppDownloaderSingle::Create(moduleId, root);
}

// ---------------------------------------------------------------- outcomes

void SubAppDownloadManager::OnComplete(const std::string& moduleId, std::int32_t code) {
    // Read before the switch, because the outcome methods can start the next module, whose first
    // step overwrites currentResKey.
    const bool base = currentResKey == "base";
    const char* reason = nullptr;
    switch (code) {
    case 0:
        DownloadSuccess(moduleId);
        break;
    case 1:
        DownloadError(moduleId, 1);
        reason = "下载错误";
        break;
    case 2:
        DownloadError(moduleId, 2);
        reason = "取消下载";
        break;
    case 3:
        DownloadTimeout(moduleId);
        reason = "下载超时";
        break;
    case 4:
        DownloadUnEnough(moduleId);
        break;
    default:
        break;
    }
    // Only codes 1 to 3 set a reason; success and lack of space send no failure event. The step
    // decides between the module's event and the voice pack's.
    if (reason) {
        if (base)
            DataStatisticsUtilities::SendDataStatistics("CCF94059-717D-D50F-CD50-A94FA8D1B496",
                                                        "公共统计-Quobo-子包下载失败 ", moduleId, reason);
        else
            DataStatisticsUtilities::SendDataStatistics("9529EB8E-2D94-F7D9-F735-40DC95CB3946",
                                                        "公共统计-Quobo-语音包下载失败", moduleId, reason);
    }
}

// Picks one of four events from two questions: whether the step starts or ends, and whether its
// key is "base". The mode tells silent downloads from the others.
void SubAppDownloadManager::SendStepEvent(const std::string& moduleId, const std::string& key, bool started) {
    const bool base = key == "base";
    const std::string mode = IsSilentMode ? "JMXZ" : "SDXZ";
    if (started && base)
        DataStatisticsUtilities::SendDataStatistics("1AFC685F-143D-956B-B0FD-2A9824ECDE01",
                                                    "公共统计-Quobo-子包开始下载", mode, moduleId);
    else if (started)
        DataStatisticsUtilities::SendDataStatistics("12221981-9738-EB5A-2FEF-C5B7B11BCDAD",
                                                    "公共统计-Quobo-语音包开始下载", mode, moduleId);
    else if (base)
        DataStatisticsUtilities::SendDataStatistics("015CBAEA-1B28-D06F-703D-97776FA074D6",
                                                    "公共统计-Quobo-子包下载成功", mode, moduleId);
    else
        DataStatisticsUtilities::SendDataStatistics("5892BAAC-D4F3-3B2E-2B07-532369AE7B33",
                                                    "公共统计-Quobo-语音包下载成功", mode, moduleId);
}

void SubAppDownloadManager::DownloadSuccess(const std::string& moduleId) {
    const std::string root = GetSubAppResourceRoot(moduleId);
    ManagerLog()->Info("下载成功!");
    // The list is the fallback when no module is marked as running; a module unknown there is
    // stored with an empty name.
    const auto model = downingItem ? downingItem : GetDownloadInfo(moduleId);
    const std::string name = model ? model->Name().value_or("") : std::string();
    SubAppSysUtility::SetSubModuleInfo(moduleId, TextMap({{"name", name},
                                                          {"subpkgPath", root},
                                                          {"subsoundPath", root},
                                                          {"iconPath", root + "/icon.png"}}));
    downLoadState->success = true;
    // The slot is freed before the report, so a script may start a module from the callback.
    // DownloadNext then finds that one running and puts the popped module back at the end of the
    // queue.
    downloadDetail = nullptr;
    downingItem = nullptr;
    Report(moduleId, DownLoadAction::Success);
    DownloadNext();
}

void SubAppDownloadManager::DownloadError(const std::string& moduleId, std::int32_t errorcode) {
    downingItem = nullptr;
    // A cancellation was asked for, so it shows no failure tip.
    if (errorcode != 0 && errorcode != 2)
        DownfailTip();
    downLoadState->success = false;
    downLoadState->errorCode = errorcode;
    Report(moduleId, DownLoadAction::Error);
    // With no network, or after a change from Wi-Fi to mobile, the queue is not carried on; the
    // run is suspended instead. Other failures cost only this module.
    if (!AppUtil::IsNetEnabled() || (LastIntertStatus == 2 && GetIntertStatus() == 1)) {
        DownloadSuspend(moduleId, true);
        return;
    }
    StopCurrentDownload();
    DownloadNext();
}

void SubAppDownloadManager::DownloadTimeout(const std::string& moduleId) {
    NoNetWork();
    // The running module is cleared before the report and before DownloadNext, which would
    // otherwise only queue the next one behind it.
    StopCurrentDownload();
    downLoadState->success = false;
    Report(moduleId, DownLoadAction::TimeOut);
    DownloadNext();
}

void SubAppDownloadManager::DownloadSuspend(const std::string& moduleId, bool isJustSuspend) {
    ManagerLog()->Info("下载中断!");
    if (!isJustSuspend)
        NoNetWork();
    // Taken before StopDownload empties the queue, so that the Suspend report still names the
    // modules that were waiting.
    downLoadState->downloadArray = QueueSnapshot();
    StopDownload(moduleId);
    downLoadState->success = false;
    Report(moduleId, DownLoadAction::Suspend);
}

void SubAppDownloadManager::DownloadUnEnough(const std::string& moduleId) {
    ManagerLog()->Info("下载空间不足！");
    UnEnoughTip();
    // Drops the whole queue, so no further module is tried with the space running short.
    StopDownload("");
    downLoadState->success = false;
    Report(moduleId, DownLoadAction::UnEnough);
}

// ---------------------------------------------------------------- the queue

bool SubAppDownloadManager::AddToDownloadQueue(const std::string& moduleId) {
    // Keeps each id in the queue once. False means either a repeated id or a module the list does
    // not know.
    for (const auto& queued : downloadQueue)
        if (IdOf(queued) == moduleId)
            return false;
    const auto model = GetDownloadInfo(moduleId);
    if (!model)
        return false;
    downloadQueue.push_back(model);
    return true;
}

SubAppModelPtr SubAppDownloadManager::PopDownloadQueue() {
    // An empty queue gives null, which DownloadNext takes as the end of the run; otherwise modules
    // leave in the order they came.
    if (downloadQueue.empty())
        return nullptr;
    auto first = downloadQueue.front();
    downloadQueue.erase(downloadQueue.begin());
    return first;
}

bool SubAppDownloadManager::RemoveDownloadItem(const std::string& moduleId) {
    for (auto it = downloadQueue.begin(); it != downloadQueue.end(); ++it) {
        if (IdOf(*it) == moduleId) {
            downloadQueue.erase(it);
            // Returning at once is required, as erase has made the iterator invalid; ids are
            // unique in the queue, so one match is enough.
            return true;
        }
    }
    return false;
}

void SubAppDownloadManager::RemoveDownloadQueue() {
    downloadQueue.clear();
}

std::int32_t SubAppDownloadManager::GetQueueLength() const {
    return static_cast<std::int32_t>(downloadQueue.size());
}

// Returns 1 for the running module, 2 for a queued one, 3 for one whose network check is pending
// and 0 for any other.
std::int32_t SubAppDownloadManager::GetDownloadStatus(const std::string& moduleId) const {
    if (downingItem && IdOf(downingItem) == moduleId)
        return 1;
    for (const auto& queued : downloadQueue)
        if (IdOf(queued) == moduleId)
            return 2;
    if (preDowningItem && IdOf(preDowningItem) == moduleId)
        return 3;
    return 0;
}

bool SubAppDownloadManager::IsDownloading() const {
    // A module still in its network check does not count as downloading.
    return downingItem != nullptr;
}

void SubAppDownloadManager::DownloadNext() {
    const auto next = PopDownloadQueue();
    if (!next)
        return;
    // The last download started on Wi-Fi and the device is now on mobile, so the user is asked
    // first. Once that module starts, UpdateIntertStatus notes 1, and the modules after it are not
    // asked about again.
    if (LastIntertStatus == 2 && GetIntertStatus() == 1)
        DownloadVertify(IdOf(next), true);
    else
        DownloadDetail(IdOf(next));
}

// ---------------------------------------------------------------- stopping

void SubAppDownloadManager::CancelDownload() {
    // The local copy keeps the downloader alive during Dispose, whose completion can clear
    // downloadDetail.
    if (const auto detail = downloadDetail)
        detail->Dispose();
}

void SubAppDownloadManager::RemoveFileDownload(const std::string& moduleId) {
    // An empty id stands for the running module; when none is running either, nothing is deleted.
    const std::string id = moduleId.empty() ? IdOf(downingItem) : moduleId;
    if (!id.empty())
        DeleteCache(id);
}

void SubAppDownloadManager::StopCurrentDownload() {
    // Noted so that the check below can tell the old downloader from one started during the
    // cancellation, which must not be cleared.
    const auto noted = downloadDetail;
    CancelDownload();
    if (downloadDetail && downloadDetail != noted)
        return; // the cancellation has started the next queued module
    // Needs downingItem for the id, so it comes before the clearing.
    RemoveFileDownload("");
    downloadDetail = nullptr;
    downingItem = nullptr;
}

// Ends the current download and forgets the waiting ones. The order matters: files go first, while
// downingItem still supplies the id for ""; the queue is emptied before the cancellation, whose
// completion would otherwise start the next module.
void SubAppDownloadManager::StopDownload(const std::string& moduleId) {
    RemoveFileDownload(moduleId);
    downloadQueue.clear();
    CancelDownload();
    downloadDetail = nullptr;
    downingItem = nullptr;
}

void SubAppDownloadManager::DeleteCache(const std::string& moduleId) {
    SubAppSystem::DeleteTemp(moduleId);
}

bool SubAppDownloadManager::CheckMD5(const std::string& moduleId, bool isToast) {
    return SubAppSystem::CheckMD5(moduleId, isToast);
}

// ---------------------------------------------------------------- network, tips, host

std::int32_t SubAppDownloadManager::GetIntertStatus() {
    // 0 is no network, 1 a network other than Wi-Fi and 2 Wi-Fi; the tests for a change from 2 to
    // 1 rely on these values.
    if (!AppUtil::IsNetEnabled())
        return 0;
    return AppUtil::IsWifiEnabled() ? 2 : 1;
}

void SubAppDownloadManager::UpdateIntertStatus() {
    // Called as each download starts, this is the base that later network changes are measured
    // against.
    LastIntertStatus = GetIntertStatus();
}

bool SubAppDownloadManager::IsChangeInternet() const {
    return LastIntertStatus == 2 && GetIntertStatus() == 1;
}

void SubAppDownloadManager::ShowToast(const std::string& value) {
    if (!IsSilentMode)
        SubAppSysUtility::ShowToast(value);
}

void SubAppDownloadManager::NoNetWork() {
    const auto tips = SubAppDownloadTips;
    // A tip whose sound is still playing is not shown again, so failures in quick succession give
    // one message.
    if (!tips || tips->IsSoundPlaying(tips->NoNetWorkSndPath()))
        return;
    ShowToast(tips->NoNetWorkWord());
    tips->PlayTipSound(tips->NoNetWorkSndPath());
}

void SubAppDownloadManager::DownloadingTip() {
    const auto tips = SubAppDownloadTips;
    if (!tips || tips->IsSoundPlaying(tips->DownloadingSndPath()))
        return;
    ShowToast(tips->DownloadingWord());
    tips->PlayTipSound(tips->DownloadingSndPath());
}

void SubAppDownloadManager::DownfailTip() {
    ManagerLog()->Info("下载失败");
    const auto tips = SubAppDownloadTips;
    // Silent mode skips the text and the sound alike, but the log entry above is written in any
    // case.
    if (IsSilentMode || !tips || tips->IsSoundPlaying(tips->DownloadFailSndPath()))
        return;
    ShowToast(tips->DownloadFailWord());
    tips->PlayTipSound(tips->DownloadFailSndPath());
}

void SubAppDownloadManager::UnEnoughTip() {
    const auto tips = SubAppDownloadTips;
    if (IsSilentMode || !tips || tips->IsSoundPlaying(tips->UnEnoughSndPath()))
        return;
    ShowToast(tips->UnEnoughWord());
    tips->PlayTipSound(tips->UnEnoughSndPath());
}

bool SubAppDownloadManager::IsUnEnough() {
    const double free = SubAppSysUtility::GetSDAvailableBytes();
    // Uses the same limit as DownloadModuleSilent, and an unknown amount again counts as enough.
    // Besides answering, a shortage shows the tip.
    if (free < 0.0 || free >= static_cast<double>(kMinFreeBytes))
        return false;
    UnEnoughTip();
    return true;
}

void SubAppDownloadManager::OpenModule(const std::string& moduleId, const std::string& sceneName) {
    const std::string root = GetSubAppResourceRoot(moduleId);
    const auto model = GetDownloadInfo(moduleId);
    SubAppSysUtility::StringMap infos;
    infos.Set("ident", moduleId);
    infos.Set("subpkgPath", root + "/" + moduleId);
    infos.Set("subsoundPath", root);
    // sceneName is used only for a module missing from the list; a listed module without a scene
    // gives an empty text.
    infos.Set("scene", model ? model->Scene().value_or("") : sceneName);
    infos.Set("first", "1");
    SubAppSysUtility::OpenCocosData(infos);
}

std::string SubAppDownloadManager::GetSubAppResourceRoot(const std::string& id) const {
    const auto manager = SubAppSystem::Manager();
    // Without a manager the root is "", and paths built from it then begin with "/".
    return manager ? manager->GetSubAppResourceRoot(id) : std::string();
}

SubAppModelPtr SubAppDownloadManager::GetDownloadInfo(const std::string& moduleId) const {
    return BundleSubAppData::GetSubAppData(moduleId);
}

// ---------------------------------------------------------------- staged modules

void SubAppDownloadManager::AddCacheModules(const std::vector<std::string>& moduleIds) {
    App::CacheModulesCtrl::AddCacheModules(moduleIds);
}

void SubAppDownloadManager::RemoveCacheModules(const std::vector<std::string>& moduleIds) {
    App::CacheModulesCtrl::RemoveCacheModules(moduleIds);
}

std::shared_ptr<App::BundlesSubAppDataCache>
SubAppDownloadManager::GetCacheModuleData(const std::string& moduleId) {
    const auto staged = App::CacheModulesCtrl::GetCacheModule(moduleId);
    // Null when the module is not staged.
    return staged ? staged->GetMergeBundlesSubAppDat() : nullptr;
}

void SubAppDownloadManager::CheckCopyFromCacheAssetsAsync() {
    App::CacheModulesCtrl::CheckCopyFromCacheAssetsAsync();
}

} // namespace Orbina::Modules::SubAppSys
