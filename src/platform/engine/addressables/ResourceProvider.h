#pragma once
// Resource providers: the loaders the store hands a location to. A catalog names its providers by
// id and kind; providers are made only from a fixed set of kinds, never by looking a type up by
// name:
//   "AssetBundleProvider"   opens a bundle (a zip file or a folder) from its transformed path
//   "BundledAssetProvider"  reads one asset out of the bundle its location depends on
//   "SceneProvider"         reads a scene description out of its bundle and loads the scene
// An unknown kind is a NotSupportedException.

#include <memory>
#include <string>
#include <vector>

namespace Engine::AddressableAssets {

// A provider as a catalog lists it: its id, its kind and optional data (kept as text).
struct ObjectInitializationData {
    std::string Id;
    std::string ObjectType;
    std::string Data;

    // Throws Runtime::NotSupportedException for a kind outside the fixed set.
    std::shared_ptr<class IResourceProvider> CreateInstance() const;
};

class IResourceProvider {
public:
    virtual ~IResourceProvider() = default;
    // The id locations name in their ProviderId.
    virtual const std::string& ProviderId() const = 0;
    // One of the fixed kinds above.
    virtual const std::string& Kind() const = 0;
};

// The fixed kinds, in the order above.
const std::vector<std::string>& ProviderKinds();

} // namespace Engine::AddressableAssets
