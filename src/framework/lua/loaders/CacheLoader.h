#pragma once
// Answers from the loader manager's Lua script cache (texts filled in before a launch).

#include "framework/lua/loaders/PathLoaderBase.h"

namespace Orbina::Framework::Lunexs::Loaders {

class CacheLoader : public PathLoaderBase {
public:
    explicit CacheLoader(std::string prefix) : PathLoaderBase(std::move(prefix), ".lua.bytes") {}
    CacheLoader(std::string prefix, std::string suffix)
        : PathLoaderBase(std::move(prefix), std::move(suffix)) {}

    // Writes the full name back to the path (also when nothing is cached for it), then answers
    // with the cached text's bytes.
    std::optional<Bytes> Load(std::string& path) override;
};

} // namespace Orbina::Framework::Lunexs::Loaders
