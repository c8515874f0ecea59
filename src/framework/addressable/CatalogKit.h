#pragma once
// The catalog registry and the store's key transform. Bundle locations in a module's catalog name
// their file as "#<id>#/<file>"; the registry remembers, per id, the folder the catalog was read
// from and answers the store's question for the real path by putting that folder in place of the
// key. A resolved path stays inside that folder (the Framework folder for the Common-to-Framework
// fallback): a bundle id that climbs out of it is refused.
//
//   CatalogKit::Initialize();                                    // once, before the first launch
//   co_await CatalogKit::LoadCatalog(root + "/catalog_ab.json", "Main", true);

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/engine/addressables/ResourceLocation.h"
#include "platform/runtime/Task.h"

namespace Orbina::Modules::Addressable {

using Engine::AddressableAssets::ResourceLocation;
using Engine::AddressableAssets::ResourceLocationMap;

// One link of the store's internal-id transform chain; no answer means "not mine".
class ICustomIdTransormer {
public:
    virtual ~ICustomIdTransormer() = default;
    virtual std::optional<std::string> Transform(const ResourceLocation& location) = 0;
};

class CatalogKit : public ICustomIdTransormer {
public:
    // Makes the registry's transformer and adds it to the store's transform chain.
    static void Initialize();

    // Reads the catalog file itself (from the installed package with isStreamingAssets), keys
    // "#Common#/framework*", "module*" and "v2d_*" bundles under Framework, adds its providers
    // and its locator, and registers it under `subAppId`. Nothing for an empty path or an id
    // already registered (warned). A file that does not read or parse, or a bundle id that is
    // not "#<key>#/" followed by a plain relative path, fails the task and registers nothing.
    static Runtime::Task<std::shared_ptr<ResourceLocationMap>>
    LoadCatalog(std::string catalogPath, std::string subAppId, bool isStreamingAssets = false);
    // Lets the store read the catalog and registers its locator; a failed read, or a catalog with a
    // bundle id LoadCatalog would refuse (its locator leaves the store again), is warned and
    // answers nothing.
    static Runtime::Task<std::shared_ptr<ResourceLocationMap>> LoadCatalogAsync(std::string catalogPath,
                                                                                std::string subAppId);
    static bool RemoveCatalog(const std::string& subAppId);
    static bool HasCatelog(const std::string& subAppId);

    std::optional<std::string> Transform(const ResourceLocation& location) override;

    static const std::map<std::string, std::shared_ptr<ResourceLocationMap>>& catalogDic() {
        return _catalogDic;
    }
    // The folder a registered catalog was read from.
    static std::optional<std::string> LoadPath(const std::string& subAppId);
    // Ids of module catalogs kept loaded from one launch to the next.
    static inline std::set<std::string> RetainCatalogs;
    // Forgets every registered catalog (their locators leave the store) and the retained ids.
    static void Reset();

private:
    static void Register(const std::string& subAppId, const std::shared_ptr<ResourceLocationMap>& locator,
                         const std::string& catalogPath);
    static inline std::map<std::string, std::string> _loadPathDic;
    static inline std::map<std::string, std::shared_ptr<ResourceLocationMap>> _catalogDic;
    static inline std::map<std::string, std::string> _custormPathDic;
};

// Owns the store's one internal-id transform hook and asks each added transformer in turn; the
// first answer wins, else the location's own internal id.
class AddressablesIdTransformer {
public:
    AddressablesIdTransformer() = delete;
    static void AddTransformer(std::shared_ptr<ICustomIdTransormer> transformer);
    static void RemoveTransformer(const std::shared_ptr<ICustomIdTransormer>& transformer);
    static std::string Transform(const ResourceLocation& location);
    // Drops every transformer and forgets that the hook was installed (the hook stays as it is).
    static void Reset();

private:
    static inline bool _inited = false;
    static inline std::vector<std::shared_ptr<ICustomIdTransormer>> _transformers;
};

} // namespace Orbina::Modules::Addressable
