#pragma once
// Plain HTTP requests: GET and POST with a query, headers and a body of one of four kinds, over a
// client of the manager's own (redirects followed, each request limited to 100 seconds). Every
// request that could be built ends in a filled response: the HTTP status with the body text (as
// the result for 2xx, as the error's message otherwise), 997 when it was cancelled or timed out,
// 998 for any other failure; a body that cannot be built gives 999 and nothing is sent.
//
// Header names and values holding CR, LF or NUL, and URLs with a scheme that libcurl cannot parse,
// are refused: GetAsync and PostAsync end their task with the failure, Get and Post raise it.

#include <memory>
#include <string>

#include "download/Http/HttpClient.h"
#include "foundation/logging/ILog.h"
#include "net/Default/Response.h"
#include "net/Request.h"
#include "platform/runtime/Cancellation.h"

namespace Orbina::Net::Default {

class HttpRequestManager : public Request::IHttpRequestManager {
public:
    HttpRequestManager();

    // Continue on the caller's context.
    Runtime::Task<Request::TextResponse> PostAsync(const std::string& url,
                                                   const Request::OptionalMap& queryString,
                                                   std::shared_ptr<Request::RequestBody> requestBody,
                                                   const Request::OptionalMap& header,
                                                   float timeout) override;
    Runtime::Task<Request::TextResponse> GetAsync(const std::string& url,
                                                  const Request::OptionalMap& queryString,
                                                  const Request::OptionalMap& header, float timeout) override;
    // Returned at once; filled (and Complete raised) on a pool thread.
    Request::TextResponse Post(const std::string& url, const Request::OptionalMap& queryString,
                               std::shared_ptr<Request::RequestBody> requestBody,
                               const Request::OptionalMap& header, float timeout) override;
    Request::TextResponse Get(const std::string& url, const Request::OptionalMap& queryString,
                              const Request::OptionalMap& header, float timeout) override;

private:
    struct Prepared {
        std::shared_ptr<DownLoad::Http::HttpRequestMessage> message;
        std::shared_ptr<Runtime::CancellationTokenSource> source;
    };
    // Steps 1 to 4 of every request: time-out, headers, URI and method. Raises for a missing map, a
    // malformed URL or a refused header.
    static Prepared Build(DownLoad::Http::HttpMethod method, const std::string& url,
                          const Request::OptionalMap& queryString, const Request::OptionalMap& header,
                          float timeout);
    // The POST body; raises when it cannot be built.
    static void SetBody(DownLoad::Http::HttpRequestMessage& message,
                        const std::shared_ptr<Request::RequestBody>& body);
    static Runtime::Task<void> SendAndFill(std::shared_ptr<DownLoad::Http::HttpClient> http,
                                           Prepared prepared,
                                           std::shared_ptr<Response<std::string>> response);
    Request::TextResponse StartOnPool(Prepared prepared, std::shared_ptr<Response<std::string>> response);

    std::shared_ptr<Log::ILog> log;
    std::shared_ptr<DownLoad::Http::HttpClient> _http;
};

} // namespace Orbina::Net::Default
