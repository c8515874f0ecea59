#include "framework/resources/LuaAsyncLoader.h"

#include <algorithm>
#include <iterator>

#include "foundation/logging/LogManager.h"
#include "framework/resources/OrderedPlace.h"
#include "platform/engine/addressables/Addressables.h"

namespace Orbina::Modules::Addressable::AsyncLoader {

namespace {

const std::shared_ptr<Log::ILog>& log() {
    static const std::shared_ptr<Log::ILog> logger = Log::LogManager::GetLogger("LuaAsyncLoader");
    return logger;
}

using Engine::AddressableAssets::Addressables;
using Engine::AddressableAssets::AsyncOperationStatus;

} // namespace

std::shared_ptr<LuaAsyncLoader> LuaAsyncLoader::Get() {
    return std::shared_ptr<LuaAsyncLoader>(new LuaAsyncLoader());
}

void LuaAsyncLoader::Init(const std::vector<std::string>& luaPaths) {
    for (const auto& luaPath : luaPaths) {
        std::string path = luaPath;
        path.erase(std::remove(path.begin(), path.end(), '\r'), path.end());
        // A blank line of a CRLF asset map is empty once its carriage return is gone.
        if (path.empty()) {
            continue;
        }
        // One search finds both whether the path is there and where it goes.
        const auto at = handles.lower_bound(path);
        if (at != handles.end() && at->first == path) {
            continue;
        }
        auto handle = Addressables::LoadAssetAsync<Engine::TextAsset>(path);
        handles.emplace_hint(at, std::move(path), std::move(handle));
    }
    luaAssets.clear();
    loads_.clear();
    isOver = false;
}

void LuaAsyncLoader::Update() {
    if (isOver) {
        return;
    }
    if (handles.empty()) {
        isOver = true;
        return;
    }
    // The paths come in order, so each ended one usually goes right after the last one placed.
    auto next = luaAssets.begin();
    // An ended load's path moves from its handle's entry to the asset's.
    auto put = [&](std::string&& path, std::shared_ptr<Engine::TextAsset> asset) {
        auto at = PlaceOf(luaAssets, next, path);
        if (at != luaAssets.end() && at->first == path) {
            at->second = std::move(asset);
        } else {
            at = luaAssets.emplace_hint(at, std::move(path), std::move(asset));
        }
        next = std::next(at);
    };
    for (auto it = handles.begin(); it != handles.end();) {
        // A handle the store no longer knows never ends by itself: it counts as a failed load, so
        // the batch (and the launch waiting on it) still finishes.
        const bool valid = it->second.IsValid();
        if (valid && it->second.Status() == AsyncOperationStatus::None) {
            ++it;
            continue;
        }
        auto ended = handles.extract(it++);
        const auto& handle = ended.mapped();
        if (!valid || handle.Status() == AsyncOperationStatus::Failed) {
            log()->Error("err load lua file:" + ended.key());
            if (valid) {
                Addressables::Release(handle);
            }
            put(std::move(ended.key()), nullptr);
        } else {
            auto asset = handle.Result();
            loads_.push_back({asset.get(), handle.Internal()});
            put(std::move(ended.key()), std::move(asset));
        }
    }
}

float LuaAsyncLoader::Progress() const {
    if (isOver) {
        return 1.0f;
    }
    const auto total = luaAssets.size() + handles.size();
    if (total == 0) {
        return 0.0f;
    }
    return static_cast<float>(static_cast<double>(luaAssets.size()) / static_cast<double>(total));
}

void LuaAsyncLoader::Dispose() {
    if (!handles.empty()) {
        log()->ErrorFormat("正在预加载Lua..不能进行销毁.. 未加载数量 ：{0} 已加载数量：{1}", handles.size(),
                           luaAssets.size());
        return;
    }
    luaAssets.clear();
    loads_.clear();
}

} // namespace Orbina::Modules::Addressable::AsyncLoader
