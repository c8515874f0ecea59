/*
 * Turns a URL, a query, headers and, for POST, a body into an HTTP exchange whose outcome is
 * written to a response object. A call first builds the message together with a cancellation
 * source that carries the time-out; POST then adds its body, and SendAndFill sends, reads the text
 * and sets the result. The async pair awaits that work, while Get and Post hand it to the pool and
 * return the response before it is filled. The client made in the constructor is shared by the
 * requests of one manager.
 */
#include "net/Default/HttpRequestManager.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "foundation/logging/LogManager.h"
#include "net/Default/UriEscape.h"
#include "platform/engine/networking/CurlEasy.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Net::Default {

namespace {

using DownLoad::Http::HttpMethod;
using DownLoad::Http::HttpRequestException;
using DownLoad::Http::HttpRequestMessage;
using DownLoad::Http::HttpResponseMessage;

// The whole body as text; a cancellation of `token` aborts the read.
std::string ReadText(const std::shared_ptr<HttpResponseMessage>& answer,
                     const Runtime::CancellationToken& token) {
    // The read loop is not given the token, so the time-out reaches a waiting read through this
    // abort. The callback holds its own reference to the answer.
    auto registration = token.Register([answer] { answer->Abort(); });
    auto body = answer->ReadBody();
    std::string text;
    std::vector<std::uint8_t> chunk(64 * 1024);
    for (;;) {
        // Bytes are appended as they arrive, with no character conversion, until a read gives 0. A
        // body of 150000 bytes needs at least three filling reads (65536, 65536 and 18928) and the
        // one that gives 0.
        const std::int32_t n = body->Read(chunk.data(), static_cast<std::int32_t>(chunk.size()));
        if (n == 0) {
            break;
        }
        text.append(reinterpret_cast<const char*>(chunk.data()), static_cast<std::size_t>(n));
    }
    // From here on a late cancellation no longer aborts an answer that has been read to its end.
    registration.Dispose();
    return text;
}

// Whether the URL begins with a scheme and "://" (a letter, then letters, digits, "+", "-" or ".").
bool HasScheme(const std::string& url) {
    const auto colon = url.find("://");
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) {
        return false;
    }
    return std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

} // namespace

HttpRequestManager::HttpRequestManager()
    : log(Log::LogManager::GetLogger("Orbina.Net.Default.HttpRequestManager")),
      _http(std::make_shared<DownLoad::Http::HttpClient>()) {}

HttpRequestManager::Prepared HttpRequestManager::Build(HttpMethod method, const std::string& url,
                                                       const Request::OptionalMap& queryString,
                                                       const Request::OptionalMap& header, float timeout) {
    // Both maps must be present, though they may be empty. With both missing, the exception names
    // the header.
    if (!header) {
        throw Runtime::ArgumentNullException("header");
    }
    if (!queryString) {
        throw Runtime::ArgumentNullException("queryString");
    }
    // "a" is continued with "?" and "a?x=1" with "&". The separator is added even when the map is
    // empty.
    const std::string uri = url + (url.find('?') != std::string::npos ? "&" : "?") + JoinQuery(*queryString);
    // An absolute URL that is malformed is the caller's error, like a refused header; one without
    // a scheme goes on and fails as a request.
    if (HasScheme(url) && !Engine::Networking::CurlEasy::IsWellFormedUrl(uri)) {
        throw Runtime::FormatException("The URL is not well formed.");
    }
    Prepared prepared;
    prepared.source = std::make_shared<Runtime::CancellationTokenSource>();
    // A time-out that is up already cancels now: on a timer it could fire after a quick answer.
    const auto milliseconds = static_cast<std::int64_t>(timeout * 1000);
    // The seconds were cut to whole milliseconds: 1.5 gives 1500 and takes the timer, 0.0004 gives
    // 0 and cancels at once.
    if (milliseconds == 0) {
        prepared.source->Cancel();
    } else {
        prepared.source->CancelAfter(milliseconds);
    }
    prepared.message = std::make_shared<HttpRequestMessage>(method, uri);
    for (const auto& [name, value] : *header) {
        prepared.message->AddHeader(name, value);
    }
    return prepared;
}

// Each kind of body accepts exactly one stored C++ type. The pointer form of any_cast gives null
// on a mismatch, so empty content and content of another type end in the same exception, and the
// message is left without a body.
void HttpRequestManager::SetBody(HttpRequestMessage& message,
                                 const std::shared_ptr<Request::RequestBody>& body) {
    using BodyType = Request::RequestBody::BodyType;
    if (!body) {
        throw Runtime::ArgumentNullException("requestBody");
    }
    const std::any& content = body->Content();
    auto missing = [] {
        return Runtime::ArgumentNullException("Content");
    };
    switch (body->Type()) {
    case BodyType::Json:
        if (const auto* text = std::any_cast<std::string>(&content)) {
            message.SetContent(*text, "application/json; charset=utf-8");
            return;
        }
        throw missing();
    case BodyType::FormUrlEncode:
        if (const auto* pairs = std::any_cast<Request::StringMap>(&content)) {
            message.SetContent(FormUrlEncode(*pairs), "application/x-www-form-urlencoded");
            return;
        }
        throw missing();
    case BodyType::Raw:
        if (const auto* text = std::any_cast<std::string>(&content)) {
            message.SetContent(*text, "text/plain; charset=utf-8");
            return;
        }
        throw missing();
    case BodyType::Binary:
        if (const auto* bytes = std::any_cast<std::vector<std::uint8_t>>(&content)) {
            // The string serves as a byte buffer here; built from a range, it keeps zero bytes
            // inside the data. Unlike the other kinds, this one passes no content type.
            message.SetContent(std::string(bytes->begin(), bytes->end()), std::nullopt);
            return;
        }
        throw missing();
    }
    // Reached for a type value outside the four cases, since each of those returns or throws.
    throw Runtime::InvalidOperationException("Unknown request body type " +
                                             std::to_string(static_cast<std::int32_t>(body->Type())) + ".");
}

// Takes its arguments by value so that the coroutine owns them: under StartOnPool the caller may
// have returned, and the manager may be gone, while the exchange is still running.
Runtime::Task<void> HttpRequestManager::SendAndFill(std::shared_ptr<DownLoad::Http::HttpClient> http,
                                                    Prepared prepared,
                                                    std::shared_ptr<Response<std::string>> response) {
    const Runtime::CancellationToken token = prepared.source->Token();
    std::exception_ptr failure;
    try {
        auto send = http->SendAsync(prepared.message, token);
        auto answer = co_await send;
        // The body is read on the pool, so a caller on the main thread never blocks on it.
        auto read = Runtime::Task<>::Run([answer, token] { return ReadText(answer, token); });
        std::string text = co_await read;
        const std::int32_t status = answer->StatusCode();
        if (status >= 200 && status <= 299) {
            response->SetResult(std::move(text), status);
        } else {
            // The server's text is kept as the error's message: a 404 with the body "no item"
            // gives status 404 and an exception saying "no item".
            response->SetResult(std::make_exception_ptr(HttpRequestException(text)), status);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const std::string message = Runtime::ExceptionMessage(failure);
        // The original failure is passed along inside the common exception type, so its cause is
        // not lost.
        response->SetResult(std::make_exception_ptr(HttpRequestException(message, failure)),
                            Runtime::IsOperationCanceled(failure) ? 997 : 998);
    }
    // Reached after success and after a caught failure alike. It must stay behind the send and the
    // read, which both use the source's token.
    prepared.source->Dispose();
}

Runtime::Task<Request::TextResponse> HttpRequestManager::GetAsync(const std::string& url,
                                                                  const Request::OptionalMap& queryString,
                                                                  const Request::OptionalMap& header,
                                                                  float timeout) {
    // The reference parameters are used up here, before the first co_await; what follows needs
    // only prepared and response, which the coroutine owns.
    auto prepared = Build(HttpMethod::Get, url, queryString, header, timeout);
    auto response = std::make_shared<Response<std::string>>();
    auto step = SendAndFill(_http, std::move(prepared), response);
    co_await step;
    co_return response;
}

Runtime::Task<Request::TextResponse>
HttpRequestManager::PostAsync(const std::string& url, const Request::OptionalMap& queryString,
                              std::shared_ptr<Request::RequestBody> requestBody,
                              const Request::OptionalMap& header, float timeout) {
    auto prepared = Build(HttpMethod::Post, url, queryString, header, timeout);
    auto response = std::make_shared<Response<std::string>>();
    std::exception_ptr bodyFailure;
    try {
        SetBody(*prepared.message, requestBody);
    } catch (...) {
        bodyFailure = std::current_exception();
    }
    if (bodyFailure) {
        // This path never gets to SendAndFill, so the source is disposed of here. The task itself
        // still completes normally, with the failure inside the response.
        prepared.source->Dispose();
        response->SetResult(bodyFailure, 999);
        co_return response;
    }
    auto step = SendAndFill(_http, std::move(prepared), response);
    co_await step;
    co_return response;
}

// The lambda captures the client, the prepared request and the response but not the manager, so
// the work can go on after the manager is destroyed.
Request::TextResponse HttpRequestManager::StartOnPool(Prepared prepared,
                                                      std::shared_ptr<Response<std::string>> response) {
    auto http = _http;
    auto run =
        Runtime::Task<>::Run([http, prepared, response] { return SendAndFill(http, prepared, response); });
    run.OnCompleted([run, logger = log] {
        // SendAndFill turns failures of the exchange into a response; what shows up here has
        // escaped it, such as an exception raised while the failure result was being set.
        if (auto failure = run.Exception()) {
            logger->Error("HTTP request failed: " + Runtime::ExceptionMessage(failure));
        }
    });
    return response;
}

Request::TextResponse HttpRequestManager::Get(const std::string& url, const Request::OptionalMap& queryString,
                                              const Request::OptionalMap& header, float timeout) {
    auto prepared = Build(HttpMethod::Get, url, queryString, header, timeout);
    return StartOnPool(std::move(prepared), std::make_shared<Response<std::string>>());
}

Request::TextResponse HttpRequestManager::Post(const std::string& url,
                                               const Request::OptionalMap& queryString,
                                               std::shared_ptr<Request::RequestBody> requestBody,
                                               const Request::OptionalMap& header, float timeout) {
    // Build stays outside the try block: its exceptions go to the caller, while a body failure
    // becomes a response.
    auto prepared = Build(HttpMethod::Post, url, queryString, header, timeout);
    auto response = std::make_shared<Response<std::string>>();
    try {
        SetBody(*prepared.message, requestBody);
    } catch (...) {
        prepared.source->Dispose();
        // In this case the response is filled on the calling thread, before the caller receives
        // it.
        response->SetResult(std::current_exception(), 999);
        return response;
    }
    return StartOnPool(std::move(prepared), std::move(response));
}

} // namespace Orbina::Net::Default
