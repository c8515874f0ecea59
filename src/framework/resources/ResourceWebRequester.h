#pragma once
// One web request (GET) for the loader manager, which queues it and starts it in a later frame.
// Pooled: Dispose frees the engine request and puts the requester back for the next request.

#include <memory>
#include <string>

#include "framework/resources/LoaderPool.h"
#include "framework/resources/ResourceAsyncOperation.h"
#include "platform/engine/addressables/AssetBundle.h"
#include "platform/engine/networking/DownloadHandler.h"
#include "platform/engine/networking/WebRequest.h"

namespace Orbina::Modules::Addressable::AsyncLoader {

// Accepts a server certificate only when it passed the platform's normal validation (a trusted
// chain valid for the requested host). The engine asks a handler only about certificates that
// passed, so there is nothing left to refuse here.
class MyCertificateHandler : public Engine::Networking::CertificateHandler {
public:
    bool ValidateCertificate(const std::string& certificateData) override;
};

class ResourceWebRequester : public ResourceAsyncOperation, public LoaderPool<ResourceWebRequester> {
public:
    // Records what to fetch; the request is made by Start.
    void Init(const std::string& name, const std::string& url,
              std::shared_ptr<Engine::Networking::DownloadHandler> downloadHandler, bool noCache = false);
    // Sends the GET request (expect-continue on, a 300 s time-out, the certificate check and the
    // download handler attached). A request that cannot be made is logged and ends at once.
    void Start();

    void Update() override;
    bool IsDone() const override { return isOver; }
    // 1 when done, 0 before Start, else the request's download progress.
    float Progress() const override;
    // Frees the engine request and goes back to the pool (see LoaderPool); a request still
    // running is aborted and the requester counts as done.
    void Dispose() override;

    // The received bytes and text.
    const std::string& bytes() const;
    std::string text() const;
    // " error" when no request exists, empty when the request has no error, else its error text.
    // An empty error means success.
    std::string error() const;
    // The bundle of an asset-bundle download handler; null when no request exists.
    // InvalidCastException for another kind of handler.
    std::shared_ptr<Engine::AddressableAssets::AssetBundle> assetbundle() const;

    bool noCache() const { return noCache_; }
    const std::string& assetbundleName() const { return assetbundleName_; }
    const std::string& url() const { return url_; }
    const std::shared_ptr<Engine::Networking::WebRequest>& www() const { return www_; }
    const std::shared_ptr<Engine::Networking::DownloadHandler>& downloadHandler() const {
        return downloadHandler_;
    }

    bool isOver = false;

    // The time-out of every request, in seconds.
    static constexpr int kTimeoutSeconds = 300;

private:
    friend class LoaderPool<ResourceWebRequester>;
    ResourceWebRequester() = default;

    std::shared_ptr<Engine::Networking::WebRequest> www_;
    std::shared_ptr<Engine::Networking::DownloadHandler> downloadHandler_;
    std::shared_ptr<MyCertificateHandler> cerHandler_;
    bool noCache_ = false;
    std::string assetbundleName_;
    std::string url_;
};

ORBINA_TYPE(ResourceWebRequester, "Orbina.Modules.Addressable.AsyncLoader.ResourceWebRequester",
            "orbina_framework_resources") {
    t.Base<ResourceAsyncOperation>();
    ORBINA_FIELD(isOver);
    ORBINA_GETTER(Sequence);
    ORBINA_METHOD(Start);
    ORBINA_GETTER(bytes);
    ORBINA_GETTER(text);
    ORBINA_GETTER(error);
    ORBINA_GETTER(noCache);
    ORBINA_GETTER(assetbundleName);
    ORBINA_GETTER(url);
}

} // namespace Orbina::Modules::Addressable::AsyncLoader
