/*
 * Takes a loaded sub-app through start-up and unloading. StartupAsync chooses the entry and then
 * waits for the preloader found in the registry's shell. UnloadAsync goes through the registry,
 * while UnloadAsyncInternal does only the preloader's part. These paths use shared_from_this, so
 * the object must already be owned by a shared_ptr.
 */
#include "subapps/core/SubApp.h"

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Text.h"
#include "subapps/core/SubAppSystem.h"

namespace Orbina::SubAppSys {

SubApp::SubApp(const std::string& id, SubAppLaunchMode launchMode,
               std::shared_ptr<SubAppLaunchArgs> launchArgs, std::shared_ptr<SubAppVersionInfo> versionInfo)
    : id_(id), launchMode_(launchMode), launchArgs_(std::move(launchArgs)),
      versionInfo_(std::move(versionInfo)) {
    if (id_.empty())
        throw Runtime::ArgumentNullException("id");
    if (!launchArgs_)
        throw Runtime::ArgumentNullException("launchArgs");
}

Runtime::Task<> SubApp::StartupAsync() {
    if (state_ != StateValue::Loaded)
        co_return;
    // Set before the wait, so a second call made during preloading returns at once. The entry is
    // also chosen first, so the preloader can read it.
    state_ = StateValue::Starting;
    entry = GetEntry(launchArgs_->EntryResKey());
    co_await StartupBeforeSceneLoads();
}

Runtime::Task<> SubApp::StartupBeforeSceneLoads() {
    if (auto preloader = SubAppSystem::iocShell().subAppResPreloader)
        co_await preloader->Preload(shared_from_this());
}

Runtime::Task<> SubApp::UnloadAsync() {
    return SubAppSystem::UnloadAsync(shared_from_this());
}

Runtime::Task<> SubApp::UnloadAsyncInternal() {
    if (auto preloader = SubAppSystem::iocShell().subAppResPreloader)
        co_await preloader->UnloadAll(shared_from_this());
}

void SubApp::AddStartingHandler(StartingStage stage, SyncHandler action) {
    _stageHandlers[stage].push_back(StageHandler{std::move(action), nullptr});
}

void SubApp::AddStartingHandler(StartingStage stage, AsyncHandler asyncFunc) {
    _stageHandlers[stage].push_back(StageHandler{nullptr, std::move(asyncFunc)});
}

std::shared_ptr<SubAppEntryData> SubApp::GetEntry(const std::optional<std::string>& resKey) const {
    const auto& entries = launchArgs_->Entries();
    // A blank key means the first entry, but a key without a match gives null. With entries "Main"
    // and "Shop", "shop" finds "Shop" and "Bag" finds nothing.
    if (!resKey || Runtime::Text::IsNullOrWhiteSpace(*resKey))
        return entries && !entries->empty() ? entries->front() : nullptr;
    if (!entries)
        return nullptr;
    for (const auto& e : *entries) {
        if (e && e->resKey && Runtime::Text::EqualsOrdinalIgnoreCase(*e->resKey, *resKey))
            return e;
    }
    return nullptr;
}

} // namespace Orbina::SubAppSys
