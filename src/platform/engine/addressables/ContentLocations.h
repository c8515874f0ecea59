#pragma once
// Where the store reads bundles and catalogs from: the installed package's archives, the persistent
// data folder and the temporary cache folder, and nowhere else, whatever a catalog names or the
// internal-id transform answers. A location is normalised and its links are resolved before it is
// compared with those roots, so neither "..", a link, a "file://" URL nor a "jar:" path into
// another archive leads out of them.

#include <optional>
#include <string>
#include <string_view>

namespace Engine::AddressableAssets::Detail {

// "file:///a/b" -> "/a/b", "file:a" -> "a"; anything else as it is.
std::string StripFileUrl(const std::string& path);

// "jar:file://<archive>!/<entry>" split into the archive's file path and the entry name; nothing
// for a path of another form.
struct PackageLocation {
    std::string archive;
    std::string entry;
};
std::optional<PackageLocation> SplitPackageLocation(const std::string& path);

// The location to open for `location` (a path, a "file://" URL, or a "jar:file://" path into the
// installed package as Application::PackageDataPath() names it): absolute, normalised and with its
// links resolved. Runtime::UnauthorizedAccessException naming `what` and the location when it lies
// outside the package, the persistent data folder and the cache folder.
std::string ConfineToContentRoots(const std::string& location, std::string_view what);

} // namespace Engine::AddressableAssets::Detail
