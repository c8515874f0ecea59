#pragma once
// The addressable-content store: loads by address, address list or label, scene loads, catalogs
// and locators, the internal-id transform hook and release.
//
//   auto h = Addressables::LoadAssetAsync<TextAsset>("Assets/Main/Lua/Boot.lua.bytes");
//   ... frames ...                         // or h.WaitForCompletion()
//   if (h.Status() == AsyncOperationStatus::Succeeded) use(h.Result());
//   Addressables::Release(h);
//
// A key names an address or a label of a loaded locator. A key that no locator knows for the asked
// type fails the load (Status Failed, OperationException an InvalidKeyException whose message is
// "No asset found for the key \"<key>\" (type <type>): it is in none of the loaded catalogs.").
// Asset types: TextAsset, Texture2D, Sprite, AudioClip, VideoClip, AnimationClip (a ".anim" clip
// description, see AnimationClip.h), GameObject (a prefab: a
// template for Object::Instantiate, itself in no scene and never woken), Object (any of them).
// Bundles and catalogs are read only from the installed package, the persistent data folder and
// the cache folder (see ContentLocations.h); any other location fails its load with an
// UnauthorizedAccessException.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/AsyncOperation.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/addressables/AsyncOperationHandle.h"
#include "platform/engine/addressables/ResourceLocation.h"
#include "platform/engine/addressables/ResourceManager.h"
#include "platform/engine/addressables/SceneInstance.h"
#include "platform/runtime/TypeRegistry.h"

namespace Engine::AddressableAssets {

// How the locations of several keys combine: the first key that has any (UseFirst, also None),
// all of them (Union), or those every key has (Intersection).
enum class MergeMode { None = 0, UseFirst = 0, Union = 1, Intersection = 2 };

class Addressables {
public:
    // --- single assets ---------------------------------------------------------------------
    // Loads of the same location and type share one operation (its reference count goes up).
    template <class T>
    static AsyncOperationHandle<T> LoadAssetAsync(const std::string& key) {
        return AsyncOperationHandle<T>(LoadAsset(key, AssetTypeName<T>(), typeid(ResultOf<T>), &Cast<T>));
    }
    template <class T>
    static AsyncOperationHandle<T> LoadAssetAsync(const ResourceLocationPtr& location) {
        return AsyncOperationHandle<T>(
            LoadAsset(location, AssetTypeName<T>(), typeid(ResultOf<T>), &Cast<T>));
    }

    // --- several assets --------------------------------------------------------------------
    // The locations of `keys` merged by `mode`, each loaded as T; Result() lists the assets in
    // location order and `callback` (optional) is called for each, in that order, when all have
    // loaded. Any failed location (or a key without locations under Union and Intersection, or
    // no locations at all) fails the whole load and releases what it loaded.
    template <class T>
    static AsyncOperationHandle<std::vector<std::shared_ptr<T>>>
    LoadAssetsAsync(const std::vector<std::string>& keys,
                    std::function<void(const std::shared_ptr<T>&)> callback, MergeMode mode) {
        return AsyncOperationHandle<std::vector<std::shared_ptr<T>>>(
            LoadAssets(keys, AssetTypeName<T>(), typeid(std::vector<std::shared_ptr<T>>),
                       WrapCallback<T>(callback), &CastList<T>, mode));
    }
    // One key (typically a label): every location it names.
    template <class T>
    static AsyncOperationHandle<std::vector<std::shared_ptr<T>>>
    LoadAssetsAsync(const std::string& key,
                    std::function<void(const std::shared_ptr<T>&)> callback = nullptr) {
        return LoadAssetsAsync<T>(std::vector<std::string>{key}, std::move(callback), MergeMode::UseFirst);
    }

    // --- scenes ------------------------------------------------------------------------------
    // Loads the scene description at the address and then the scene (single or additive). With
    // activateOnLoad false the load ends once the scene is ready and the scene waits for
    // SceneInstance::ActivateAsync (holding up later scene loads, as the engine's do). `priority`
    // is recorded only: loads run one after the other.
    static AsyncOperationHandle<SceneInstance> LoadSceneAsync(const std::string& key,
                                                              LoadSceneMode loadMode = LoadSceneMode::Single,
                                                              bool activateOnLoad = true, int priority = 100);
    // Unloads the scene a scene load made; with autoReleaseHandle the load's handle is released
    // when the unload ends. The returned operation ends with the unload.
    static AsyncOperationHandle<SceneInstance>
    UnloadSceneAsync(const AsyncOperationHandle<SceneInstance>& handle, bool autoReleaseHandle = true);

    // --- catalogs and locators ---------------------------------------------------------------
    // Reads a catalog (a file path, a "file://" URL, or a path under Application::PackageDataPath()
    // read from inside the installed package), adds the providers it names (an unknown kind fails
    // the load) and its locator. With autoReleaseHandle the handle is released once it ends
    // (Result() then answers nothing; the locator stays added).
    static AsyncOperationHandle<IResourceLocator> LoadContentCatalogAsync(const std::string& catalogPath,
                                                                          bool autoReleaseHandle = false);
    static void AddResourceLocator(std::shared_ptr<IResourceLocator> locator);
    static void RemoveResourceLocator(const std::shared_ptr<IResourceLocator>& locator);
    static void ClearResourceLocators();
    // In the order added.
    static std::vector<std::shared_ptr<IResourceLocator>> ResourceLocators();

    // --- the internal-id transform hook --------------------------------------------------------
    static InternalIdTransform InternalIdTransformFunc() {
        return ResourceManager::InternalIdTransformFunc();
    }
    static void SetInternalIdTransformFunc(InternalIdTransform transform) {
        ResourceManager::SetInternalIdTransformFunc(std::move(transform));
    }

    // --- release -------------------------------------------------------------------------------
    static void Release(const AsyncOperationHandle<>& handle) { ResourceManager::Release(handle); }
    static bool Release(const std::shared_ptr<Object>& asset) { return ResourceManager::Release(asset); }
    // Release(asset) for each, in one pass (see ResourceManager::ReleaseAssets).
    static void ReleaseAssets(const std::vector<const Object*>& assets) {
        ResourceManager::ReleaseAssets(assets);
    }
    static void ReleaseAssets(std::vector<LoadedAsset> assets) {
        ResourceManager::ReleaseAssets(std::move(assets));
    }

    // Drops the loaded assets that no operation holds and nothing else references, and closes
    // bundles no load needs; ends at once (the returned operation is already done).
    static std::shared_ptr<Engine::AsyncOperation> UnloadUnusedAssets();

    // Forgets every locator, provider, hook and operation (for a process that restarts the store),
    // and returns once what releases left to be freed has been freed.
    static void Shutdown();

private:
    using Caster = std::any (*)(const std::shared_ptr<Object>&);
    using ListCaster = std::any (*)(const std::vector<std::shared_ptr<Object>>&);

    template <class T>
    static std::any Cast(const std::shared_ptr<Object>& o) {
        return std::any(std::dynamic_pointer_cast<T>(o));
    }
    template <class T>
    static std::any CastList(const std::vector<std::shared_ptr<Object>>& list) {
        std::vector<std::shared_ptr<T>> typed;
        typed.reserve(list.size());
        for (const auto& o : list) {
            typed.push_back(std::dynamic_pointer_cast<T>(o));
        }
        return std::any(std::move(typed));
    }
    template <class T>
    static std::function<void(const std::shared_ptr<Object>&)>
    WrapCallback(std::function<void(const std::shared_ptr<T>&)> callback) {
        if (!callback) {
            return nullptr;
        }
        return [callback](const std::shared_ptr<Object>& o) {
            callback(std::dynamic_pointer_cast<T>(o));
        };
    }

    static std::shared_ptr<OperationBase> LoadAsset(const std::string& key, std::string_view type,
                                                    std::type_index resultType, Caster cast);
    static std::shared_ptr<OperationBase> LoadAsset(const ResourceLocationPtr& location,
                                                    std::string_view type, std::type_index resultType,
                                                    Caster cast);
    static std::shared_ptr<OperationBase>
    LoadAssets(const std::vector<std::string>& keys, std::string_view type, std::type_index resultType,
               std::function<void(const std::shared_ptr<Object>&)> callback, ListCaster cast, MergeMode mode);
};

// What scripts reach of the store: the merge mode, the status and the handles of loads.
ORBINA_TYPE(MergeMode, "Vireo.AddressableAssets.MergeMode", "Vireo.AddressableAssets") {
    t.Value("None", MergeMode::None);
    t.Value("UseFirst", MergeMode::UseFirst);
    ORBINA_ENUM_VALUE(Union);
    ORBINA_ENUM_VALUE(Intersection);
}
ORBINA_TYPE(AsyncOperationStatus, "Vireo.ResourceManagement.AsyncOperations.AsyncOperationStatus",
            "Vireo.AddressableAssets") {
    ORBINA_ENUM_VALUE(None);
    ORBINA_ENUM_VALUE(Succeeded);
    ORBINA_ENUM_VALUE(Failed);
}
ORBINA_TYPE(AsyncOperationHandle<>, "Vireo.ResourceManagement.AsyncOperations.AsyncOperationHandle",
            "Vireo.AddressableAssets") {
    ORBINA_METHOD(IsValid);
    ORBINA_GETTER(Status);
    ORBINA_GETTER(IsDone);
    ORBINA_GETTER(PercentComplete);
    ORBINA_GETTER(DebugName);
    t.Property<&AsyncOperationHandle<>::Result>("Result");
    t.Method<&AsyncOperationHandle<>::WaitForCompletion>("WaitForCompletion");
}
ORBINA_TYPE(SceneInstance, "Vireo.ResourceManagement.ResourceProviders.SceneInstance",
            "Vireo.AddressableAssets") {
    ORBINA_GETTER(Scene);
}
using SceneLoadHandle = AsyncOperationHandle<SceneInstance>;
ORBINA_TYPE(SceneLoadHandle,
            "Vireo.ResourceManagement.AsyncOperations.AsyncOperationHandle`1[Vireo.ResourceManagement."
            "ResourceProviders.SceneInstance]",
            "Vireo.AddressableAssets") {
    t.Base<AsyncOperationHandle<>>();
    t.Property<&SceneLoadHandle::Result>("Result");
    t.Method<&SceneLoadHandle::WaitForCompletion>("WaitForCompletion");
}

} // namespace Engine::AddressableAssets
