/*
 * Looks a script up by its full name, the key AddressableLoader stores under, and copies the text
 * out, so callers own their bytes; a miss returns nothing.
 */
#include "framework/lua/loaders/CacheLoader.h"

#include "framework/resources/AysncLoaderManger.h"

namespace Orbina::Framework::Lunexs::Loaders {

std::optional<Bytes> CacheLoader::Load(std::string& path) {
    path = GetFullname(path);
    using Orbina::Modules::Addressable::AsyncLoader::AysncLoaderManger;
    auto asset = AysncLoaderManger::Instance()->GetLuaCache(path);
    if (!asset)
        return std::nullopt;
    const std::string& data = asset->Bytes();
    return Bytes(data.begin(), data.end());
}

} // namespace Orbina::Framework::Lunexs::Loaders
