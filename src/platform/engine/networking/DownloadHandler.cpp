/*
 * Gives the received body as text and ends the handler once.
 */
#include "platform/engine/networking/DownloadHandler.h"

namespace Engine::Networking {

std::string DownloadHandler::Text() const {
    if (data_.size() >= 3 && static_cast<unsigned char>(data_[0]) == 0xEF &&
        static_cast<unsigned char>(data_[1]) == 0xBB && static_cast<unsigned char>(data_[2]) == 0xBF) {
        return data_.substr(3);
    }
    return data_;
}

void DownloadHandler::Complete() {
    if (done_) {
        return;
    }
    // Set before the hook, so OnComplete already sees IsDone as true and a nested Complete returns
    // at once.
    done_ = true;
    OnComplete();
}

bool CertificateHandler::ValidateCertificate(const std::string&) {
    return true;
}

} // namespace Engine::Networking
