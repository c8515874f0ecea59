/*
 * Finds Lua scripts as plain files by trying one candidate path per module. Both loaders take the
 * full name from PathLoaderBase, swap the prefix in it for a module's folder and return the first
 * existing candidate as bytes without a byte-order mark; when no module has it they return
 * nothing. LuaHotFixFileLoader also demands that the candidate is in the file list its constructor
 * gathered. SubAppLuaLoaders::Fill gives the Lua host the functions that build them.
 */
#include "subapps/loaders/SubAppFileLoader.h"

#include <algorithm>
#include <filesystem>

#include "foundation/app/info/AppConfig.h"
#include "framework/lua/LunexHooks.h"
#include "platform/runtime/Text.h"
#include "subapps/core/BuildInModule.h"
#include "subapps/core/SubAppId.h"
#include "subapps/core/SubAppInfo.h"
#include "subapps/core/SubAppManageUtil.h"
#include "subapps/core/SubAppSystem.h"

namespace Orbina::Modules::SubAppSys {

namespace fs = std::filesystem;
using App::SubAppManageUtil;

namespace {

std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to) {
    // An empty search text would match at each position without moving on, so the loop would not
    // end.
    if (from.empty())
        return text;
    std::string out;
    std::size_t start = 0;
    // The search resumes behind each match in the source text, so inserted text is not searched
    // again even when it contains the search text.
    for (std::size_t at; (at = text.find(from, start)) != std::string::npos; start = at + from.size()) {
        out.append(text, start, at - start);
        out += to;
    }
    out.append(text, start, std::string::npos);
    return out;
}

std::string Combine(const std::string& a, const std::string& b) {
    if (a.empty())
        return b;
    return a.back() == '/' ? a + b : a + "/" + b;
}

// Copies the text as bytes and drops a leading UTF-8 byte-order mark, so the script starts with
// its first real character.
Bytes TextBytes(const std::string& text) {
    Bytes bytes(text.begin(), text.end());
    if (SubAppFileLoader::HasBOMFlag(bytes))
        bytes.erase(bytes.begin(), bytes.begin() + 3);
    return bytes;
}

} // namespace

SubAppFileLoader::SubAppFileLoader(std::string prefix, std::string suffix)
    : PathLoaderBase(std::move(prefix), std::move(suffix)), modules_{SubAppManageUtil::FRAMEWORK_NAEM,
                                                                     SubAppManageUtil::COMMON_NAEM,
                                                                     SubAppInfo::CurrentModuleKey} {}

std::optional<Bytes> SubAppFileLoader::Load(std::string& path) {
    const std::string fullName = GetFullname(path);
    for (const std::string& module : modules_) {
        bool isStreamingAssets = false;
        std::string root;
        if (auto builtIn = App::BuildInModulesCtrl::GetBuildInModule(module)) {
            isStreamingAssets = builtIn->UseStreamingAssetsPath();
            root = builtIn->ResourceRoot();
        }
        // A module that is not built in, or whose root is empty, needs the manager; while there is
        // no manager, it is passed over.
        if (root.empty()) {
            auto manager = Orbina::SubAppSys::SubAppSystem::Manager();
            if (!manager)
                continue;
            root = manager->GetSubAppResourceRoot(SubAppInfo::CurrentModuleKey);
            if (root.empty())
                continue;
        }
        // The slash is added because the prefix, with whatever separator it ends in, is replaced
        // as a whole. With an empty prefix the full name stays as it is.
        const std::string candidate = ReplaceAll(fullName, prefix_, root + "/");
        if (SubAppManageUtil::FileExists(candidate, isStreamingAssets))
            return TextBytes(SubAppManageUtil::ReadAllText(candidate, isStreamingAssets));
    }
    return std::nullopt;
}

bool SubAppFileLoader::HasBOMFlag(const Bytes& data) {
    // More than two bytes are required before the three are read, so short or empty data gives
    // false.
    return data.size() > 2 && data[0] == 239 && data[1] == 187 && data[2] == 191;
}

Bytes SubAppFileLoader::GetBytes(std::string_view str) {
    const std::u16string units = Runtime::Text::ToUtf16(str);
    Bytes out;
    out.reserve(units.size() * 2);
    // The low byte goes first: "A中" is U+0041 and U+4E2D and becomes 41 00 2D 4E. A character
    // outside the basic plane is two units and so four bytes.
    for (char16_t u : units) {
        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return out;
}

// The module list stays empty, so the loop in Load has nothing to try.
LuaHotFixFileLoader::LuaHotFixFileLoader(std::string prefix, std::string suffix)
    : PathLoaderBase(std::move(prefix), std::move(suffix)) {}

LuaHotFixFileLoader::LuaHotFixFileLoader(std::string prefix, std::string suffix, std::string hotFixPath)
    : PathLoaderBase(std::move(prefix), std::move(suffix)), hotFixPath_(std::move(hotFixPath)) {
    std::error_code ec;
    if (!hotFixPath_.empty() && fs::is_directory(hotFixPath_, ec)) {
        // With the error-code forms, a folder that cannot be opened or read ends the walk and
        // keeps the files found so far.
        for (auto it = fs::recursive_directory_iterator(hotFixPath_, ec); !ec && it != fs::end(it);
             it.increment(ec)) {
            if (it->is_regular_file() && it->path().extension() == ".lua") {
                // Entries are spelled as Load builds its candidates, hot-fix folder plus a path
                // with forward slashes, because the two are compared as text. Below "/hf" a file
                // gives "/hf/Common/ui/a.lua".
                const std::string relative = fs::relative(it->path(), hotFixPath_).generic_string();
                hotFixFileCaches_.push_back(Combine(hotFixPath_, relative));
            }
        }
    }
    std::string current = SubAppInfo::CurrentModuleKey;
    if (current == "__dev__")
        current = App::AppConfig::App()->GetString("moduleName").value_or("");
    modules_ = {current, SubAppManageUtil::COMMON_NAEM, SubAppManageUtil::FRAMEWORK_NAEM};
}

std::optional<Bytes> LuaHotFixFileLoader::Load(std::string& path) {
    const std::string fullName = GetFullname(path);
    for (const std::string& module : modules_) {
        // The id becomes a folder name below the hot-fix folder.
        if (!Orbina::SubAppSys::SubAppId::IsSafe(module))
            continue;
        const std::string candidate = ReplaceAll(fullName, prefix_, Combine(hotFixPath_, module) + "/");
        // A file added after construction is not in the list and is not served; one deleted since
        // then is caught by FileExists below.
        if (std::find(hotFixFileCaches_.begin(), hotFixFileCaches_.end(), candidate) ==
            hotFixFileCaches_.end())
            continue;
        if (SubAppManageUtil::FileExists(candidate, false))
            return TextBytes(SubAppManageUtil::ReadAllText(candidate, false));
    }
    return std::nullopt;
}

void SubAppLuaLoaders::Fill(Framework::Lunexs::LunexHooks& hooks) {
    // The key is read when the hook is called, so a later change of module is seen.
    hooks.CurrentModuleKey = [] {
        return SubAppInfo::CurrentModuleKey;
    };
    // Each call builds a new loader and so walks the hot-fix folder again.
    hooks.MakeHotFixFileLoader = [](const std::string& prefix, const std::string& suffix,
                                    const std::string& folder) {
        return std::make_shared<LuaHotFixFileLoader>(prefix, suffix, folder);
    };
    hooks.MakeSubAppFileLoader = [](const std::string& prefix, const std::string& suffix) {
        return std::make_shared<SubAppFileLoader>(prefix, suffix);
    };
}

} // namespace Orbina::Modules::SubAppSys
