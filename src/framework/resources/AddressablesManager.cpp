/*
 * Answers load requests from one shared table of store handles and picks what an unload drops by
 * scene path or load type. A request looks up its key through Reuse, which answers a running or
 * finished handle; otherwise a new load starts and AddAsset files it. Loads given a runtime type
 * pass through WithAssetType to reach the template form. Two scene event handlers keep the active
 * path current, and new or reused entries are tagged with it. Initialize registers those handlers;
 * ClearUp empties the table and removes them.
 */
#include "framework/resources/AddressablesManager.h"

#include <type_traits>

#include "foundation/logging/LogManager.h"
#include "platform/engine/AudioClip.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/TextAsset.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/VideoClip.h"
#include "platform/engine/addressables/ResourceManager.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/Text.h"

namespace Orbina::Modules::Addressable {

namespace {

using Engine::AddressableAssets::Addressables;
using Engine::AddressableAssets::AsyncOperationStatus;
using Engine::AddressableAssets::ResourceManager;

const std::shared_ptr<Log::ILog>& log() {
    static const std::shared_ptr<Log::ILog> logger = Log::LogManager::GetLogger("AddressablesManager");
    return logger;
}

// The state behind the static methods, built on first use by state(). It starts with the default
// mark, so a load made before Initialize is filed as asked for while no scene was active.
struct State {
    std::string activeScenePath = AddressablesManager::DefaultScenePath();
    std::map<std::string, std::shared_ptr<AddressableAsset>> assetHandles;
};

State& state() {
    static State s;
    return s;
}

// The lower-case path of a scene (a store scene's is its address, so two scenes of one name in
// different folders stay apart); the default mark when there is none.
std::string ScenePathOf(const Engine::Scene& scene) {
    if (!scene.IsValid()) {
        return AddressablesManager::DefaultScenePath();
    }
    return Runtime::Text::ToLowerInvariant(scene.Path());
}

std::string Lower(const std::string& text) {
    return Runtime::Text::ToLowerInvariant(text);
}

// Calls f with the asset class chosen by an exact type (Object for any other type).
template <class F>
decltype(auto) WithAssetType(std::type_index type, F&& f) {
    // The tag object carries only a type, from which f takes its T. The comparison is exact, so a
    // class derived from one of these falls through to Object. Every branch must give the same
    // return type, which is why the callers' lambdas spell out Handle<>.
    if (type == typeid(Engine::Sprite)) {
        return f(std::type_identity<Engine::Sprite>{});
    }
    if (type == typeid(Engine::Texture2D)) {
        return f(std::type_identity<Engine::Texture2D>{});
    }
    if (type == typeid(Engine::TextAsset)) {
        return f(std::type_identity<Engine::TextAsset>{});
    }
    if (type == typeid(Engine::GameObject)) {
        return f(std::type_identity<Engine::GameObject>{});
    }
    if (type == typeid(Engine::AudioClip)) {
        return f(std::type_identity<Engine::AudioClip>{});
    }
    if (type == typeid(Engine::VideoClip)) {
        return f(std::type_identity<Engine::VideoClip>{});
    }
    return f(std::type_identity<Engine::Object>{});
}

template <class T>
bool AppendList(const std::any& result, std::vector<std::shared_ptr<Engine::Object>>& out) {
    // The pointer form of any_cast answers null on a mismatch instead of throwing. It matches the
    // exact vector type only: a list of sprites is not found as a list of Object, though its
    // elements convert when inserted.
    if (const auto* list = std::any_cast<std::vector<std::shared_ptr<T>>>(&result)) {
        out.insert(out.end(), list->begin(), list->end());
        return true;
    }
    return false;
}

// The assets of a multi-asset load's result, whatever its asset type.
std::vector<std::shared_ptr<Engine::Object>> ObjectsOf(const std::any& result) {
    std::vector<std::shared_ptr<Engine::Object>> out;
    // The || chain stops at the first type that matches, so the list is appended once. A result of
    // none of these types leaves out empty.
    AppendList<Engine::Sprite>(result, out) || AppendList<Engine::Texture2D>(result, out) ||
        AppendList<Engine::TextAsset>(result, out) || AppendList<Engine::GameObject>(result, out) ||
        AppendList<Engine::AudioClip>(result, out) || AppendList<Engine::VideoClip>(result, out) ||
        AppendList<Engine::Object>(result, out);
    return out;
}

// Changes the active path only and leaves the entries alone. Requests made from here until the
// next active scene change get the default mark, and that change then moves the Follow ones among
// them to the new scene.
void OnSceneUnloaded(Engine::Scene scene) {
    log()->Info("OnSceneUnloaded: " + scene.Name());
    state().activeScenePath = AddressablesManager::DefaultScenePath();
}

void OnActiveSceneChanged(Engine::Scene oldScene, Engine::Scene newScene) {
    log()->Debug("OnActiveSceneChanged" + oldScene.Name() + "   newScene:" + newScene.Name());
    auto& s = state();
    // Set before the walk, because entries are compared with the new path and may take it over. If
    // the new scene is invalid this is the default mark itself, and entries already carrying it
    // are skipped below.
    s.activeScenePath = ScenePathOf(newScene);
    for (const auto& [key, asset] : s.assetHandles) {
        if (!asset || asset->scenePath().empty()) {
            log()->Info("资源:" + key + "卸载错误");
            continue;
        }
        if (asset->loadType() != LoadType::Follow) {
            continue;
        }
        // SetScenePath stores text as given, while the active path is lower case, so both sides
        // need the same casing to compare.
        const std::string path = Lower(asset->scenePath());
        if (path == s.activeScenePath) {
            continue;
        }
        // Only what was asked for while no scene was active joins the new scene. A load still
        // running keeps the scene it was asked in and goes with it once it has completed.
        if (path == AddressablesManager::DefaultScenePath()) {
            asset->SetScenePath(s.activeScenePath);
        }
    }
}

// One static delegate serves both Add and Remove, so the removal names the same hook that was
// registered.
Runtime::Delegate<void(Engine::Scene)>& SceneUnloadedHook() {
    static Runtime::Delegate<void(Engine::Scene)> hook(&OnSceneUnloaded);
    return hook;
}

Runtime::Delegate<void(Engine::Scene, Engine::Scene)>& ActiveSceneChangedHook() {
    static Runtime::Delegate<void(Engine::Scene, Engine::Scene)> hook(&OnActiveSceneChanged);
    return hook;
}

void RemoveSceneHooks() {
    Engine::SceneManager::SceneUnloaded().Remove(SceneUnloadedHook());
    Engine::SceneManager::ActiveSceneChanged().Remove(ActiveSceneChangedHook());
}

} // namespace

// Order counts: the keys "a" and "b" give "a,b", while "b" and "a" give "b,a" and so a separate
// table entry. An empty list gives an empty string.
std::string AssetBundleUtility::FormatKey(const std::vector<std::string>& keys) {
    std::string joined;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) {
            joined += ',';
        }
        joined += keys[i];
    }
    return joined;
}

const std::string& AddressablesManager::DefaultScenePath() {
    // Lower case because it is compared with lower-cased scene paths; in mixed case it would never
    // equal the result of Lower.
    static const std::string mark = Runtime::Text::ToLowerInvariant("defaultScenePath");
    return mark;
}

const std::string& AddressablesManager::ActiveScenePath() {
    return state().activeScenePath;
}

const std::map<std::string, std::shared_ptr<AddressableAsset>>& AddressablesManager::AssetHandles() {
    return state().assetHandles;
}

void AddressablesManager::Initialize() {
    // Removing first keeps a repeated call from registering the handlers twice.
    RemoveSceneHooks();
    Engine::SceneManager::SceneUnloaded().Add(SceneUnloadedHook());
    Engine::SceneManager::ActiveSceneChanged().Add(ActiveSceneChangedHook());
    state().activeScenePath = ScenePathOf(Engine::SceneManager::GetActiveScene());
}

void AddressablesManager::ClearUp() {
    UnloadAllAsset();
    RemoveSceneHooks();
}

// The pointer answered refers into the table entry, so a caller must copy or convert the handle
// before anything erases that entry.
const AddressablesManager::Handle<>* AddressablesManager::Reuse(const std::string& key) {
    auto& s = state();
    auto it = s.assetHandles.find(key);
    if (it == s.assetHandles.end()) {
        return nullptr;
    }
    const auto& asset = it->second;
    // Only a failed status is refused; a load still running passes, so two requests for one key
    // share a single load.
    if (asset && asset->handle().IsValid() && asset->handle().Status() != AsyncOperationStatus::Failed) {
        // Only the scene moves to the latest request. The load type stays as first filed: a Follow
        // entry asked for again as Manual is still Follow.
        asset->SetScenePath(s.activeScenePath);
        return &asset->handle();
    }
    // Clearing the key matters for the load that follows, since AddAsset files nothing under a key
    // already present.
    s.assetHandles.erase(it);
    return nullptr;
}

void AddressablesManager::LogConversionFailure(const std::string& key, const Runtime::Exception& error) {
    log()->Debug("类型转换错误" + key + " Exception:" + error.ToString());
}

AddressablesManager::Handle<>
AddressablesManager::LoadAssetAsync(const std::string& key, std::type_index assetType, LoadType loadType) {
    return WithAssetType(assetType, [&](auto type) -> Handle<> {
        using T = typename decltype(type)::type;
        return LoadAssetAsync<T>(key, loadType);
    });
}

std::shared_ptr<Engine::Object> AddressablesManager::LoadAsset(const std::string& key,
                                                               std::type_index assetType, LoadType loadType) {
    // Waits on the table's handle, so a load of this key already running is finished rather than
    // started again.
    return LoadAssetAsync(key, assetType, loadType).WaitForCompletion();
}

std::shared_ptr<Engine::Sprite> AddressablesManager::GetSprite(const std::string& path) {
    return LoadAssetAsync<Engine::Sprite>(path, LoadType::Follow).WaitForCompletion();
}

AddressablesManager::Handle<> AddressablesManager::LoadAssetsAsync(const std::vector<std::string>& keys,
                                                                   ObjectCallback callback,
                                                                   std::type_index assetType, MergeMode mode,
                                                                   LoadType loadType) {
    return WithAssetType(assetType, [&](auto type) -> Handle<> {
        using T = typename decltype(type)::type;
        std::function<void(const std::shared_ptr<T>&)> typed;
        // An empty callback must stay empty: wrapped in the lambda it would look callable, and
        // calling the empty function inside would throw.
        if (callback) {
            typed = [callback](const std::shared_ptr<T>& asset) {
                callback(asset);
            };
        }
        return LoadAssetsAsync<T>(keys, std::move(typed), mode, loadType);
    });
}

std::vector<std::shared_ptr<Engine::Object>>
AddressablesManager::LoadAssets(const std::vector<std::string>& keys, ObjectCallback callback,
                                std::type_index assetType, MergeMode mode, LoadType loadType) {
    auto handle = LoadAssetsAsync(keys, std::move(callback), assetType, mode, loadType);
    handle.WaitForCompletion();
    // The result is read only after a success; an invalid handle is ruled out first because its
    // status is asked for next.
    if (!handle.IsValid() || handle.Status() != AsyncOperationStatus::Succeeded) {
        return {};
    }
    return ObjectsOf(handle.ResultAny());
}

AddressablesManager::SceneHandle AddressablesManager::LoadSceneAsync(const std::string& key,
                                                                     Engine::LoadSceneMode loadMode,
                                                                     bool activateOnLoad, int priority) {
    return Addressables::LoadSceneAsync(key, loadMode, activateOnLoad, priority);
}

void AddressablesManager::AddAsset(const std::string& address, const Handle<>& handle, LoadType loadType) {
    auto& s = state();
    // The first entry wins: for a known address the new handle is not filed and the load type
    // given is ignored.
    if (s.assetHandles.count(address) != 0) {
        return;
    }
    auto asset = std::make_shared<AddressableAsset>(handle, address);
    asset->SetLoadType(loadType);
    asset->SetScenePath(s.activeScenePath);
    s.assetHandles.emplace(address, std::move(asset));
}

void AddressablesManager::UnLoadAsset(const std::string& address) {
    auto& s = state();
    auto it = s.assetHandles.find(address);
    if (it == s.assetHandles.end()) {
        return;
    }
    // This copy keeps the entry alive after the erase. The key is already free when the handle is
    // released, so a typed load whose conversion failed can file its new handle under it.
    auto asset = it->second;
    s.assetHandles.erase(it);
    if (!asset) {
        log()->Warn("UnLoadAsset:" + address + "卸载不成功");
        return;
    }
    asset->Release();
}

void AddressablesManager::UnLoadAssets(const std::vector<std::string>& addresses) {
    for (const auto& address : addresses) {
        UnLoadAsset(address);
    }
}

void AddressablesManager::UnloadFollowSceneAssets() {
    auto& s = state();
    // Keys are gathered first, because erasing during the walk would invalidate the iterator the
    // loop stands on.
    std::vector<std::string> keys;
    for (const auto& [key, asset] : s.assetHandles) {
        if (!asset || asset->scenePath().empty()) {
            Engine::Debug::Log("UnloadManualAssets:" + key + "卸载不成功" + (asset ? "False" : "True"));
            continue;
        }
        // With "assets/b.unity" active, a Follow entry of "assets/a.unity" is picked, while a
        // Follow entry of "assets/b.unity" and any Manual or Global one stay.
        if (asset->loadType() == LoadType::Follow && Lower(asset->scenePath()) != s.activeScenePath) {
            keys.push_back(key);
        }
    }
    for (const auto& key : keys) {
        auto it = s.assetHandles.find(key);
        // Holding the entry by value keeps both it and the handle reference below valid past the
        // erase.
        const auto asset = it->second;
        const auto& handle = asset->handle();
        // A load still running stays for a later call (its handle could not be released cleanly).
        if (handle.IsValid() && !handle.IsDone()) {
            continue;
        }
        s.assetHandles.erase(it);
        asset->Release();
    }
}

void AddressablesManager::UnloadManualAssets() {
    UnloadAssets(LoadType::Manual);
}

void AddressablesManager::UnloadAssets(LoadType loadType) {
    auto& s = state();
    std::vector<std::string> keys;
    for (const auto& [key, asset] : s.assetHandles) {
        // Null entries are left out here, so the second loop can call Release without a check.
        if (asset && asset->loadType() == loadType) {
            keys.push_back(key);
        }
    }
    for (const auto& key : keys) {
        auto it = s.assetHandles.find(key);
        auto asset = it->second;
        s.assetHandles.erase(it);
        asset->Release();
    }
}

void AddressablesManager::UnloadAllAsset() {
    auto& s = state();
    // The entries move to a local table first, so the shared one is already empty while the
    // releases run. The clear is needed because a moved-from map is not guaranteed to be empty.
    auto table = std::move(s.assetHandles);
    s.assetHandles.clear();
    for (const auto& [key, asset] : table) {
        if (asset) {
            asset->Release();
        }
    }
}

std::vector<AddressablesManager::Handle<>> AddressablesManager::GetAllAsyncOperationHandles() {
    return ResourceManager::AssetOperationCache();
}

void AddressablesManager::ReleaseAsyncOperationHandles(const std::vector<Handle<>>& handles) {
    for (const auto& handle : handles) {
        if (handle.IsValid() && !handle.IsDone()) {
            Engine::Debug::LogWarning("AsyncOperationHandle not completed yet. Releasing anyway!");
        }
        // One release may not be enough for a handle with several references, so this repeats
        // until the handle turns invalid. The table is not touched; Reuse drops an entry whose
        // handle has become invalid when its key is next asked for.
        while (handle.IsValid()) {
            Addressables::Release(handle);
        }
    }
}

} // namespace Orbina::Modules::Addressable
