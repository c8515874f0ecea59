#pragma once
// Where a resource is and how to load it (ResourceLocation), and the maps from keys (addresses and
// labels) to locations (IResourceLocator, ResourceLocationMap).
//
// Resource types are named by text, as catalogs store them: "Object", "TextAsset", "Texture2D",
// "Sprite", "AudioClip", "VideoClip", "AnimationClip", "GameObject", "Scene" and "AssetBundle".

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Engine {
class Object;
class TextAsset;
class Texture2D;
class Sprite;
class AudioClip;
class VideoClip;
class AnimationClip;
class GameObject;
} // namespace Engine

namespace Engine::AddressableAssets {

class SceneInstance;
class AssetBundle;

// The type names used in catalogs, by C++ type.
template <class T>
constexpr std::string_view AssetTypeName() {
    if constexpr (std::is_same_v<T, Object>) {
        return "Object";
    } else if constexpr (std::is_same_v<T, TextAsset>) {
        return "TextAsset";
    } else if constexpr (std::is_same_v<T, Texture2D>) {
        return "Texture2D";
    } else if constexpr (std::is_same_v<T, Sprite>) {
        return "Sprite";
    } else if constexpr (std::is_same_v<T, AudioClip>) {
        return "AudioClip";
    } else if constexpr (std::is_same_v<T, VideoClip>) {
        return "VideoClip";
    } else if constexpr (std::is_same_v<T, AnimationClip>) {
        return "AnimationClip";
    } else if constexpr (std::is_same_v<T, GameObject>) {
        return "GameObject";
    } else if constexpr (std::is_same_v<T, SceneInstance>) {
        return "Scene";
    } else if constexpr (std::is_same_v<T, AssetBundle>) {
        return "AssetBundle";
    } else {
        static_assert(sizeof(T) == 0, "not an asset type of the store");
    }
}

// Whether a location of `locationType` can be loaded as `requestedType`: the same type, anything
// but a scene or bundle as "Object", and a texture as a sprite (the whole texture).
bool CanLoadAs(std::string_view locationType, std::string_view requestedType);

// Options of a bundle location: the data that marks a location as an asset bundle.
struct AssetBundleRequestOptions {
    std::string BundleName;
    std::string Hash;
    std::uint32_t Crc = 0;
    std::int64_t BundleSize = 0;
    // Seconds; 0 = none. Recorded for remote bundles, which this store does not fetch.
    int Timeout = 0;
    int RetryCount = 0;
};

class ResourceLocation;
using ResourceLocationPtr = std::shared_ptr<const ResourceLocation>;

class ResourceLocation {
public:
    ResourceLocation(std::string internalId, std::string providerId, std::string primaryKey,
                     std::string resourceType, std::vector<ResourceLocationPtr> dependencies = {},
                     std::shared_ptr<const AssetBundleRequestOptions> data = nullptr);

    // Where the resource is, before the store's internal-id transform: a bundle's path (often
    // beginning with a catalog key such as "#Main#/"), or an asset's path inside its bundle.
    const std::string& InternalId() const { return internalId_; }
    const std::string& ProviderId() const { return providerId_; }
    // The first key of the location (its address).
    const std::string& PrimaryKey() const { return primaryKey_; }
    const std::string& ResourceType() const { return resourceType_; }
    const std::vector<ResourceLocationPtr>& Dependencies() const { return dependencies_; }
    bool HasDependencies() const { return !dependencies_.empty(); }
    // The bundle options, or null for a location that is not an asset bundle.
    const std::shared_ptr<const AssetBundleRequestOptions>& Data() const { return data_; }

private:
    std::string internalId_;
    std::string providerId_;
    std::string primaryKey_;
    std::string resourceType_;
    std::vector<ResourceLocationPtr> dependencies_;
    std::shared_ptr<const AssetBundleRequestOptions> data_;
};

class IResourceLocator {
public:
    virtual ~IResourceLocator() = default;
    virtual const std::string& LocatorId() const = 0;
    virtual std::vector<std::string> Keys() const = 0;
    // Appends the locations of `key` that can be loaded as `requestedType` (empty = any type) to
    // `out`; returns whether any were found.
    virtual bool Locate(const std::string& key, std::string_view requestedType,
                        std::vector<ResourceLocationPtr>& out) const = 0;
};

// A locator over a plain map of keys to locations (in the order they were added per key). Keys are
// found through a hash index beside the sorted map: a script catalog holds tens of thousands of
// addresses that share long prefixes, so a search of the map compares many long keys.
class ResourceLocationMap : public IResourceLocator {
public:
    explicit ResourceLocationMap(std::string locatorId) : locatorId_(std::move(locatorId)) {}
    // The index views the map's own keys.
    ResourceLocationMap(const ResourceLocationMap&) = delete;
    ResourceLocationMap& operator=(const ResourceLocationMap&) = delete;

    const std::string& LocatorId() const override { return locatorId_; }
    std::vector<std::string> Keys() const override;
    bool Locate(const std::string& key, std::string_view requestedType,
                std::vector<ResourceLocationPtr>& out) const override;

    void Add(const std::string& key, ResourceLocationPtr location);
    // Room for `keys` keys in the index (a catalog knows how many it adds).
    void Reserve(std::size_t keys) { index_.reserve(keys); }
    const std::map<std::string, std::vector<ResourceLocationPtr>>& Locations() const { return locations_; }

private:
    std::string locatorId_;
    std::map<std::string, std::vector<ResourceLocationPtr>> locations_;
    // Views of the map's keys (its nodes never move) to their locations.
    std::unordered_map<std::string_view, const std::vector<ResourceLocationPtr>*> index_;
};

} // namespace Engine::AddressableAssets
