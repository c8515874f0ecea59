#pragma once
// The synchronous fallback: loads the script's text asset from the addressable-content store,
// blocking the frame until the load ends, and offers what it loaded to the script cache.

#include "framework/lua/loaders/PathLoaderBase.h"

namespace Orbina::Framework::Lunexs::Loaders {

class AddressableLoader : public PathLoaderBase {
public:
    explicit AddressableLoader(std::string prefix) : PathLoaderBase(std::move(prefix), ".lua.bytes") {}
    AddressableLoader(std::string prefix, std::string suffix)
        : PathLoaderBase(std::move(prefix), std::move(suffix)) {}

    // Only module names that begin with "MainGame" or "GameEngine" are looked up (the path of
    // others stays as it is); a failed load answers nothing.
    std::optional<Bytes> Load(std::string& path) override;
};

} // namespace Orbina::Framework::Lunexs::Loaders
