#pragma once
// An opened asset bundle: a zip archive (a file on disk, an entry of the installed package's
// archives, or bytes in memory) or a plain folder, holding assets under their asset paths. Entry
// names are checked to stay inside the bundle (no absolute names, no "..", no backslashes).
// Reads never size a buffer by what an archive claims: one asset or file above
// Runtime::ReadLimits::MaxEntryBytes() is an IOException.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Object.h"

namespace Engine::AddressableAssets {

class AssetBundle : public Object {
public:
    ~AssetBundle() override;

    // Opens the bundle at `path`: a folder, a zip file, a "file://" URL of either, or a path
    // under Application::PackageDataPath() (a zip entry of the base package or a split package).
    // IOException (FileNotFoundException when nothing is there) for what cannot be opened.
    static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path);
    // A zip archive held in memory. IOException when it is not one.
    static std::shared_ptr<AssetBundle> LoadFromMemory(std::string bytes, std::string name = "");

    // Reads a whole file found the way bundles are (a path, a "file://" URL, or a path under
    // Application::PackageDataPath() read from the package archives). FileNotFoundException when
    // it is not there.
    static std::string ReadFile(const std::string& path);

    bool Contains(const std::string& assetPath) const;
    // The asset paths in the bundle, sorted.
    std::vector<std::string> GetAllAssetNames() const;
    // The stored bytes of an asset. FileNotFoundException when the bundle lacks it,
    // ArgumentException for a name that would leave the bundle.
    std::string ReadBytes(const std::string& assetPath) const;

    // The bundle's storage (opaque).
    struct Impl;

private:
    explicit AssetBundle(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace Engine::AddressableAssets
