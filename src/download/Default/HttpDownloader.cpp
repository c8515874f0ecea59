/*
 * Fetches bodies and sizes over one process-wide client and turns the outcome into bytes, a number
 * or null. Requests go out through Send, and both GET paths collect the body with ReadAll and
 * report its size as traffic only once it is complete. The blocking calls wait on the task, while
 * GetAsync moves the fetch to a pool task. GET errors are logged and become null, HeadSize hides
 * them behind -1, and HeadSizeAsync passes them on to the awaiting caller.
 */
#include "download/Default/HttpDownloader.h"

#include <algorithm>
#include <vector>

#include "download/Default/DownloadTokens.h"
#include "platform/engine/Debug.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::DownLoad::Default {

namespace {

constexpr std::int32_t kReadChunk = 64 * 1024;

// Reads the body as it arrives, never past `limit` bytes when there is one; a body that ends
// before the limit is an IOException.
std::vector<std::uint8_t> ReadAll(Http::HttpResponseMessage& response, std::optional<std::int64_t> limit) {
    auto body = response.ReadBody();
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> chunk(kReadChunk);
    for (;;) {
        std::int32_t want = kReadChunk;
        if (limit) {
            // With a limit of 100000 the first read asks for 65536 bytes; if it is filled, 34464
            // are left and the next asks for just those. A limit of 0 ends the loop before any
            // read.
            const std::int64_t left = *limit - static_cast<std::int64_t>(bytes.size());
            if (left <= 0) {
                break;
            }
            want = static_cast<std::int32_t>(std::min<std::int64_t>(left, kReadChunk));
        }
        const std::int32_t n = body->Read(chunk.data(), want);
        if (n == 0) {
            break;
        }
        // A read may deliver fewer bytes than asked, so only the first n of the chunk are new; the
        // rest is left from earlier reads.
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
    }
    body->Close();
    // Without a limit an early end cannot be told from a normal one, so the check applies only to
    // a declared length.
    if (limit && static_cast<std::int64_t>(bytes.size()) < *limit) {
        throw Runtime::IOException("The response ended before its declared length (" +
                                   std::to_string(bytes.size()) + " of " + std::to_string(*limit) +
                                   " bytes).");
    }
    return bytes;
}

void RaiseTraffic(std::size_t bytes) {
    // Nothing is reported while there is no statistics object.
    if (auto statistics = DL::Statistics()) {
        statistics->OnDataTraffic().Raise(static_cast<std::int32_t>(bytes));
    }
}

Runtime::Task<std::shared_ptr<Http::HttpResponseMessage>>
Send(Http::HttpMethod method, const std::string& url, Runtime::CancellationToken token = {}) {
    // Get, FetchBody and HeadSize pass no token, so their requests cannot be cancelled from here;
    // HeadSizeAsync passes one on.
    auto request = std::make_shared<Http::HttpRequestMessage>(method, url);
    return HttpDownloader::Http()->SendAsync(std::move(request), std::move(token));
}

// The pool task of GetAsync: the whole body of a 2xx answer.
Runtime::Task<std::vector<std::uint8_t>> FetchBody(std::string url) {
    // The url parameter is a value, so the coroutine keeps its own copy across the suspension.
    auto send = Send(Http::HttpMethod::Get, url);
    auto response = co_await send;
    const std::int32_t status = response->StatusCode();
    if (status < 200 || status > 299) {
        throw Http::HttpRequestException(
            "Response status code does not indicate success: " + std::to_string(status) + ".");
    }
    // A missing length is accepted here and the body is read to its end, whereas Get refuses such
    // an answer.
    co_return ReadAll(*response, response->ContentLength());
}

} // namespace

const std::shared_ptr<Http::HttpClient>& HttpDownloader::Http() {
    static const std::shared_ptr<Http::HttpClient> client = std::make_shared<Http::HttpClient>();
    return client;
}

DL::ByteArray HttpDownloader::Get(const std::string& url) {
    // Held until the error has been logged, so that the error is never last released on the
    // transfer's side while the log reads it (harmless, but ThreadSanitizer cannot see the error's
    // own reference count and would report it).
    Runtime::Task<std::shared_ptr<Http::HttpResponseMessage>> send;
    try {
        send = Send(Http::HttpMethod::Get, url);
        auto response = send.Result();
        const std::int32_t status = response->StatusCode();
        // Thrown inside the try, so a 404 is logged below before it becomes null. Other answers
        // besides 200, such as 204, return null without a log entry.
        if (status >= 400) {
            throw Http::HttpRequestException(
                "Response status code does not indicate success: " + std::to_string(status) + ".");
        }
        if (status != 200) {
            return std::nullopt;
        }
        const auto length = response->ContentLength();
        if (!length) {
            throw Runtime::NotSupportedException("The response declares no length.");
        }
        auto bytes = ReadAll(*response, length);
        RaiseTraffic(bytes.size());
        return bytes;
    } catch (...) {
        Engine::Debug::LogException(std::current_exception());
        return std::nullopt;
    }
}

Runtime::Task<DL::ByteArray> HttpDownloader::GetAsync(std::string url) {
    // These tokens tie the call to CancelAll, which has an effect only until the inner overload
    // has made its check. That overload turns fetch errors into null, so Dispose is reached after
    // them too.
    auto tokens = std::make_shared<DownloadTokens>();
    auto get = GetAsync(url, tokens->OperatorToken());
    auto result = co_await get;
    tokens->Dispose();
    co_return result;
}

Runtime::Task<DL::ByteArray> HttpDownloader::GetAsync(std::string url, Runtime::CancellationToken token) {
    DL::ByteArray body;
    std::exception_ptr failure;
    try {
        if (token.IsCancellationRequested()) {
            throw Runtime::OperationCanceledByTokenException("Task cancelled.", token);
        }
        // Named first: temporaries inside a co_await expression are not safe with every compiler.
        auto fetch = Runtime::Task<>::Run([url] { return FetchBody(url); });
        body = co_await fetch;
        // An empty body is still a value of 0 bytes, not null, so size() can be read here.
        RaiseTraffic(body->size());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Engine::Debug::LogException(failure);
        co_return std::nullopt;
    }
    co_return body;
}

std::int64_t HttpDownloader::HeadSize(const std::string& url) {
    try {
        auto response = Send(Http::HttpMethod::Head, url).Result();
        // Stricter than HeadSizeAsync: a 206 with a length of 500 gives -1 here and 500 there.
        if (response->StatusCode() != 200) {
            return -1;
        }
        return response->ContentLength().value_or(-1);
    } catch (...) {
        return -1;
    }
}

Runtime::Task<std::int64_t> HttpDownloader::HeadSizeAsync(std::string url) {
    auto source = std::make_shared<Runtime::CancellationTokenSource>();
    // Started before the request, so the limit covers the whole probe; 2.5 seconds become 2500 ms.
    source->CancelAfter(static_cast<std::int64_t>(DL::defaultRequestTimeout() * 1000));
    std::exception_ptr failure;
    std::int64_t size = 0;
    try {
        auto head = HeadSizeAsync(url, source->Token());
        size = co_await head;
    } catch (...) {
        // The error is kept until the source has been disposed, then rethrown, so both outcomes
        // release the timer.
        failure = std::current_exception();
    }
    source->Dispose();
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return size;
}

Runtime::Task<std::int64_t> HttpDownloader::HeadSizeAsync(std::string url, Runtime::CancellationToken token) {
    auto send = Send(Http::HttpMethod::Head, url, std::move(token));
    auto response = co_await send;
    if (response->StatusCode() >= 400) {
        co_return 0;
    }
    co_return response->ContentLength().value_or(0);
}

} // namespace Orbina::DownLoad::Default
