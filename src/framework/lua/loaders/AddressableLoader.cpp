/*
 * Turns an asynchronous asset load into a blocking one and copies the text out as script bytes.
 * The loaded asset is then filed under its full name, so a CacheLoader with the same prefix and
 * suffix can answer the next request.
 */
#include "framework/lua/loaders/AddressableLoader.h"

#include "framework/resources/AysncLoaderManger.h"
#include "platform/engine/TextAsset.h"
#include "platform/engine/addressables/Addressables.h"

namespace Orbina::Framework::Lunexs::Loaders {

std::optional<Bytes> AddressableLoader::Load(std::string& path) {
    // This test needs the dotted name, so it runs before GetFullname puts the prefix in front.
    if (!path.starts_with("MainGame") && !path.starts_with("GameEngine"))
        return std::nullopt;
    path = GetFullname(path);
    using namespace Engine::AddressableAssets;
    auto handle = Addressables::LoadAssetAsync<Engine::TextAsset>(path);
    std::shared_ptr<Engine::TextAsset> asset = handle.WaitForCompletion();
    if (handle.Status() != AsyncOperationStatus::Succeeded || !asset) {
        // Nobody else holds this load: let it go instead of leaving it in the store.
        if (handle.IsValid())
            Addressables::Release(handle);
        return std::nullopt;
    }
    const std::string& data = asset->Bytes();
    Bytes bytes(data.begin(), data.end());
    Orbina::Modules::Addressable::AsyncLoader::AysncLoaderManger::Instance()->AddLuaCache(path, asset);
    return bytes;
}

} // namespace Orbina::Framework::Lunexs::Loaders
