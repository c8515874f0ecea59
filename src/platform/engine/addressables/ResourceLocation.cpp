/*
 * Finds the locations of a key that suit a requested type, using two structures that must agree.
 * Add fills both: the sorted map owns the keys and lists, and the hash index points into it.
 * Locate searches the index and filters with CanLoadAs, while Keys walks the map and so answers in
 * sorted order.
 */
#include "platform/engine/addressables/ResourceLocation.h"

namespace Engine::AddressableAssets {

bool CanLoadAs(std::string_view locationType, std::string_view requestedType) {
    if (requestedType.empty() || locationType == requestedType) {
        return true;
    }
    if (requestedType == "Object") {
        return locationType != "Scene" && locationType != "AssetBundle";
    }
    // One way only: a "Sprite" location does not load as "Texture2D".
    return requestedType == "Sprite" && locationType == "Texture2D";
}

ResourceLocation::ResourceLocation(std::string internalId, std::string providerId, std::string primaryKey,
                                   std::string resourceType, std::vector<ResourceLocationPtr> dependencies,
                                   std::shared_ptr<const AssetBundleRequestOptions> data)
    : internalId_(std::move(internalId)), providerId_(std::move(providerId)),
      primaryKey_(std::move(primaryKey)), resourceType_(std::move(resourceType)),
      dependencies_(std::move(dependencies)), data_(std::move(data)) {}

std::vector<std::string> ResourceLocationMap::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(locations_.size());
    for (const auto& [key, _] : locations_) {
        keys.push_back(key);
    }
    return keys;
}

bool ResourceLocationMap::Locate(const std::string& key, std::string_view requestedType,
                                 std::vector<ResourceLocationPtr>& out) const {
    auto it = index_.find(key);
    if (it == index_.end()) {
        return false;
    }
    // A known key with no fitting location still answers false and leaves `out` as it was.
    bool found = false;
    for (const auto& location : *it->second) {
        if (CanLoadAs(location->ResourceType(), requestedType)) {
            out.push_back(location);
            found = true;
        }
    }
    return found;
}

void ResourceLocationMap::Add(const std::string& key, ResourceLocationPtr location) {
    if (!location) {
        return;
    }
    auto [it, added] = locations_.try_emplace(key);
    if (added) {
        // The view must be of the map's own key, not the parameter, which may be gone after the
        // call. Later adds grow the same list, so the stored pointer needs no update.
        index_.emplace(it->first, &it->second);
    }
    it->second.push_back(std::move(location));
}

} // namespace Engine::AddressableAssets
