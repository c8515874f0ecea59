/*
 * Decides whether a file location may be opened and returns the exact path to open. A location is
 * either an entry in the installed package's archive or a plain file; both are resolved to a
 * canonical path first and then compared with the permitted roots. Whatever cannot be resolved
 * counts as outside and is refused with an exception.
 */
#include "platform/engine/addressables/ContentLocations.h"

#include <filesystem>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/PathComponent.h"

namespace Engine::AddressableAssets::Detail {

namespace fs = std::filesystem;

namespace {

// Absolute, without "." and "..", every existing link followed; empty when it cannot be made.
fs::path Resolve(const std::string& path) {
    // System calls end a path at a NUL character, so the path compared and the path opened could
    // differ.
    if (path.empty() || path.find('\0') != std::string::npos) {
        return {};
    }
    std::error_code ec;
    // weakly_canonical can leave a path relative when no part of it exists, so it is made absolute
    // beforehand.
    fs::path absolute = fs::absolute(path, ec);
    if (ec) {
        return {};
    }
    fs::path resolved = fs::weakly_canonical(absolute, ec);
    if (ec) {
        return {};
    }
    // weakly_canonical keeps a trailing separator as an empty last element.
    return resolved.has_filename() ? resolved : resolved.parent_path();
}

// Compares whole path elements, not characters: "/data/app2/x" is not within "/data/app". A path
// equal to the root counts as within.
bool Within(const fs::path& path, const fs::path& root) {
    if (path.empty() || root.empty()) {
        return false;
    }
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (p == path.end() || *p != *r) {
            return false;
        }
    }
    return true;
}

[[noreturn]] void Refuse(const std::string& location, std::string_view what) {
    throw Runtime::UnauthorizedAccessException(
        "The " + std::string(what) + " location \"" + location +
        "\" lies outside the installed package, the persistent data folder and the cache folder; the "
        "content store reads nothing else");
}

} // namespace

std::string StripFileUrl(const std::string& path) {
    if (path.rfind("file://", 0) == 0) {
        return path.substr(7);
    }
    if (path.rfind("file:", 0) == 0) {
        return path.substr(5);
    }
    return path;
}

std::optional<PackageLocation> SplitPackageLocation(const std::string& path) {
    if (path.rfind("jar:", 0) != 0) {
        return std::nullopt;
    }
    auto bang = path.find("!/");
    if (bang == std::string::npos) {
        return std::nullopt;
    }
    return PackageLocation{StripFileUrl(path.substr(4, bang - 4)), path.substr(bang + 2)};
}

std::string ConfineToContentRoots(const std::string& location, std::string_view what) {
    const std::string package = Application::PackageDataPath();
    if (location.rfind("jar:", 0) == 0) {
        // Only entries below the package data path of the installed package itself.
        auto asked = SplitPackageLocation(location);
        auto installed = SplitPackageLocation(package);
        if (!asked || !installed || !Runtime::IsPlainRelativePath(asked->entry)) {
            Refuse(location, what);
        }
        // Trailing slashes go so that exactly one can be added back: "assets/" admits "assets/x"
        // but not "assets2/x". An empty prefix admits the whole archive.
        std::string prefix = installed->entry;
        while (!prefix.empty() && prefix.back() == '/') {
            prefix.pop_back();
        }
        const fs::path archive = Resolve(asked->archive);
        const bool inPrefix = prefix.empty() || asked->entry.rfind(prefix + "/", 0) == 0;
        // The empty test matters because two archives that both fail to resolve would compare
        // equal.
        if (archive.empty() || archive != Resolve(installed->archive) || !inPrefix) {
            Refuse(location, what);
        }
        // Rebuilt from the resolved archive path, so the caller opens what was compared.
        return "jar:file://" + archive.string() + "!/" + asked->entry;
    }
    // Empty if resolving fails; Within then rejects it for each root.
    const fs::path path = Resolve(StripFileUrl(location));
    std::vector<std::string> roots{Application::PersistentDataPath(), Application::TemporaryCachePath()};
    if (!SplitPackageLocation(package)) {
        roots.push_back(package); // a package unpacked into a folder (desktop runs)
    }
    for (const auto& root : roots) {
        if (!root.empty() && Within(path, Resolve(root))) {
            return path.string();
        }
    }
    Refuse(location, what);
}

} // namespace Engine::AddressableAssets::Detail
