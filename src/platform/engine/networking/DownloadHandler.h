#pragma once
// Where a web request's response body goes. The base keeps the body in memory; subclasses may
// turn it into something else once the download is done (OnComplete).

#include <cstddef>
#include <string>

namespace Engine::Networking {

class DownloadHandler {
public:
    DownloadHandler() = default;
    DownloadHandler(const DownloadHandler&) = delete;
    DownloadHandler& operator=(const DownloadHandler&) = delete;
    virtual ~DownloadHandler() = default;

    // The bytes received so far.
    const std::string& Data() const { return data_; }
    // The same bytes as UTF-8 text (a byte-order mark dropped).
    std::string Text() const;
    // True once the request that fed this handler has ended (with or without error).
    bool IsDone() const { return done_; }

    // Called by the web request.
    void ReceiveData(const char* bytes, std::size_t length) { data_.append(bytes, length); }
    void Complete();

protected:
    virtual void OnComplete() {}

private:
    std::string data_;
    bool done_ = false;
};

// The in-memory handler.
class DownloadHandlerBuffer : public DownloadHandler {};

// An extra check of a server certificate. The request's normal validation (a trusted chain valid
// for the host) always runs and cannot be switched off; a handler is asked only about a
// certificate that passed it, so it can refuse a certificate but never accept one that failed.
class CertificateHandler {
public:
    virtual ~CertificateHandler() = default;
    // The server's leaf certificate (DER bytes); false refuses the connection. Accepts by default.
    virtual bool ValidateCertificate(const std::string& certificateData);
};

} // namespace Engine::Networking
