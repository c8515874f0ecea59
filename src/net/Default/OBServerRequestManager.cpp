/*
 * Sends GET and POST requests to the maker's server and turns the callback replies into a response
 * object the caller holds from the start. Both kinds take the same path: add the query to the URL,
 * cut it into a base and an API part, make an empty Response and give OBServerDataRequest two
 * callbacks that share it. Whichever callback runs fills the response and so marks it done. The
 * async pair only adds a wait to the plain calls.
 */
#include "net/Default/OBServerRequestManager.h"

#include <utility>

#include "net/Default/OBServerDataRequest.h"
#include "net/Default/Response.h"
#include "net/Default/UriEscape.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Net::Default {

namespace {

// GetAsync and PostAsync still pass their own value on, but Get and Post leave that parameter
// unnamed and use this one.
constexpr float kTimeout = 10;

struct SplitUrl {
    std::string baseUrl;
    std::string apiUrl;
    bool valid = false;
};

// The URL with its query, split after its last "/" (not valid when that is the first character
// or there is none).
SplitUrl Split(const std::string& url, const Request::OptionalMap& queryString) {
    if (url.empty()) {
        throw Runtime::ArgumentNullException("url");
    }
    std::string full = url;
    if (queryString && !queryString->empty()) {
        // A URL that already has a "?" is continued with "&": "/v1/list?a=1" with b = "x/y"
        // becomes "/v1/list?a=1&b=x%2Fy".
        full += (full.find('?') != std::string::npos ? "&" : "?") + JoinQuery(*queryString);
    }
    // The search runs over the query as well. JoinQuery writes "/" as %2F, so an added pair cannot
    // move the cut: the example gives "/v1/" and "list?a=1&b=x%2Fy".
    const auto slash = full.rfind('/');
    if (slash == std::string::npos || slash == 0) {
        return {};
    }
    return {full.substr(0, slash + 1), full.substr(slash + 1), true};
}

OBServerDataRequest::SuccessCallback Fill(const std::shared_ptr<Response<OBJsonObject>>& response) {
    // The captured pointer keeps the response alive until the callback is released, even if the
    // caller has dropped its own.
    return [response](const OBJsonObject& data) {
        response->SetResult(OBJsonObject(data), 0);
    };
}

OBServerDataRequest::FailCallback FillFailure(const std::shared_ptr<Response<OBJsonObject>>& response) {
    return [response](const OBServerRequestFailInfo& failInfo) {
        // Wrapped without being thrown here, so the failure reaches the caller through
        // Exception(), with the status as Code().
        response->SetResult(std::make_exception_ptr(OBServerRequestException(failInfo)), failInfo.status);
    };
}

} // namespace

Request::JsonResponse OBServerRequestManager::Get(const std::string& url,
                                                  const Request::OptionalMap& queryString,
                                                  const Request::OptionalMap& header, float) {
    const SplitUrl split = Split(url, queryString);
    if (!split.valid) {
        throw Runtime::FormatException("url格式不正确");
    }
    auto response = std::make_shared<Response<OBJsonObject>>();
    OBServerDataRequest::Get(split.baseUrl, split.apiUrl, Fill(response), FillFailure(response), header,
                             kTimeout);
    return response;
}

Request::JsonResponse OBServerRequestManager::Post(const std::string& url,
                                                   const Request::OptionalMap& queryString,
                                                   std::shared_ptr<Request::RequestBody> requestBody,
                                                   const Request::OptionalMap& header, float) {
    const SplitUrl split = Split(url, queryString);
    const std::string* json = nullptr;
    if (requestBody && requestBody->Type() == Request::RequestBody::BodyType::Json) {
        // The pointer form gives null instead of throwing when the content is not a string. The
        // result points into the body, which the by-value parameter keeps alive during the call.
        json = std::any_cast<std::string>(&requestBody->Content());
    }
    if (!split.valid || !json) {
        throw Runtime::FormatException(!split.valid ? "url格式不正确" : "RequestBody必须为Json内容");
    }
    auto response = std::make_shared<Response<OBJsonObject>>();
    OBServerDataRequest::Post(split.baseUrl, split.apiUrl, *json, Fill(response), FillFailure(response),
                              header, kTimeout);
    return response;
}

Runtime::Task<Request::JsonResponse> OBServerRequestManager::GetAsync(const std::string& url,
                                                                      const Request::OptionalMap& queryString,
                                                                      const Request::OptionalMap& header,
                                                                      float timeout) {
    auto response = Get(url, queryString, header, timeout);
    // The local pointer holds the response across the wait and is then the task's value.
    co_await App::Util::GetAwaiter(response);
    co_return response;
}

Runtime::Task<Request::JsonResponse>
OBServerRequestManager::PostAsync(const std::string& url, const Request::OptionalMap& queryString,
                                  std::shared_ptr<Request::RequestBody> requestBody,
                                  const Request::OptionalMap& header, float timeout) {
    auto response = Post(url, queryString, std::move(requestBody), header, timeout);
    co_await App::Util::GetAwaiter(response);
    co_return response;
}

} // namespace Orbina::Net::Default
