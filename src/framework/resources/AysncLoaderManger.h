#pragma once
// The per-frame driver of asynchronous loads and the owner of the Lua script cache.
//
// Once Initialize has run, every update event of the scheduler runs Update, which advances, in
// this order: the single addressable loads, the web requests (at most five in flight before a
// frame's queued requests are started; the limit is tested once, then the whole queue starts),
// and the Lua script batches (at most one finished batch is merged into the cache per frame).
//
// The script cache maps a full script address ("Assets/GameEngine/Framework/LuaScripts/Init.lua.bytes")
// to its text asset; the first entry for an address wins and a failed load leaves a null entry.
// The text assets in the cache and the assets of the loaded-asset list stay loaded in the store
// until this manager releases them. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "foundation/singletons/Singleton.h"
#include "framework/resources/AddressablesAsyncLoader.h"
#include "framework/resources/LuaAsyncLoader.h"
#include "framework/resources/ResourceAsyncOperation.h"
#include "framework/resources/ResourceWebRequester.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/TextAsset.h"

namespace Orbina::Modules::Addressable::AsyncLoader {

class AysncLoaderManger : public Framework::Base::Singleton::Singleton<AysncLoaderManger>,
                          public std::enable_shared_from_this<AysncLoaderManger> {
public:
    // The number of web requests in flight at which no queued request is started.
    static constexpr std::int32_t MAX_ASSETBUNDLE_CREATE_NUM = 5;

    AysncLoaderManger() = default;

    bool Init() override;
    // A routine of one step that subscribes Update to the scheduler's update event (each run
    // subscribes once more).
    Engine::Coroutine Initialize();
    // Removes one subscription of Update.
    void Dispose() override;
    // The per-frame step.
    void Update();

    // True while single addressable loads are in flight.
    bool IsProsessRunning() const { return !processingAddressablesAsyncLoader_.empty(); }

    // Starts one addressable load (a sprite, 2D texture or text asset for exactly those types, a
    // game object for any other); the caller disposes the loader once it has ended.
    std::shared_ptr<BaseAssetAsyncLoader> LoadAssetAsync(const std::string& addressPath,
                                                         std::type_index assetType);
    // One load per address, in address order.
    std::vector<std::shared_ptr<BaseAssetAsyncLoader>>
    LoadAssetsAsync(const std::vector<std::string>& addressPath, std::type_index assetType);
    // Queues a GET of the url into memory; it starts in a later frame.
    std::shared_ptr<ResourceWebRequester> DownloadWebResourceAsync(const std::string& url);
    // Starts one batch of script loads; the cache takes its scripts when it is merged.
    std::shared_ptr<LuaAsyncLoader> LoadLuaAsync(const std::vector<std::string>& luaPaths);

    // The cached script, or null (also for a path without "Assets" and for a failed load's entry).
    std::shared_ptr<Engine::TextAsset> GetLuaCache(const std::string& luapath) const;
    // Adds the script; false (and the offered asset released in the store) when the address is
    // cached already, also with a null entry.
    bool AddLuaCache(const std::string& luapath, const std::shared_ptr<Engine::TextAsset>& textAsset);
    // Whether the cache has the key (also with a null entry).
    bool IsAssetLoaded(const std::string& assetName) const;
    // Releases every cached script and starts an empty cache; refused (and logged) while batches load.
    void ReleaseLuas();
    // Drops the entries whose keys begin with preName, when preName is one of ignoreClearModules;
    // nothing is released.
    void ClearCahingPre(const std::string& preName);
    // Drops the entries whose keys do not end with ".lua.bytes"; nothing is released.
    void ClearAssetsCacheExcludeLua();
    void AddIgnoreModules(const std::string& igonoreModules);
    void SetIgnoreModules(std::vector<std::string> igonoreModules);
    // Module names for ClearCahingPre (class state, empty at first).
    static std::vector<std::string>& ignoreClearModules();
    static void SetignoreClearModules(std::vector<std::string> modules);

    // Removes the first occurrence of the object from the loaded-asset list and releases it.
    void ReleaseAsset(const std::shared_ptr<Engine::Object>& go);
    // Releases every object of the loaded-asset list, in order, and empties it.
    void ClearAssetsCache();
    // Waits (polled once a frame) until no addressable load is in flight, then ClearAssetsCache.
    Engine::Coroutine Cleanup();

    // Read access to the manager's state.
    const std::vector<std::shared_ptr<AddressablesAsyncLoader>>& processingAddressablesAsyncLoader() const {
        return processingAddressablesAsyncLoader_;
    }
    std::size_t webRequesterQueueCount() const { return webRequesterQueue_.size(); }
    const std::vector<std::shared_ptr<ResourceWebRequester>>& prosessingWebRequester() const {
        return prosessingWebRequester_;
    }
    const std::vector<std::shared_ptr<Engine::Object>>& assetsCaching() const { return assetsCaching_; }
    const std::map<std::string, std::shared_ptr<Engine::TextAsset>>& luaCaching() const {
        return luaCaching_;
    }
    const std::vector<std::shared_ptr<LuaAsyncLoader>>& luaAsyncLoaders() const { return luaAsyncLoaders_; }

private:
    void UpdateAddressables();
    void UpdateWebRequests();
    void UpdateLuaBatches();
    void Merge(LuaAsyncLoader& batch);
    // Forgets the kept loads of entries taken out of the cache without a release.
    void ForgetLoadsOf(const std::vector<const Engine::Object*>& assets);

    std::vector<std::shared_ptr<AddressablesAsyncLoader>> processingAddressablesAsyncLoader_;
    std::vector<std::shared_ptr<ResourceWebRequester>> webRequesterQueue_;
    std::vector<std::shared_ptr<ResourceWebRequester>> prosessingWebRequester_;
    std::vector<std::shared_ptr<Engine::Object>> assetsCaching_;
    std::map<std::string, std::shared_ptr<Engine::TextAsset>> luaCaching_;
    // One record per script in the cache (entries without a script have none), with the store
    // load that yielded it when the cache knows it: ReleaseLuas releases by these, in one array,
    // instead of walking the cache and looking each script's load up.
    std::vector<Engine::AddressableAssets::LoadedAsset> luaLoads_;
    std::vector<std::shared_ptr<LuaAsyncLoader>> luaAsyncLoaders_;
};

// Every public operation is open to scripts.
ORBINA_TYPE(AysncLoaderManger, "Orbina.Modules.Addressable.AsyncLoader.AysncLoaderManger",
            "orbina_framework_resources") {
    t.Property<&AysncLoaderManger::Instance>("Instance");
    t.Field<&AysncLoaderManger::MAX_ASSETBUNDLE_CREATE_NUM>("MAX_ASSETBUNDLE_CREATE_NUM");
    ORBINA_METHOD(Init);
    ORBINA_METHOD(Initialize);
    ORBINA_METHOD(Dispose);
    ORBINA_METHOD(Update);
    ORBINA_GETTER(IsProsessRunning);
    ORBINA_METHOD(LoadAssetAsync);
    ORBINA_METHOD(LoadAssetsAsync);
    ORBINA_METHOD(DownloadWebResourceAsync);
    ORBINA_METHOD(LoadLuaAsync);
    ORBINA_METHOD(GetLuaCache);
    ORBINA_METHOD(AddLuaCache);
    ORBINA_METHOD(IsAssetLoaded);
    ORBINA_METHOD(ReleaseLuas);
    ORBINA_METHOD(ClearCahingPre);
    ORBINA_METHOD(ClearAssetsCacheExcludeLua);
    ORBINA_METHOD(AddIgnoreModules);
    ORBINA_METHOD(SetIgnoreModules);
    // The module names for ClearCahingPre, read and replaced as a whole.
    t.Property<&AysncLoaderManger::ignoreClearModules, &AysncLoaderManger::SetignoreClearModules>(
        "ignoreClearModules");
    ORBINA_METHOD(ReleaseAsset);
    ORBINA_METHOD(ClearAssetsCache);
    ORBINA_METHOD(Cleanup);
}

} // namespace Orbina::Modules::Addressable::AsyncLoader
