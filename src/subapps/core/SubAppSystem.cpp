/*
 * Tracks the loaded sub-apps, the current one and the installed services in function-local statics
 * that the static methods share. A launch takes a sub-app from the loader, puts it in the list and
 * then starts it; the unload methods shut it down and take it out through Remove. Calls that do
 * not wait run through LogFailure, because no caller is left to receive their exceptions. A loader
 * must be configured before the first create, whereas the manager may be absent, in which case the
 * forwarders give fixed answers.
 */
#include "subapps/core/SubAppSystem.h"

#include <algorithm>

#include "foundation/logging/LogManager.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::SubAppSys {

namespace {
std::vector<std::shared_ptr<SubApp>>& LoadedList() {
    static std::vector<std::shared_ptr<SubApp>> list;
    return list;
}
// Null until the first TrySwitch, the only place that assigns it.
std::shared_ptr<SubApp>& Current() {
    static std::shared_ptr<SubApp> current;
    return current;
}
const std::shared_ptr<Log::ILog>& Logger() {
    static const auto log = Log::LogManager::GetLogger<SubAppSystem>();
    return log;
}

// Runs a task to its end without a waiter; a failure is logged at error level.
Runtime::Task<> LogFailure(std::function<Runtime::Task<>()> start) {
    // The start function is a by-value parameter, so it lives in this coroutine's frame. A lambda
    // coroutine reads its captures from the closure object, which must therefore outlast every
    // suspension.
    try {
        co_await start();
    } catch (const std::exception& e) {
        Logger()->Error(Runtime::ExceptionText(e));
    }
}
} // namespace

SubAppSystem::IOCShell& SubAppSystem::iocShell() {
    static IOCShell shell;
    return shell;
}

void SubAppSystem::Configure(const std::function<void(IOCShell&)>& confAction) {
    if (confAction)
        confAction(iocShell());
}

std::shared_ptr<ISubAppLoader> SubAppSystem::Loader() {
    // Creating is impossible without a loader, so its absence is an exception here, while Manager
    // simply returns null and leaves the check to its callers.
    if (!iocShell().subAppLoader)
        throw Runtime::NullReferenceException("请提前设置好SubAppLoader");
    return iocShell().subAppLoader;
}

std::shared_ptr<ISubAppManager> SubAppSystem::Manager() {
    return iocShell().subAppManager;
}

std::shared_ptr<SubApp> SubAppSystem::CurrentSubApp() {
    return Current();
}

const std::vector<std::shared_ptr<SubApp>>& SubAppSystem::LoadedSubApps() {
    return LoadedList();
}

std::shared_ptr<SubApp> SubAppSystem::GetSubApp(const std::string& subAppId) {
    for (const auto& app : LoadedList()) {
        if (app->Id() == subAppId)
            return app;
    }
    return nullptr;
}

Runtime::Task<std::shared_ptr<SubApp>> SubAppSystem::CreateAsync(std::string subAppId,
                                                                 SubAppLaunchMode launchMode) {
    auto loader = Loader();
    std::shared_ptr<SubApp> app;
    if (loader->IsAsyncLoader())
        app = co_await loader->LoadAsync(subAppId, launchMode);
    else
        app = loader->Load(subAppId, launchMode);
    // A null answer from the loader is not listed. There is no check for an id already in the
    // list, so creating it twice adds two entries, and GetSubApp finds the earlier one.
    if (app)
        LoadedList().push_back(app);
    co_return app;
}

Runtime::Task<std::shared_ptr<SubApp>> SubAppSystem::LaunchAsync(std::string subAppId,
                                                                 SubAppLaunchMode launchMode) {
    // The sub-app is already in the list when its startup begins, so GetSubApp can find it while
    // it is still starting.
    auto app = co_await CreateAsync(subAppId, launchMode);
    if (!app)
        co_return nullptr;
    co_await app->StartupAsync();
    co_return app;
}

void SubAppSystem::Launch(const std::string& subAppId, SubAppLaunchMode launchMode) {
    LogFailure([subAppId, launchMode]() -> Runtime::Task<> { co_await LaunchAsync(subAppId, launchMode); });
}

void SubAppSystem::Remove(const std::shared_ptr<SubApp>& subApp) {
    auto& list = LoadedList();
    // Compares the object, not its id, so another instance with the same id stays. An entry that
    // is already gone is ignored, which lets overlapping unloads both call this.
    auto it = std::find(list.begin(), list.end(), subApp);
    if (it != list.end())
        list.erase(it);
}

Runtime::Task<bool> SubAppSystem::UnloadAsync(std::string subAppId) {
    auto app = GetSubApp(subAppId);
    if (!app)
        co_return false;
    co_await UnloadAsync(app);
    co_return true;
}

Runtime::Task<> SubAppSystem::UnloadAsync(std::shared_ptr<SubApp> subApp) {
    // The entry stays in the list until the unload has finished, unlike in Unload, which removes
    // it without waiting. A sub-app already unloaded, or null, skips straight to Remove.
    if (IsSubAppValid(subApp))
        co_await subApp->UnloadAsyncInternal();
    Remove(subApp);
}

bool SubAppSystem::Unload(const std::string& subAppId) {
    auto app = GetSubApp(subAppId);
    if (!app)
        return false;
    Unload(app);
    return true;
}

void SubAppSystem::Unload(const std::shared_ptr<SubApp>& subApp) {
    // The lambda holds its own shared pointer, so the sub-app outlives its removal from the list
    // while the unload is still running.
    if (IsSubAppValid(subApp))
        LogFailure([subApp]() { return subApp->UnloadAsyncInternal(); });
    Remove(subApp);
}

bool SubAppSystem::IsSubAppValid(const std::shared_ptr<SubApp>& subApp) {
    // Relies on the declaration order of StateValue: each state before Unloaded counts as valid,
    // and Unloaded or anything after it does not.
    return subApp && subApp->State() < StateValue::Unloaded;
}

void SubAppSystem::Clear() {
    // Unload erases from the live list, which would invalidate the iterators of a loop over it, so
    // the loop walks a copy.
    const auto copy = LoadedList();
    for (const auto& app : copy)
        Unload(app);
}

void SubAppSystem::ClearAsync() {
    LogFailure([]() -> Runtime::Task<> {
        // The copy lives in the coroutine frame and also holds the sub-apps across the awaits.
        // They unload one after another, not at the same time.
        const auto copy = LoadedList();
        for (const auto& app : copy)
            co_await UnloadAsync(app);
    });
}

Runtime::Task<> SubAppSystem::TrySwitch(std::shared_ptr<SubApp> subApp) {
    if (!subApp)
        throw Runtime::ArgumentNullException("subApp");
    auto& list = LoadedList();
    if (std::find(list.begin(), list.end(), subApp) == list.end())
        throw Runtime::InvalidOperationException("当前subapp并不存在与LoadedSubApps列表当初，请排查");
    // Set before any unloading, so code that runs during the awaits below already sees the new
    // current sub-app.
    Current() = subApp;
    if (subApp->LaunchMode() == SubAppLaunchMode::Multiple)
        co_return;
    // Walks backwards by index because an await may change the list and break iterators. The index
    // is signed so that it can reach -1 and end the loop. If a list of four shrinks to one while
    // index 3 unloads, indexes 2 and 1 are skipped and 0 is still visited.
    for (auto i = static_cast<std::ptrdiff_t>(list.size()) - 1; i >= 0; --i) {
        if (i >= static_cast<std::ptrdiff_t>(list.size()))
            continue; // an interleaved unload shortened the list
        // A copy of the pointer, not a reference into the list, so it stays valid when the entry
        // is erased during the await.
        auto other = list[static_cast<std::size_t>(i)];
        if (other != subApp && other->LaunchMode() != SubAppLaunchMode::Multiple && IsSubAppValid(subApp))
            co_await other->UnloadAsync();
    }
}

std::shared_ptr<ISubAppDownloadDetail> SubAppSystem::Download(const std::string& subAppId) {
    auto m = Manager();
    return m ? m->Download(subAppId) : nullptr;
}

bool SubAppSystem::IsInstalled(const std::string& subAppId) {
    auto m = Manager();
    return m && m->IsInstalled(subAppId);
}

void SubAppSystem::Delete(const std::string& subAppId) {
    if (auto m = Manager())
        m->Delete(subAppId);
}

void SubAppSystem::DeleteTemp(const std::string& subAppId) {
    if (auto m = Manager())
        m->DeleteTemp(subAppId);
}

Runtime::Task<bool> SubAppSystem::NeedsUpdate(std::string subAppId) {
    auto m = Manager();
    if (!m)
        co_return false;
    co_return co_await m->NeedsUpdate(subAppId);
}

bool SubAppSystem::CheckMD5(const std::string& subAppId, bool isToast) {
    // Tested before the manager is fetched, so the switch also gives true when no manager is
    // installed; without the switch that case gives false.
    if (ignoreCheckMD5)
        return true;
    auto m = Manager();
    return m && m->CheckMD5(subAppId, isToast);
}

bool SubAppSystem::IsBuildInModule(const std::string& subAppId) {
    auto m = Manager();
    return m && m->IsBuildInModule(subAppId);
}

std::string SubAppSystem::LoadVsersion(const std::string& subAppId) {
    auto m = Manager();
    if (!m)
        return SubAppVersionInfo::kDefaultVersion;
    // A manager without an answer and a missing manager both give the default version, so callers
    // cannot tell the two apart.
    return m->LoadVsersion(subAppId).value_or(SubAppVersionInfo::kDefaultVersion);
}

std::int32_t SubAppSystem::GetModuleSizeMB(const std::string& subAppId) {
    auto m = Manager();
    // The fraction is dropped: 5767168 bytes, which is 5.5 MB, gives 5, and anything under 1 MB
    // gives 0, the same as without a manager.
    return m ? m->GetModuleSizeByte(subAppId) / 1048576 : 0;
}

} // namespace Orbina::SubAppSys
