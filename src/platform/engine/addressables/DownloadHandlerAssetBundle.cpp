/*
 * Opens the received bytes as a bundle when the download completes, keeping a standard exception's
 * text for ErrorText() rather than letting it leave OnComplete.
 */
#include "platform/engine/addressables/DownloadHandlerAssetBundle.h"

#include "platform/runtime/Exceptions.h"

namespace Engine::AddressableAssets {

std::shared_ptr<AssetBundle> DownloadHandlerAssetBundle::AssetBundle() const {
    return bundle_;
}

void DownloadHandlerAssetBundle::OnComplete() {
    try {
        bundle_ = AddressableAssets::AssetBundle::LoadFromMemory(Data());
    } catch (const std::exception& e) {
        error_ = Runtime::ExceptionText(e);
    }
}

} // namespace Engine::AddressableAssets
