#pragma once
// One asynchronous load of an addressable asset for the loader manager: a sprite, a 2D texture, a
// text asset, or a scene-object template (game object) for any other type. Pooled: Dispose puts
// it back for the next load (the asset stays readable until then).

#include <string>
#include <typeindex>

#include "framework/resources/LoaderPool.h"
#include "framework/resources/ResourceAsyncOperation.h"
#include "platform/engine/addressables/AsyncOperationHandle.h"

namespace Orbina::Modules::Addressable::AsyncLoader {

class AddressablesAsyncLoader : public BaseAssetAsyncLoader, public LoaderPool<AddressablesAsyncLoader> {
public:
    // Clears the asset and starts the store's load of the address as the chosen type.
    void Init(const std::string& addressPath, std::type_index assetType);

    void Update() override;
    bool IsDone() const override { return isOver; }
    float Progress() const override { return isOver ? 1.0f : 0.0f; }
    // Back to the pool (see LoaderPool).
    void Dispose() override;

    std::type_index AssetType() const { return assetType_; }
    const std::string& AddressPath() const { return addressPath_; }

    // The load has ended, with or without success.
    bool isOver = false;
    // The running load.
    Engine::AddressableAssets::AsyncOperationHandle<> handle;

private:
    friend class LoaderPool<AddressablesAsyncLoader>;
    AddressablesAsyncLoader() = default;

    std::type_index assetType_ = typeid(void);
    std::string addressPath_;
};

ORBINA_TYPE(AddressablesAsyncLoader, "Orbina.Modules.Addressable.AsyncLoader.AddressablesAsyncLoader",
            "orbina_framework_resources") {
    t.Base<BaseAssetAsyncLoader>();
    ORBINA_FIELD(isOver);
    ORBINA_GETTER(Sequence);
    ORBINA_GETTER(AssetType);
    ORBINA_GETTER(AddressPath);
    ORBINA_METHOD(Init);
}

} // namespace Orbina::Modules::Addressable::AsyncLoader
