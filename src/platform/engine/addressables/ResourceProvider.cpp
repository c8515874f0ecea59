/*
 * Makes providers from catalog data: CreateInstance compares ObjectType with the fixed kinds and,
 * on an exact match, builds a Provider that carries just an id and a kind.
 */
#include "platform/engine/addressables/ResourceProvider.h"

#include "platform/runtime/Exceptions.h"

namespace Engine::AddressableAssets {

namespace {

class Provider final : public IResourceProvider {
public:
    Provider(std::string id, std::string kind) : id_(std::move(id)), kind_(std::move(kind)) {}
    const std::string& ProviderId() const override { return id_; }
    const std::string& Kind() const override { return kind_; }

private:
    std::string id_;
    std::string kind_;
};

} // namespace

// Built on the first call and kept until exit, so callers may hold the reference.
const std::vector<std::string>& ProviderKinds() {
    static const std::vector<std::string> kinds{"AssetBundleProvider", "BundledAssetProvider",
                                                "SceneProvider"};
    return kinds;
}

std::shared_ptr<IResourceProvider> ObjectInitializationData::CreateInstance() const {
    for (const auto& kind : ProviderKinds()) {
        if (kind == ObjectType) {
            // Without an id of its own, the provider goes by its kind.
            return std::make_shared<Provider>(Id.empty() ? kind : Id, kind);
        }
    }
    // The message spells the kinds out by hand, so it has to change along with the list in
    // ProviderKinds.
    throw Runtime::NotSupportedException("Unknown resource provider kind \"" + ObjectType +
                                         "\" (provider \"" + Id +
                                         "\"); known kinds are AssetBundleProvider, BundledAssetProvider and "
                                         "SceneProvider");
}

} // namespace Engine::AddressableAssets
