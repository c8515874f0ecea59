/*
 * Drives GET transfers through one shared libcurl multi handle. SendWebRequest configures a
 * transfer, adds it to the multi handle and puts the request in the running list; UpdateAll then
 * moves the transfers on, and the libcurl callbacks fill in body, headers and byte counts. A
 * finished transfer goes through OnDone, which picks the result, to Finish, which also serves
 * aborts and failed starts. The multi handle, the running list and the hooked Player are shared by
 * the requests without a lock, so use them from one thread.
 */
#include "platform/engine/networking/WebRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/engine/Debug.h"
#include "platform/engine/Player.h"
#include "platform/engine/networking/CurlEasy.h"
#include "platform/runtime/Base64.h"
#include "platform/runtime/Exceptions.h"

namespace Engine::Networking {

namespace {

struct MultiState {
    CURLM* multi = nullptr;
    // Owning references: a request stays alive while it runs, even when the caller drops it, so
    // the raw pointers given to libcurl stay valid.
    std::vector<std::shared_ptr<WebRequest>> running;
    Player* hookedPlayer = nullptr;
};

MultiState& Multi() {
    static MultiState state;
    // Made on first use; when libcurl cannot make the handle it stays null and the next call tries
    // again.
    if (!state.multi) {
        CurlEasy::GlobalInit();
        state.multi = curl_multi_init();
    }
    return state;
}

// Lives inside the hook's lambda. When the Player drops its hooks the pointer is cleared, so a
// later Player created at the same address is not mistaken for one already hooked.
struct HookToken {
    ~HookToken() { Multi().hookedPlayer = nullptr; }
};

void EnsureHooked() {
    auto* player = Player::Current();
    auto& state = Multi();
    if (!player || player == state.hookedPlayer) {
        return;
    }
    // Shared, so copies of the lambda keep one token and its destructor runs only when the last
    // copy goes.
    auto token = std::make_shared<HookToken>();
    player->AddPhaseHook(Phase::Input, [token] { WebRequest::UpdateAll(); });
    state.hookedPlayer = player;
}

// Only `s` is lowered, so `prefix` must be given in lower case.
bool StartsWithNoCase(const std::string& s, std::string_view prefix) {
    if (s.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

// Line ends are removed at the back only; spaces and tabs at both ends.
std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t')) {
        s.pop_back();
    }
    std::size_t start = 0;
    while (start < s.size() && (s[start] == ' ' || s[start] == '\t')) {
        ++start;
    }
    return s.substr(start);
}

std::string ErrorText(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "The host name could not be resolved";
    case CURLE_COULDNT_CONNECT:
        return "The host could not be reached";
    case CURLE_OPERATION_TIMEDOUT:
        return "The request timed out";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return "The secure connection could not be made";
    case CURLE_UNSUPPORTED_PROTOCOL:
        return "Unsupported protocol";
    case CURLE_TOO_MANY_REDIRECTS:
        return "Too many redirects";
    default:
        return curl_easy_strerror(code);
    }
}

} // namespace

struct WebRequest::Transfer {
    explicit Transfer(const std::string& url) : curl(url) {}
    CurlEasy curl;
    bool added = false;

    // This body runs before the `curl` member is destroyed, so the handle leaves the multi handle
    // before it is cleaned up. A transfer that was never added skips the step.
    ~Transfer() {
        if (added) {
            curl_multi_remove_handle(Multi().multi, curl.Handle());
        }
    }
};

float WebRequestAsyncOperation::Progress() const {
    auto request = request_.lock();
    // The operation may outlive its request; then only its own done flag can answer.
    if (!request) {
        return IsDone() ? 1.0f : 0.0f;
    }
    return request->DownloadProgress();
}

WebRequest::WebRequest(std::string url) : url_(std::move(url)) {}

WebRequest::~WebRequest() = default;

std::shared_ptr<WebRequest> WebRequest::Get(const std::string& url) {
    if (!CurlEasy::IsAllowedUrl(url)) {
        throw Runtime::ArgumentException("Only http and https URLs can be requested: \"" + url + "\"");
    }
    // The constructor is private, so make_shared cannot be used. The request must be owned by a
    // shared_ptr, because sending and finishing take shared and weak references to it.
    std::shared_ptr<WebRequest> request(new WebRequest(url));
    request->downloadHandler_ = std::make_shared<DownloadHandlerBuffer>();
    return request;
}

void WebRequest::RequireNotSent() const {
    if (sent_ || disposed_) {
        throw Runtime::InvalidOperationException("The web request has already been sent");
    }
}

void WebRequest::SetTimeout(int seconds) {
    RequireNotSent();
    // A negative value becomes 0, no limit: -5 is stored as 0.
    timeout_ = std::max(seconds, 0);
}

void WebRequest::SetUseHttpContinue(bool value) {
    RequireNotSent();
    useHttpContinue_ = value;
}

void WebRequest::SetRequestHeader(const std::string& name, const std::string& value) {
    RequireNotSent();
    if (!CurlEasy::IsValidHeader(name, value)) {
        throw Runtime::ArgumentException("Invalid request header \"" + name + "\"");
    }
    // Setting the same name again replaces the earlier value.
    requestHeaders_[name] = value;
}

void WebRequest::SetDownloadHandler(std::shared_ptr<Networking::DownloadHandler> handler) {
    RequireNotSent();
    downloadHandler_ = std::move(handler);
}

void WebRequest::SetCertificateHandler(std::shared_ptr<Networking::CertificateHandler> handler) {
    RequireNotSent();
    certificateHandler_ = std::move(handler);
}

namespace {

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* request = static_cast<WebRequest*>(user);
    size_t length = size * count;
    // Without a handler the body is dropped, but the full length is still returned: any other
    // count makes libcurl fail the transfer with a write error.
    if (request->DownloadHandler()) {
        request->DownloadHandler()->ReceiveData(data, length);
    }
    return length;
}

} // namespace

std::shared_ptr<WebRequestAsyncOperation> WebRequest::SendWebRequest() {
    RequireNotSent();
    sent_ = true;
    // Made before anything can fail, so a failed start still returns an operation, already done,
    // with the error on the request.
    operation_ = std::make_shared<WebRequestAsyncOperation>(weak_from_this());
    auto& multi = Multi();
    transfer_ = std::make_unique<Transfer>(url_);
    CURL* easy = transfer_->curl.Handle();
    if (!easy) {
        Finish(Result::ConnectionError, "Cannot create the request");
        return operation_;
    }
    // UpdateAll reads this pointer back to find the request that a finished handle belongs to.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, static_cast<long>(timeout_));
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    if (certificateHandler_) {
        // Must be on before the transfer starts, or OnDone finds no certificate and rejects the
        // connection.
        curl_easy_setopt(easy, CURLOPT_CERTINFO, 1L);
    }
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    // The plus sign turns the lambda into a plain function pointer, which a variadic call needs.
    // libcurl passes one header line per call, line end included.
    curl_easy_setopt(
        easy, CURLOPT_HEADERFUNCTION, +[](char* data, size_t size, size_t count, void* user) -> size_t {
            auto* self = static_cast<WebRequest*>(user);
            size_t length = size * count;
            std::string line(data, length);
            if (line.rfind("HTTP/", 0) == 0) {
                // A new response (after a redirect or "100 Continue"): start over.
                self->statusLine_ = Trim(line);
                // With a redirect, "HTTP/1.1 302 Found" and its headers are dropped when "HTTP/1.1
                // 200 OK" arrives, so only the last response remains.
                self->responseHeaders_.clear();
                self->expected_ = 0;
            } else if (auto colon = line.find(':'); colon != std::string::npos) {
                std::string name = Trim(line.substr(0, colon));
                std::string value = Trim(line.substr(colon + 1));
                std::string lower = name;
                std::transform(lower.begin(), lower.end(), lower.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                // The lower-case copy serves this comparison only; the map keeps the server's
                // spelling. "Content-Length: 1000" sets expected_ to 1000, and text without
                // leading digits gives 0, which counts as unknown.
                if (lower == "content-length") {
                    self->expected_ = std::strtoull(value.c_str(), nullptr, 10);
                }
                self->responseHeaders_[name] = value;
            }
            return length;
        });
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(
        easy, CURLOPT_XFERINFOFUNCTION,
        +[](void* user, curl_off_t, curl_off_t now, curl_off_t, curl_off_t) -> int {
            static_cast<WebRequest*>(user)->downloaded_ = static_cast<std::uint64_t>(now);
            return 0;
        });
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    // libcurl calls the progress function only when this is 0; otherwise downloaded_ would stay at
    // 0.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    for (const auto& [name, value] : requestHeaders_) {
        transfer_->curl.AddHeader(name, value);
    }
    if (!useHttpContinue_) {
        transfer_->curl.AddRawHeader("Expect:");
    }
    // A null multi handle fails here too. `added` is still false then, so the Transfer does not
    // try to remove the handle.
    if (curl_multi_add_handle(multi.multi, easy) != CURLM_OK) {
        Finish(Result::ConnectionError, "Cannot start the request");
        return operation_;
    }
    transfer_->added = true;
    multi.running.push_back(shared_from_this());
    // Without a current Player nothing is hooked, and the request advances only when UpdateAll is
    // called directly.
    EnsureHooked();
    return operation_;
}

float WebRequest::DownloadProgress() const {
    if (IsDone()) {
        return 1.0f;
    }
    if (!sent_) {
        return 0.0f;
    }
    // 250 of 1000 bytes gives 0.25. The cap keeps the value at 1 when more bytes arrive than were
    // announced.
    if (expected_ > 0) {
        return std::min(
            1.0f, static_cast<float>(static_cast<double>(downloaded_) / static_cast<double>(expected_)));
    }
    return downloaded_ > 0 ? 0.5f : 0.0f;
}

void WebRequest::Finish(Result result, std::string error) {
    // The first result stands; later calls change nothing.
    if (IsDone()) {
        return;
    }
    // Result and error are set before the handler and the operation are told, so code they run
    // sees a finished request.
    result_ = result;
    error_ = std::move(error);
    auto& running = Multi().running;
    auto self = shared_from_this(); // the running list may hold the last reference
    running.erase(std::remove(running.begin(), running.end(), self), running.end());
    // Frees the libcurl handle, so anything needed from it must be read before Finish is called.
    transfer_.reset();
    if (downloadHandler_) {
        downloadHandler_->Complete();
    }
    if (operation_) {
        operation_->Finish();
    }
}

void WebRequest::OnDone(int curlCode) {
    auto code = static_cast<CURLcode>(curlCode);
    CURL* easy = transfer_->curl.Handle();
    // Read first, so a transfer that failed after a response still reports its status.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &responseCode_);
    if (code != CURLE_OK) {
        Finish(Result::ConnectionError,
               transfer_->curl.DowngradeRefused() ? transfer_->curl.FailureText(code) : ErrorText(code));
        return;
    }
    if (certificateHandler_ && StartsWithNoCase(url_, "https://")) {
        curl_certinfo* info = nullptr;
        // Stays false unless the handler accepts, so missing certificate information counts as a
        // rejection.
        bool accepted = false;
        if (curl_easy_getinfo(easy, CURLINFO_CERTINFO, &info) == CURLE_OK && info && info->num_of_certs > 0) {
            // Entry 0 is the server's own certificate. Its fields are "name:value" strings, and
            // "Cert:" holds the PEM text. The list belongs to the easy handle and is not freed
            // here.
            for (curl_slist* field = info->certinfo[0]; field; field = field->next) {
                std::string text = field->data;
                if (text.rfind("Cert:", 0) != 0) {
                    continue;
                }
                std::string base64;
                std::size_t begin = text.find("-----BEGIN CERTIFICATE-----");
                std::size_t end = text.find("-----END CERTIFICATE-----");
                if (begin != std::string::npos && end != std::string::npos && end > begin) {
                    // 27 is the length of the BEGIN marker. With begin at 5 and end at 132, the
                    // 100 characters from 32 on are taken, and their line breaks are dropped
                    // before decoding.
                    for (char c : text.substr(begin + 27, end - begin - 27)) {
                        if (!std::isspace(static_cast<unsigned char>(c))) {
                            base64 += c;
                        }
                    }
                }
                try {
                    auto der = Runtime::FromBase64String(base64);
                    accepted = certificateHandler_->ValidateCertificate(std::string(der.begin(), der.end()));
                } catch (...) {
                    // A decoding error or an exception from the handler is logged and counts as a
                    // refusal, so it does not escape into the frame update.
                    Debug::LogException(std::current_exception());
                    accepted = false;
                }
                break;
            }
        }
        if (!accepted) {
            Finish(Result::ConnectionError, "Certificate rejected by the certificate handler");
            return;
        }
    }
    // The transfer itself worked, so the body and headers stay readable. With no status line
    // stored, a 404 gives "HTTP/1.1 404".
    if (responseCode_ >= 400) {
        Finish(Result::ProtocolError,
               statusLine_.empty() ? "HTTP/1.1 " + std::to_string(responseCode_) : statusLine_);
        return;
    }
    Finish(Result::Success, "");
}

void WebRequest::Abort() {
    // Does nothing before sending or after the end, so a finished result is never overwritten.
    if (sent_ && !IsDone()) {
        Finish(Result::ConnectionError, "The request was aborted");
    }
}

void WebRequest::Dispose() {
    Abort();
    transfer_.reset();
    // Makes RequireNotSent refuse later settings and sends, even when the request was never sent.
    disposed_ = true;
}

void WebRequest::UpdateAll() {
    auto& multi = Multi();
    if (multi.running.empty()) {
        return;
    }
    int still = 0;
    // Does the work that is possible now and returns; the callbacks set in SendWebRequest run
    // inside this call.
    curl_multi_perform(multi.multi, &still);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi.multi, &left)) {
        if (msg->msg != CURLMSG_DONE) {
            continue;
        }
        WebRequest* raw = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
        // Copied now, because the message is no longer valid once OnDone leads to the handle being
        // removed.
        CURLcode code = msg->data.result;
        auto it = std::find_if(multi.running.begin(), multi.running.end(),
                               [raw](const auto& r) { return r.get() == raw; });
        // The raw pointer is only compared until a running request matches it.
        if (it != multi.running.end()) {
            // A copy of the shared_ptr, because Finish erases the list entry and makes `it`
            // invalid while OnDone is still running.
            auto request = *it;
            request->OnDone(static_cast<int>(code));
        }
    }
}

int WebRequest::RunningCount() {
    // A request counts from a successful send until Finish, so a completed transfer is still
    // included until UpdateAll handles it.
    return static_cast<int>(Multi().running.size());
}

} // namespace Engine::Networking
