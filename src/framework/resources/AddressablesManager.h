#pragma once
// The table of addressable assets the game has loaded through the store: one store handle per
// address (or comma-joined address list), so asking again for a loaded address answers the same
// handle instead of starting a second load. The table holds one reference of each handle; a
// handle handed out again adds none, so one release of the address ends the asset for every holder.
//
// Each entry records its load type and the scene that was active at the latest request for it.
// With scene tracking on (Initialize), an entry asked for while no scene was active joins the
// next scene that becomes active; every other entry keeps its scene, also while its load runs.
//
//   auto h = AddressablesManager::LoadAssetAsync<Engine::TextAsset>("Assets/Main/intro.txt");
//   ... frames ...
//   AddressablesManager::UnloadFollowSceneAssets();   // after the next scene became active
//
// Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "foundation/logging/ILog.h"
#include "framework/resources/AddressableAsset.h"
#include "platform/engine/Object.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Sprite.h"
#include "platform/engine/addressables/Addressables.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Modules::Addressable {

class AssetBundleUtility {
public:
    // The keys joined with "," in their order: the table key of a multi-asset load.
    static std::string FormatKey(const std::vector<std::string>& keys);
};

class AddressablesManager {
public:
    using MergeMode = Engine::AddressableAssets::MergeMode;
    template <class T = void>
    using Handle = Engine::AddressableAssets::AsyncOperationHandle<T>;
    using SceneHandle = Handle<Engine::AddressableAssets::SceneInstance>;
    using ObjectCallback = std::function<void(const std::shared_ptr<Engine::Object>&)>;

    AddressablesManager() = delete;

    // Scene tracking on (once, however often it is called), from the active scene on.
    static void Initialize();
    // UnloadAllAsset, then scene tracking off.
    static void ClearUp();

    // One asset through the table, as T.
    template <class T>
    static Handle<T> LoadAssetAsync(const std::string& key, LoadType loadType = LoadType::Follow);
    // The typed form chosen by assetType (Sprite, Texture2D, TextAsset, GameObject, AudioClip,
    // VideoClip; Object for any other type).
    static Handle<> LoadAssetAsync(const std::string& key, std::type_index assetType,
                                   LoadType loadType = LoadType::Follow);
    // LoadAssetAsync, waited for; the loaded object (null when the load failed).
    static std::shared_ptr<Engine::Object> LoadAsset(const std::string& key, std::type_index assetType,
                                                     LoadType loadType = LoadType::Follow);
    // The sprite at the path as a Follow asset, waited for.
    static std::shared_ptr<Engine::Sprite> GetSprite(const std::string& path);

    // Several assets through the table as one entry (filed under FormatKey of the keys); the
    // callback runs for each loaded asset, not again for a reused entry.
    template <class T>
    static Handle<> LoadAssetsAsync(const std::vector<std::string>& keys,
                                    std::function<void(const std::shared_ptr<T>&)> callback, MergeMode mode,
                                    LoadType loadType = LoadType::Follow);
    static Handle<> LoadAssetsAsync(const std::vector<std::string>& keys, ObjectCallback callback,
                                    std::type_index assetType, MergeMode mode = MergeMode::Intersection,
                                    LoadType loadType = LoadType::Follow);
    // LoadAssetsAsync, waited for; the loaded assets (empty when the load failed).
    static std::vector<std::shared_ptr<Engine::Object>>
    LoadAssets(const std::vector<std::string>& keys, ObjectCallback callback, std::type_index assetType,
               MergeMode mode = MergeMode::Intersection, LoadType loadType = LoadType::Follow);

    // Passes a scene load to the store; the table is not involved.
    static SceneHandle LoadSceneAsync(const std::string& key,
                                      Engine::LoadSceneMode loadMode = Engine::LoadSceneMode::Single,
                                      bool activateOnLoad = true, int priority = 100);

    // Files the handle under the address unless the address is already a key.
    static void AddAsset(const std::string& address, const Handle<>& handle,
                         LoadType loadType = LoadType::Follow);
    // Releases and forgets one entry (nothing for an unknown address).
    static void UnLoadAsset(const std::string& address);
    static void UnLoadAssets(const std::vector<std::string>& addresses);
    // Releases the Follow entries of other scenes than the active one whose loads have completed;
    // those still loading stay for a later call.
    static void UnloadFollowSceneAssets();
    static void UnloadManualAssets();
    // Releases every entry of that load type, completed or not.
    static void UnloadAssets(LoadType loadType);
    // Releases every entry and empties the table.
    static void UnloadAllAsset();

    // Every asset operation the store keeps in its operation cache.
    static std::vector<Handle<>> GetAllAsyncOperationHandles();
    // Releases each handle until it is invalid (every reference dropped); one not completed yet is
    // released anyway, with a warning.
    static void ReleaseAsyncOperationHandles(const std::vector<Handle<>>& handles);

    // The mark of "no active scene".
    static const std::string& DefaultScenePath();
    // The lower-case path of the active scene, or the default mark.
    static const std::string& ActiveScenePath();
    // The table, for inspection.
    static const std::map<std::string, std::shared_ptr<AddressableAsset>>& AssetHandles();

private:
    // A usable stored handle of the key, re-tagged with the active scene; a stored handle that
    // is invalid or failed is dropped (without a release) and nothing is answered.
    static const Handle<>* Reuse(const std::string& key);
    static void LogConversionFailure(const std::string& key, const Runtime::Exception& error);
};

template <class T>
AddressablesManager::Handle<T> AddressablesManager::LoadAssetAsync(const std::string& key,
                                                                   LoadType loadType) {
    if (const Handle<>* stored = Reuse(key)) {
        try {
            return stored->Convert<T>();
        } catch (const Runtime::InvalidCastException& error) {
            UnLoadAsset(key);
            LogConversionFailure(key, error);
        }
    }
    auto handle = Engine::AddressableAssets::Addressables::LoadAssetAsync<T>(key);
    AddAsset(key, handle, loadType);
    return handle;
}

template <class T>
AddressablesManager::Handle<>
AddressablesManager::LoadAssetsAsync(const std::vector<std::string>& keys,
                                     std::function<void(const std::shared_ptr<T>&)> callback, MergeMode mode,
                                     LoadType loadType) {
    const std::string tableKey = AssetBundleUtility::FormatKey(keys);
    if (const Handle<>* stored = Reuse(tableKey)) {
        return *stored;
    }
    Handle<> handle =
        Engine::AddressableAssets::Addressables::LoadAssetsAsync<T>(keys, std::move(callback), mode);
    AddAsset(tableKey, handle, loadType);
    return handle;
}

ORBINA_TYPE(AssetBundleUtility, "Orbina.Modules.Addressable.AssetBundleUtility",
            "orbina_framework_resources") {
    ORBINA_METHOD(FormatKey);
}
// Every public operation is open to scripts (the typed template forms through their forms with a
// type argument).
ORBINA_TYPE(AddressablesManager, "Orbina.Modules.Addressable.AddressablesManager",
            "orbina_framework_resources") {
    using M = AddressablesManager;
    const auto follow = Runtime::Box(LoadType::Follow);
    using Handle = M::Handle<>;
    using MergeMode = M::MergeMode;
    using ObjectCallback = M::ObjectCallback;
    const auto intersection = Runtime::Box(MergeMode::Intersection);
    ORBINA_METHOD(Initialize);
    ORBINA_METHOD(ClearUp);
    t.Method<static_cast<Handle (*)(const std::string&, std::type_index, LoadType)>(&M::LoadAssetAsync)>(
         "LoadAssetAsync")
        .Defaults({follow});
    t.Method<&M::LoadAsset>("LoadAsset").Defaults({follow});
    ORBINA_METHOD(GetSprite);
    t.Method<static_cast<Handle (*)(const std::vector<std::string>&, ObjectCallback, std::type_index,
                                    MergeMode, LoadType)>(&M::LoadAssetsAsync)>("LoadAssetsAsync")
        .Defaults({intersection, follow});
    t.Method<&M::LoadAssets>("LoadAssets").Defaults({intersection, follow});
    t.Method<&M::LoadSceneAsync>("LoadSceneAsync")
        .Defaults({Runtime::Box(Engine::LoadSceneMode::Single), Runtime::Box(true), Runtime::Box(100)});
    t.Method<&M::AddAsset>("AddAsset").Defaults({follow});
    ORBINA_METHOD(UnLoadAsset);
    ORBINA_METHOD(UnLoadAssets);
    ORBINA_METHOD(UnloadFollowSceneAssets);
    ORBINA_METHOD(UnloadManualAssets);
    ORBINA_METHOD(UnloadAssets);
    ORBINA_METHOD(UnloadAllAsset);
    ORBINA_METHOD(GetAllAsyncOperationHandles);
    ORBINA_METHOD(ReleaseAsyncOperationHandles);
}

} // namespace Orbina::Modules::Addressable
