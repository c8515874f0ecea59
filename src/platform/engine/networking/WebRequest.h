#pragma once
// Engine web requests over libcurl: GET into a download handler, with progress, an error text
// and a time-out. Transfers follow the process's one libcurl policy (CurlEasy): http and https
// only, TLS peers and host names verified, at most 10 redirects and never from https to http.
// Requests run on the main thread without blocking: the transfers advance once a frame in the
// Player's Input phase (the requests hook themselves into the current Player when one is sent),
// or through UpdateAll.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/engine/AsyncOperation.h"
#include "platform/engine/networking/DownloadHandler.h"

namespace Engine::Networking {

class WebRequest;

// The operation SendWebRequest returns: done when the request ends.
class WebRequestAsyncOperation : public Engine::AsyncOperation {
public:
    explicit WebRequestAsyncOperation(std::weak_ptr<WebRequest> request) : request_(std::move(request)) {}
    float Progress() const override;
    std::shared_ptr<WebRequest> Request() const { return request_.lock(); }

private:
    friend class WebRequest;
    void Finish() { SetDone(); }
    std::weak_ptr<WebRequest> request_;
};

class WebRequest : public std::enable_shared_from_this<WebRequest> {
public:
    enum class Result { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };

    // A GET request with an in-memory download handler. ArgumentException for a URL that is not
    // http:// or https:// (nothing is sent).
    static std::shared_ptr<WebRequest> Get(const std::string& url);
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    const std::string& Url() const { return url_; }
    const std::string& Method() const { return method_; }

    // Settings, before SendWebRequest (InvalidOperationException after).
    // Seconds for the whole request; 0 (the default) means no limit.
    void SetTimeout(int seconds);
    int Timeout() const { return timeout_; }
    // Whether a request body waits for "100 Continue" (off by default; GET has no body).
    void SetUseHttpContinue(bool value);
    bool UseHttpContinue() const { return useHttpContinue_; }
    void SetRequestHeader(const std::string& name, const std::string& value);
    void SetDownloadHandler(std::shared_ptr<Networking::DownloadHandler> handler);
    const std::shared_ptr<Networking::DownloadHandler>& DownloadHandler() const { return downloadHandler_; }
    void SetCertificateHandler(std::shared_ptr<Networking::CertificateHandler> handler);
    const std::shared_ptr<Networking::CertificateHandler>& CertificateHandler() const {
        return certificateHandler_;
    }

    // Starts the request (once; InvalidOperationException on a second call or after Dispose).
    std::shared_ptr<WebRequestAsyncOperation> SendWebRequest();

    bool IsDone() const { return result_ != Result::InProgress; }
    Result GetResult() const { return result_; }
    // Empty while running and on success. Otherwise "The host name could not be resolved",
    // "The host could not be reached", "The secure connection could not be made", "The request timed out",
    // "The request was aborted", "Certificate rejected by the certificate handler", the HTTP status line
    // ("HTTP/1.1 404 Not Found") for a status of 400 or more, or libcurl's own text.
    const std::string& Error() const { return error_; }
    // The HTTP status (0 before a response).
    long ResponseCode() const { return responseCode_; }
    const std::map<std::string, std::string>& ResponseHeaders() const { return responseHeaders_; }
    // 0..1 from the received bytes and the announced length (without a length: 0 before the
    // first byte, 0.5 after it); 1 once done.
    float DownloadProgress() const;
    std::uint64_t DownloadedBytes() const { return downloaded_; }

    // Ends a running request with the error "The request was aborted".
    void Abort();
    // Aborts a running request and frees the transfer; the request is unusable afterwards.
    void Dispose();

    // Advances every running request without waiting (the Player's per-frame call).
    static void UpdateAll();
    // Number of running requests.
    static int RunningCount();

private:
    struct Transfer;
    explicit WebRequest(std::string url);
    void Finish(Result result, std::string error);
    void OnDone(int curlCode);
    void RequireNotSent() const;

    std::string url_;
    std::string method_ = "GET";
    int timeout_ = 0;
    bool useHttpContinue_ = false;
    std::map<std::string, std::string> requestHeaders_;
    std::shared_ptr<Networking::DownloadHandler> downloadHandler_;
    std::shared_ptr<Networking::CertificateHandler> certificateHandler_;
    std::unique_ptr<Transfer> transfer_;
    std::shared_ptr<WebRequestAsyncOperation> operation_;
    bool sent_ = false;
    bool disposed_ = false;
    Result result_ = Result::InProgress;
    std::string error_;
    long responseCode_ = 0;
    std::string statusLine_;
    std::map<std::string, std::string> responseHeaders_;
    std::uint64_t downloaded_ = 0;
    std::uint64_t expected_ = 0;
};

} // namespace Engine::Networking
