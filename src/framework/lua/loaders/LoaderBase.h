#pragma once
// Script loaders of the Lua machine: each gets the dotted module name, may write back the full path
// it read (which names the chunk in error messages) and answers with the script's bytes or nothing.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/lua/LuaCore.h"

namespace Orbina::Framework::Lunexs::Loaders {

using Bytes = std::vector<std::uint8_t>;

class LoaderBase {
public:
    virtual ~LoaderBase() = default;

    virtual std::optional<Bytes> Load(std::string& path) = 0;

    // The machine's custom-loader callable bound to the loader's Load (it keeps the loader alive).
    static Lua::CustomLoader ToCustomLoader(std::shared_ptr<LoaderBase> loader);
};

} // namespace Orbina::Framework::Lunexs::Loaders
