#pragma once
// A content catalog ("catalog_ab.json"): the providers it needs, the internal ids of its
// locations, and its entries (the keys of each location, its provider, type, dependencies and,
// for a bundle, its request options). The bundle tool writes it; the store reads it.
//
//   {
//     "m_LocatorId": "Main",
//     "m_ResourceProviderData": [ { "m_Id": "AssetBundleProvider", "m_ObjectType": "AssetBundleProvider",
//                                   "m_Data": "" }, ... ],
//     "m_InternalIds": [ "#Main#/main_assets.bundle", "Assets/Main/Lua/a.lua.bytes", ... ],
//     "m_Entries": [ { "m_Keys": ["Assets/Main/Lua/a.lua.bytes", "lua"], "m_InternalId": 1,
//                      "m_Provider": "BundledAssetProvider", "m_ResourceType": "TextAsset",
//                      "m_Dependencies": [0] },
//                    { "m_Keys": ["main_assets.bundle"], "m_InternalId": 0,
//                      "m_Provider": "AssetBundleProvider", "m_ResourceType": "AssetBundle",
//                      "m_Dependencies": [], "m_Data": { "m_BundleName": "main_assets", "m_Hash": "...",
//                      "m_Crc": 0, "m_BundleSize": 1234 } } ]
//   }
// Indexes refer to m_InternalIds and (for dependencies) to m_Entries. Bundle internal ids start
// with a catalog key between hash signs, which the store's internal-id transform resolves.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/addressables/ResourceLocation.h"
#include "platform/engine/addressables/ResourceProvider.h"

namespace Engine::AddressableAssets {

class ContentCatalogData {
public:
    struct Entry {
        std::vector<std::string> Keys;
        int InternalId = 0;
        std::string Provider;
        std::string ResourceType;
        std::vector<int> Dependencies;
        std::optional<AssetBundleRequestOptions> Data;
    };

    static constexpr const char* kFileName = "catalog_ab.json";

    // FormatException for text that is not JSON or lacks the lists, and for an m_BundleSize that is
    // not a whole number of bytes (negative, fractional, 2^63 or more); a missing m_LocatorId is empty.
    static std::shared_ptr<ContentCatalogData> FromJson(std::string_view json);
    std::string ToJson() const;

    // The locator of this catalog's locations, under `locatorId` (the catalog's own when empty).
    // FormatException for an entry whose indexes lie outside the lists, an entry without keys, or
    // a dependency cycle.
    std::shared_ptr<ResourceLocationMap> CreateLocator(const std::string& locatorId = "") const;

    std::string LocatorId;
    std::vector<ObjectInitializationData> ResourceProviderData;
    std::vector<std::string> InternalIds;
    std::vector<Entry> Entries;
};

} // namespace Engine::AddressableAssets
