#pragma once
// Reads scripts from files: the full name is the file path.

#include <span>

#include "framework/lua/loaders/PathLoaderBase.h"

namespace Orbina::Framework::Lunexs::Loaders {

class FileLoader : public PathLoaderBase {
public:
    explicit FileLoader(std::string prefix) : PathLoaderBase(std::move(prefix), ".lua.txt") {}
    FileLoader(std::string prefix, std::string suffix)
        : PathLoaderBase(std::move(prefix), std::move(suffix)) {}

    // The file's bytes less a leading UTF-8 byte-order mark, with the full name written back; a
    // missing file answers nothing (with the warning "can't found  " + name for framework and game
    // modules).
    std::optional<Bytes> Load(std::string& path) override;

    // More than two bytes, the first three 239, 187, 191.
    static bool HasBOMFlag(std::span<const std::uint8_t> bytes);
};

} // namespace Orbina::Framework::Lunexs::Loaders
