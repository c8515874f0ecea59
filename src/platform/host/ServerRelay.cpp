/*
 * Runs a queue of HTTP requests on one worker thread and reports each outcome as JSON text through
 * the callback. Enqueue adds under the mutex and wakes the worker, which takes requests in the
 * order they came and performs one at a time. Failures of the transfer, the HTTP status or the
 * JSON become envelopes too, so the callback hears of them in the same way as of an answer.
 */
#include "platform/host/ServerRelay.h"

#include <curl/curl.h>

#include "platform/engine/networking/CurlEasy.h"
#include "platform/runtime/Boxed.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Json.h"

namespace Host {

namespace {

using Runtime::Boxed;

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    // libcurl takes any other count than the one it offered as an error and aborts the transfer.
    return size * count;
}

std::string Failure(int status, const std::string& message) {
    Runtime::BoxedDictionary d;
    d.Set("status", Boxed(status));
    d.Set("message", Boxed(message));
    return Runtime::Json::WriteBoxed(Boxed::NewDictionary(std::move(d)));
}

} // namespace

// The thread starts inside the initialiser list, so worker_ has to stay the last member declared:
// Run uses the mutex, the queue and the flag at once.
ServerRelay::ServerRelay(int timeoutSeconds, Done done)
    : timeoutSeconds_(timeoutSeconds), done_(std::move(done)), worker_([this] { Run(); }) {}

ServerRelay::~ServerRelay() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    // May block until the current transfer ends or times out and its callback returns. The relay
    // must therefore not be destroyed from within that callback, where the thread would join
    // itself.
    worker_.join();
}

void ServerRelay::Enqueue(Request request) {
    // libcurl's global set-up on the caller's thread, before the worker makes the first transfer.
    Engine::Networking::CurlEasy::GlobalInit();
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(request));
    }
    wake_.notify_one();
}

void ServerRelay::Run() {
    for (;;) {
        Request request;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Tested before the queue is touched: when stopping, the queue may be empty.
            if (stopping_)
                return;
            request = std::move(queue_.front());
            queue_.pop_front();
        }
        // The lock is released by now, so Enqueue does not wait for a slow server and the callback
        // may queue another request.
        std::string envelope = Perform(request, timeoutSeconds_);
        if (done_)
            done_(request.callbackKey, envelope);
    }
}

std::string ServerRelay::Perform(const Request& request, int timeoutSeconds) {
    // Only below the configured base URL: redirects, which could leave it, are not followed.
    Engine::Networking::CurlEasy transfer(request.url, Engine::Networking::CurlPolicy{.maxRedirects = 0});
    CURL* curl = transfer.Handle();
    if (!curl)
        return Failure(999, "the HTTP client could not be started");
    std::string body;
    bool hasContentType = false;
    for (const auto& [name, value] : request.headers) {
        // An invalid header is left out and the request still goes ahead without it.
        if (!Engine::Networking::CurlEasy::IsValidHeader(name, value))
            continue;
        // Header names are compared without regard to case, so a caller's "content-type" also
        // suppresses the JSON default below.
        if (curl_strequal(name.c_str(), "Content-Type"))
            hasContentType = true;
        transfer.AddHeader(name, value);
    }
    if (request.method == "post") {
        if (!hasContentType)
            transfer.AddRawHeader("Content-Type: application/json");
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl keeps this pointer and does not copy the text, so the request has to outlive the
        // transfer. The explicit size below spares it from measuring the body up to the first zero
        // byte.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(timeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);

    if (code != CURLE_OK)
        return Failure(999, curl_easy_strerror(code));
    // With redirects not followed, a 302 also ends here and gives status 302 with "HTTP 302".
    if (status < 200 || status > 299)
        return Failure(static_cast<int>(status), "HTTP " + std::to_string(status));
    Boxed value;
    try {
        value = Runtime::Json::ParseBoxed(body);
    } catch (const Runtime::FormatException&) {
        return Failure(999, "the server's answer is not JSON");
    }
    if (value.IsDictionary())
        return Runtime::Json::WriteBoxed(value);
    Runtime::BoxedDictionary d;
    d.Set("status", Boxed(1));
    d.Set("message", Boxed(""));
    d.Set("data", value);
    return Runtime::Json::WriteBoxed(Boxed::NewDictionary(std::move(d)));
}

} // namespace Host
