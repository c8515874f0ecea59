#pragma once
// One entry of the addressable asset table: the store handle of a load, the key it is filed
// under, its load type and the scene it belongs to.

#include <cstdint>
#include <exception>
#include <string>

#include "platform/engine/addressables/AsyncOperationHandle.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Modules::Addressable {

// Which unload releases an asset: Follow assets go with the scene that was active at the latest
// request for them, Manual ones with an unload of manual assets, Global ones only by address or
// when everything is unloaded.
enum class LoadType : std::int32_t { Follow = 0, Manual = 1, Global = 2 };

class IAsset {
public:
    virtual ~IAsset() = default;
    virtual const std::string& abName() const = 0;
    virtual void SetAbName(std::string value) = 0;
    virtual const std::string& scenePath() const = 0;
    virtual void SetScenePath(std::string value) = 0;
    virtual bool isReleased() const = 0;
    virtual void SetIsReleased(bool value) = 0;
    virtual LoadType loadType() const = 0;
    virtual void SetLoadType(LoadType value) = 0;
    virtual void Release() = 0;
};

class AddressableAsset : public IAsset {
public:
    // The exception argument is accepted for the callers' sake and not kept.
    explicit AddressableAsset(Engine::AddressableAssets::AsyncOperationHandle<> handle, std::string name = {},
                              std::exception_ptr exception = nullptr);

    const std::string& abName() const override { return abName_; }
    void SetAbName(std::string value) override { abName_ = std::move(value); }
    const std::string& scenePath() const override { return scenePath_; }
    void SetScenePath(std::string value) override { scenePath_ = std::move(value); }
    bool isReleased() const override { return isReleased_; }
    void SetIsReleased(bool value) override { isReleased_ = value; }
    LoadType loadType() const override { return loadType_; }
    void SetLoadType(LoadType value) override { loadType_ = value; }
    // Releases a handle that is still valid (then isReleased is set and abName emptied); an
    // invalid handle is left alone, so releasing twice is harmless.
    void Release() override;

    const Engine::AddressableAssets::AsyncOperationHandle<>& handle() const { return handle_; }

private:
    std::string abName_;
    std::string scenePath_;
    bool isReleased_ = false;
    LoadType loadType_ = LoadType::Follow;
    Engine::AddressableAssets::AsyncOperationHandle<> handle_;
};

ORBINA_TYPE(LoadType, "Orbina.Modules.Addressable.LoadType", "orbina_framework_resources") {
    ORBINA_ENUM_VALUE(Follow);
    ORBINA_ENUM_VALUE(Manual);
    ORBINA_ENUM_VALUE(Global);
}

} // namespace Orbina::Modules::Addressable
