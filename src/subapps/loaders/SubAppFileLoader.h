#pragma once
// Lua loaders that let plain script files on disk take precedence over the packaged ones:
// LuaHotFixFileLoader serves patched scripts from the host's hot-fix folder, SubAppFileLoader
// serves scripts straight from the module folders in debug runs. Both fix their module lists (the
// hot-fix loader also its file list) when they are built, once per Lua machine.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/lua/LunexHooks.h"
#include "framework/lua/loaders/PathLoaderBase.h"

namespace Orbina::Modules::SubAppSys {

using Framework::Lunexs::Loaders::Bytes;

class SubAppFileLoader : public Framework::Lunexs::Loaders::PathLoaderBase {
public:
    // Searches "Framework", "Common", then the current module.
    explicit SubAppFileLoader(std::string prefix, std::string suffix = ".lua.txt");

    // The script's UTF-8 bytes without a leading byte-order mark, or nothing. path is not changed.
    std::optional<Bytes> Load(std::string& path) override;

    static bool HasBOMFlag(const Bytes& data);
    // The text's UTF-16 little-endian bytes.
    static Bytes GetBytes(std::string_view str);

    const std::vector<std::string>& modules() const { return modules_; }

private:
    std::vector<std::string> modules_;
};

class LuaHotFixFileLoader : public Framework::Lunexs::Loaders::PathLoaderBase {
public:
    // Searches the current module (in development runs the configured "moduleName"), "Common",
    // then "Framework", among the "*.lua" files below hotFixPath when the loader is built.
    LuaHotFixFileLoader(std::string prefix, std::string suffix, std::string hotFixPath);
    // No folder: serves nothing.
    explicit LuaHotFixFileLoader(std::string prefix, std::string suffix = ".lua.txt");

    std::optional<Bytes> Load(std::string& path) override;

    static bool HasBOMFlag(const Bytes& data) { return SubAppFileLoader::HasBOMFlag(data); }
    static Bytes GetBytes(std::string_view str) { return SubAppFileLoader::GetBytes(str); }

    const std::string& hotFixPath() const { return hotFixPath_; }
    const std::vector<std::string>& hotFixFileCaches() const { return hotFixFileCaches_; }
    const std::vector<std::string>& modules() const { return modules_; }

private:
    std::string hotFixPath_;
    std::vector<std::string> hotFixFileCaches_;
    std::vector<std::string> modules_;
};

// Fills the Lua host's hooks with both loaders and the current module key; the start-up code
// installs the filled hooks.
class SubAppLuaLoaders {
public:
    SubAppLuaLoaders() = delete;
    static void Fill(Framework::Lunexs::LunexHooks& hooks);
};

} // namespace Orbina::Modules::SubAppSys
