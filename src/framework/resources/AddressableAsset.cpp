/*
 * Pairs a store handle with its table key; a release hands a still valid handle back to the store,
 * then marks the entry released and empties its key.
 */
#include "framework/resources/AddressableAsset.h"

#include "platform/engine/addressables/Addressables.h"

namespace Orbina::Modules::Addressable {

AddressableAsset::AddressableAsset(Engine::AddressableAssets::AsyncOperationHandle<> handle, std::string name,
                                   std::exception_ptr)
    : abName_(std::move(name)), handle_(std::move(handle)) {}

void AddressableAsset::Release() {
    if (!handle_.IsValid()) {
        return;
    }
    Engine::AddressableAssets::Addressables::Release(handle_);
    isReleased_ = true;
    abName_.clear();
}

} // namespace Orbina::Modules::Addressable
