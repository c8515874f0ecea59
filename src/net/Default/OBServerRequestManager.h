#pragma once
// The request module's manager of requests to the maker's server: checks and splits the URL and
// hands the request to OBServerDataRequest. Every request waits 10 seconds for its reply, whatever
// time-out the caller passes. Only JSON bodies are sent.

#include <memory>
#include <string>

#include "net/Request.h"

namespace Orbina::Net::Default {

class OBServerRequestManager : public Request::IOBServerRequestManager {
public:
    // An argument-null error for an empty URL; a format error "url格式不正确" for a URL without a
    // "/" after its first character, else "RequestBody必须为Json内容" for a POST body that is not
    // JSON. The response is returned at once and filled by the reply.
    Request::JsonResponse Post(const std::string& url, const Request::OptionalMap& queryString,
                               std::shared_ptr<Request::RequestBody> requestBody,
                               const Request::OptionalMap& header, float timeout) override;
    Request::JsonResponse Get(const std::string& url, const Request::OptionalMap& queryString,
                              const Request::OptionalMap& header, float timeout) override;
    // End with the filled response; the errors above fault the task.
    Runtime::Task<Request::JsonResponse> PostAsync(const std::string& url,
                                                   const Request::OptionalMap& queryString,
                                                   std::shared_ptr<Request::RequestBody> requestBody,
                                                   const Request::OptionalMap& header,
                                                   float timeout) override;
    Runtime::Task<Request::JsonResponse> GetAsync(const std::string& url,
                                                  const Request::OptionalMap& queryString,
                                                  const Request::OptionalMap& header, float timeout) override;
};

} // namespace Orbina::Net::Default
