#pragma once
// One batch of Lua script loads (text assets by full script address) for the loader manager,
// which merges the finished batch into its script cache. Not pooled: a new loader per batch.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/resources/ResourceAsyncOperation.h"
#include "platform/engine/TextAsset.h"
#include "platform/engine/addressables/AsyncOperationHandle.h"
#include "platform/engine/addressables/ResourceManager.h"

namespace Orbina::Modules::Addressable::AsyncLoader {

class LuaAsyncLoader : public BaseAssetAsyncLoader {
public:
    // Always a new loader with empty maps.
    static std::shared_ptr<LuaAsyncLoader> Get();

    // Starts one text-asset load per path, with every carriage return taken out of the path (lines
    // of an asset map written with CRLF ends); a path listed twice is loaded once and a path that
    // is empty then is skipped.
    void Init(const std::vector<std::string>& luaPaths);

    // Moves the loads that have ended from `handles` to `luaAssets` (a failed one maps to null);
    // the batch is done at the first update that finds no load running.
    void Update() override;
    bool IsDone() const override { return isOver; }
    // The share of the loads that have ended (1 once done, 0 for an empty batch before that).
    float Progress() const override;
    // Empties `luaAssets`; refused (and logged) while loads run.
    void Dispose() override;
    // The store loads of the scripts in `luaAssets` (each script with its load's operation), in
    // the order they ended; the cache keeps them to release its scripts by them. Taken once.
    std::vector<Engine::AddressableAssets::LoadedAsset> TakeLoads() { return std::exchange(loads_, {}); }

    bool isOver = false;
    // Loads still running, by cleaned path.
    std::map<std::string, Engine::AddressableAssets::AsyncOperationHandle<Engine::TextAsset>> handles;
    // Loads that have ended, by cleaned path; null for a failed load.
    std::map<std::string, std::shared_ptr<Engine::TextAsset>> luaAssets;

private:
    LuaAsyncLoader() = default;

    std::vector<Engine::AddressableAssets::LoadedAsset> loads_;
};

ORBINA_TYPE(LuaAsyncLoader, "Orbina.Modules.Addressable.AsyncLoader.LuaAsyncLoader",
            "orbina_framework_resources") {
    t.Base<BaseAssetAsyncLoader>();
    ORBINA_FIELD(isOver);
    ORBINA_FIELD(luaAssets);
    ORBINA_METHOD(Init);
}

} // namespace Orbina::Modules::Addressable::AsyncLoader
