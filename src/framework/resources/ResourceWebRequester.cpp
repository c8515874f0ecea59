/*
 * Runs one GET request as an operation that is polled: Init stores the inputs, Start builds and
 * sends the engine request, and repeated Update calls watch it until isOver is set. The results
 * are then read through the accessors, and Dispose ends the cycle by recycling the object. Init
 * has to come before each Start, since it clears what the last use left behind.
 */
#include "framework/resources/ResourceWebRequester.h"

#include "foundation/logging/LogManager.h"
#include "platform/engine/addressables/DownloadHandlerAssetBundle.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Modules::Addressable::AsyncLoader {

namespace {

const std::shared_ptr<Log::ILog>& log() {
    static const std::shared_ptr<Log::ILog> logger = Log::LogManager::GetLogger("ResourceWebRequester");
    return logger;
}

// Gives bytes() an object that outlives the call, as it returns a reference even when there is no
// download handler.
const std::string& EmptyBytes() {
    static const std::string empty;
    return empty;
}

} // namespace

bool MyCertificateHandler::ValidateCertificate(const std::string&) {
    return true;
}

void ResourceWebRequester::Init(const std::string& name, const std::string& url,
                                std::shared_ptr<Engine::Networking::DownloadHandler> downloadHandler,
                                bool noCache) {
    assetbundleName_ = name;
    url_ = url;
    noCache_ = noCache;
    downloadHandler_ = std::move(downloadHandler);
    cerHandler_ = std::make_shared<MyCertificateHandler>();
    www_ = nullptr;
    // Dispose leaves isOver set on a recycled object, and Start would return at once if it were
    // not cleared here.
    isOver = false;
}

void ResourceWebRequester::Start() {
    if (isOver) {
        // Disposed (or ended) before it was started: nothing to send.
        return;
    }
    try {
        www_ = Engine::Networking::WebRequest::Get(url_);
    } catch (const Runtime::Exception&) {
        www_ = nullptr;
    }
    // An exception and a null result end the same way: the requester is finished and error() gives
    // " error".
    if (!www_) {
        log()->Warn("New www failed!!!");
        isOver = true;
        return;
    }
    www_->SetUseHttpContinue(true);
    www_->SetTimeout(kTimeoutSeconds);
    www_->SetCertificateHandler(cerHandler_);
    if (downloadHandler_) {
        www_->SetDownloadHandler(downloadHandler_);
    }
    www_->SendWebRequest();
}

void ResourceWebRequester::Update() {
    if (isOver || !www_) {
        return;
    }
    // Tested before completion, so a failure ends the requester whatever the handler reports. www_
    // is kept, which lets error() still return the text.
    if (!www_->Error().empty()) {
        log()->Warn(www_->Url() + ":" + www_->Error());
        isOver = true;
        return;
    }
    // Without a download handler of its own the request's end is the only completion there is.
    isOver = downloadHandler_ ? downloadHandler_->IsDone() : www_->IsDone();
}

float ResourceWebRequester::Progress() const {
    if (isOver) {
        return 1.0f;
    }
    if (!www_) {
        return 0.0f;
    }
    return www_->DownloadProgress();
}

void ResourceWebRequester::Dispose() {
    if (www_) {
        www_->Dispose();
        www_ = nullptr;
    }
    // A requester disposed while queued or running must not keep a place in the manager's lists
    // (it would never end and would count against the limit of requests in flight).
    isOver = true;
    // Comes last: once recycled, the object may be handed out again, so its state has to be
    // settled before.
    Recycle(std::static_pointer_cast<ResourceWebRequester>(shared_from_this()));
}

const std::string& ResourceWebRequester::bytes() const {
    return downloadHandler_ ? downloadHandler_->Data() : EmptyBytes();
}

std::string ResourceWebRequester::text() const {
    return downloadHandler_ ? downloadHandler_->Text() : std::string();
}

std::string ResourceWebRequester::error() const {
    if (!www_) {
        return " error";
    }
    return www_->Error();
}

std::shared_ptr<Engine::AddressableAssets::AssetBundle> ResourceWebRequester::assetbundle() const {
    if (!www_) {
        return nullptr;
    }
    auto handler =
        std::dynamic_pointer_cast<Engine::AddressableAssets::DownloadHandlerAssetBundle>(downloadHandler_);
    // A request sent without any handler ends here too, since casting a null pointer gives null.
    if (!handler) {
        throw Runtime::InvalidCastException("The download handler of \"" + url_ +
                                            "\" is not an asset-bundle download handler");
    }
    return handler->AssetBundle();
}

} // namespace Orbina::Modules::Addressable::AsyncLoader
