/*
 * Answers questions about sub-apps from one shared server model, which is filled either by a
 * successful request or, on first need, from the stored preference. A request builds its query,
 * awaits the installed GET hook, and only then replaces the model and stores it, so a failed
 * request leaves the earlier list in use. The update check and the download list both compare that
 * model with the module's own record. The success flag is kept apart from the model: loading the
 * stored list does not set it.
 */
#include "subapps/BundleSubAppData.h"

#include <algorithm>
#include <limits>

#include "foundation/app/info/Info.h"
#include "foundation/json/OBJson.h"
#include "foundation/logging/LogManager.h"
#include "hostbridge/native/NativeProtocol.h"
#include "platform/engine/Debug.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Version.h"
#include "subapps/BundleServerInfo.h"
#include "subapps/core/BuildInModule.h"
#include "subapps/core/SubAppManageUtil.h"

namespace Orbina::App {

using Model = BundleSubAppDataModel;

namespace {

const std::shared_ptr<Log::ILog>& Logger() {
    static const auto log = Log::LogManager::GetLogger("Orbina.App.BundleSubAppData");
    return log;
}

// An empty string counts as blank too, because all_of over nothing is true. The character is taken
// as unsigned because isspace is undefined for negative values other than EOF.
bool IsBlank(const std::optional<std::string>& s) {
    return !s || std::all_of(s->begin(), s->end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

Runtime::Version MainVersion() {
    const auto main = BuildInModulesCtrl::GetBuildInModule("Main");
    return SubAppVersionComparer::Parse(main ? main->Version().VersionCode()
                                             : std::string(SubAppSys::SubAppVersionInfo::kDefaultVersion));
}

// Ids are compared exactly and the first match wins when an id occurs twice. Null entries and
// entries without an id are passed over. The result is the model's own object, not a copy.
std::shared_ptr<Model::SubAppModel> Find(const std::shared_ptr<Model>& data, const std::string& subAppId) {
    if (!data || !data->SubApps())
        return nullptr;
    for (const auto& app : *data->SubApps()) {
        if (app && app->Id() && *app->Id() == subAppId)
            return app;
    }
    return nullptr;
}

} // namespace

std::shared_ptr<Model::SubAppModel> BundleSubAppData::GetSubAppData(const std::string& subAppId) {
    // When loading gives null the member stays null, so the next call reads the preference again.
    if (!serverData_)
        serverData_ = LoadServerData();
    return Find(serverData_, subAppId);
}

std::shared_ptr<Model::SubAppModel> BundleSubAppData::GetDataInfo(const std::string& subAppId) {
    return Find(serverData_, subAppId);
}

std::shared_ptr<Model> BundleSubAppData::LoadServerData() {
    try {
        const std::string text = Modules::Native::NativeProtocol::GetSharedPreferences(kPreferenceKey, "");
        Engine::Debug::Log("txt=" + text);
        if (text.empty())
            return nullptr;
        const auto json = OBJson::Deserialize(text);
        if (!json)
            return nullptr;
        return json->To<std::shared_ptr<Model>>();
    } catch (const std::exception& e) {
        Logger()->Fatal("The stored sub-app list does not read", e);
        return nullptr;
    }
}

void BundleSubAppData::SaveServerData(const std::shared_ptr<Model>& data) {
    // A failure to store is only logged: the list in memory stays usable, and RequestForSuccess
    // still answers true.
    try {
        Modules::Native::NativeProtocol::SetSharedPreferences(kPreferenceKey, OBJson::Serialize(data));
    } catch (const std::exception& e) {
        Logger()->Warn("The sub-app list could not be stored", e);
    }
}

bool BundleSubAppData::IsNeedUpdate(const std::string& subAppId,
                                    const std::shared_ptr<BundlesSubAppDataCache>& dataCache) {
    // A module with no usable recorded version needs the update whatever the server says, so this
    // comes before any look at the server model.
    if (!dataCache || IsBlank(dataCache->VersionCode()) || *dataCache->VersionCode() == "0.0.0")
        return true;
    const auto server = GetSubAppData(subAppId);
    const std::optional<std::string> serverVersion = server ? server->VersionCode() : std::string();
    const Runtime::Version main = MainVersion();
    // With no server version to compare, only the record's own minimum counts: main 1.2.0 with a
    // recorded minimum of 1.3.0 answers true. Past this test the server model cannot be null,
    // since a null one gives a blank version.
    if (IsBlank(serverVersion))
        return main < SubAppVersionComparer::Parse(dataCache->LowestMainVersion().value_or("0.0.0"));
    // The server's minimum is tested before the versions are compared, so a main version below it
    // answers true even when the installed module equals the server's version.
    if (main < SubAppVersionComparer::Parse(server->LowestMainVersion().value_or("0.0.0")))
        return true;
    return SubAppVersionComparer::Parse(*serverVersion) >
           SubAppVersionComparer::Parse(*dataCache->VersionCode());
}

Runtime::Task<bool> BundleSubAppData::RequestForSuccess(std::string packageName) {
    BundleServerInfo info;
    const auto query = info.GetParameters(packageName);
    const QueryPairs pairs = BundleServerInfo::ToQuery(*query);
    const std::string url = info.GetServerUrl();
    // This is a copy of the hook, so the function being awaited stays alive in the coroutine even
    // if the hook table is replaced meanwhile.
    const auto get = SubAppServerHooks::Installed().OBServerGetAsync;
    if (!get)
        co_return false;
    const std::shared_ptr<ServerResponse> response = co_await get(url, pairs, 10.0f);
    if (!response || response->Exception)
        co_return false;
    auto model = info.UnpackServerData(*response);
    if (!model)
        co_return false;
    serverData_ = model;
    SaveServerData(serverData_);
    Logger()->Info(response->Result ? response->Result->ToString() : std::string("null"));
    co_return true;
}

Runtime::Task<bool> BundleSubAppData::RequestAsync(std::string packageName) {
    const bool ok = co_await RequestForSuccess(std::move(packageName));
    // The flag tells how the last finished request ended. It can be false while an older model is
    // still in memory, and a request that throws leaves it as it was.
    hasData_ = ok;
    co_return ok;
}

void BundleSubAppData::Request(std::function<void(bool)> action) {
    // The callback is a parameter, not a capture, because a coroutine keeps its parameters in its
    // own frame, while captures would die with this temporary lambda.
    [](std::function<void(bool)> action) -> Runtime::Task<> {
        std::exception_ptr failure;
        try {
            const bool ok = co_await RequestAsync("");
            if (action)
                action(ok);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            Logger()->Warn("The sub-app list request failed: " + Runtime::ExceptionMessage(failure));
            if (action)
                action(false);
        }
    }(std::move(action));
}

void BundleSubAppData::ShowToast(const std::string& value) {
    Modules::Native::NativeProtocol::ShowToast(value);
}

bool BundleSubAppData::IsSubAppNeedBaner(const std::string& subAppId) {
    const auto app = GetSubAppData(subAppId);
    if (!app || !app->SubPackageFunInfo())
        return true;
    const auto& funData = app->SubPackageFunInfo()->funData;
    // The throws below are caught in this same function, so missing data, bad JSON and a missing
    // key all end in one warning and the answer true.
    try {
        const auto json = funData ? OBJson::Deserialize(*funData) : std::nullopt;
        if (!json || !json->IsDictionary())
            throw Runtime::FormatException("not a JSON object");
        const auto dict = json->AsDictionary();
        const OBJsonObject* banner = dict->Find("banner");
        if (!banner)
            throw Runtime::KeyNotFoundException("no \"banner\" key");
        // Reads each value just to check it, so one bad value beside a good "banner" rejects the
        // whole object. {"banner":0} answers false and {"banner":1} true.
        for (const auto& [key, value] : *dict)
            (void)value.AsInt();
        return banner->AsInt() == 1;
    } catch (const std::exception& e) {
        Logger()->Warn("The feature data of " + subAppId + " does not read; the banner stays on", e);
        return true;
    }
}

std::vector<std::shared_ptr<Model::KeyResourceModel>>
BundleSubAppData::WillDownloadFiles(const std::string& subAppId, const std::string& resRoot) {
    const auto app = GetSubAppData(subAppId);
    if (!app)
        return {};
    // Segment archives are left out here, so they count neither as files to download nor towards
    // the module size.
    auto files = app->GetDownloadFiles(Info::Lang, false);
    std::shared_ptr<BundlesSubAppDataCache> record;
    // A cached module's merged record takes precedence; the record under resRoot is read only when
    // there is no cached module.
    if (const auto cache = CacheModulesCtrl::GetCacheModule(subAppId))
        record = cache->GetMergeBundlesSubAppDat();
    else
        record = SubAppManageUtil::ReadDataOrWarn(resRoot);
    if (!record)
        return files;
    std::vector<std::shared_ptr<Model::KeyResourceModel>> out;
    for (const auto& file : files) {
        const auto recorded = record->GetMD5(file->Key().value_or(""));
        if (recorded != file->FileHash())
            out.push_back(file);
    }
    return out;
}

std::int32_t BundleSubAppData::GetModuleSizeByte(const std::string& subAppId, const std::string& resRoot) {
    std::int64_t total = 0;
    for (const auto& file : WillDownloadFiles(subAppId, resRoot)) {
        // A negative size counts as 0, which also keeps the subtraction below from overflowing.
        // The room left is tested before adding: with 5 left, a size of 10 sets the total to the
        // 64-bit maximum. A total of 3000000000 is then returned as 2147483647.
        const std::int64_t size = std::max<std::int64_t>(file->FileSize(), 0);
        total = size > std::numeric_limits<std::int64_t>::max() - total
                    ? std::numeric_limits<std::int64_t>::max()
                    : total + size;
    }
    return static_cast<std::int32_t>(std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max()));
}

void BundleSubAppData::Reset() {
    // The stored preference is untouched, so the next GetSubAppData loads the list from it again.
    serverData_.reset();
    hasData_ = false;
}

} // namespace Orbina::App
