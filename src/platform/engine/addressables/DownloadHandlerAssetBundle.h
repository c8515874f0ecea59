#pragma once
// A web request download handler that opens the received bytes as an asset bundle.

#include <memory>

#include "platform/engine/addressables/AssetBundle.h"
#include "platform/engine/networking/DownloadHandler.h"

namespace Engine::AddressableAssets {

class DownloadHandlerAssetBundle : public Networking::DownloadHandler {
public:
    // The bundle made of the received bytes once the download is done; null before and when the
    // bytes are not a bundle (ErrorText() then says why).
    std::shared_ptr<AddressableAssets::AssetBundle> AssetBundle() const;
    const std::string& ErrorText() const { return error_; }

protected:
    void OnComplete() override;

private:
    std::shared_ptr<AddressableAssets::AssetBundle> bundle_;
    std::string error_;
};

} // namespace Engine::AddressableAssets
