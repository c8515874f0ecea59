#pragma once
// One request to the maker's server, carried by the host: sent as the host command
// "base/getRequest" or "base/postRequest" with a request map, kept in a pending list under a new
// GUID, and completed when the host's SERVER_DATA_EXCHANGE_CALLBACK brings the reply envelope for
// that key (HandleMessageCallback).
//
// Envelopes: {"resultCode", "resultMessage", "data"} (success on 0) or {"status", "message",
// "data"} (success on 1); a code that is no number reads as 400; an envelope of neither form fails
// with 999.
//
// A request whose reply has not come by its deadline fails with 997: a sweep once a frame on the
// scheduler (on a steady clock) takes it out of the pending list, and a reply after that is
// ignored. A request leaves the pending list before its callback runs; a callback that throws is
// logged and the other replies of the same text are still delivered.
//
// Main thread only: requests, replies, the sweep and the callbacks.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/json/OBJsonObject.h"
#include "net/Default/OBServerRequestException.h"
#include "net/Request.h"

namespace Orbina::Net::Default {

class OBServerDataRequest : public std::enable_shared_from_this<OBServerDataRequest> {
public:
    using SuccessCallback = std::function<void(const OBJsonObject& data)>;
    using FailCallback = std::function<void(const OBServerRequestFailInfo& failInfo)>;

    static constexpr const char* POST = "post";
    static constexpr const char* GET = "get";
    static constexpr const char* CALLBACK_NAME = "SERVER_DATA_EXCHANGE_CALLBACK";
    // The code and text of a request whose reply did not come in time.
    static constexpr std::int32_t kTimeoutStatus = 997;

    // POST with the JSON text as body.
    static std::shared_ptr<OBServerDataRequest> Post(const std::string& baseUrl, const std::string& apiUrl,
                                                     const std::string& json, SuccessCallback onSuccess,
                                                     FailCallback onFailed = {},
                                                     const Request::OptionalMap& headers = std::nullopt,
                                                     float timeout = 10);
    // POST with the map written as JSON as body.
    static std::shared_ptr<OBServerDataRequest> Post(const std::string& baseUrl, const std::string& apiUrl,
                                                     const Request::StringMap& formData,
                                                     SuccessCallback onSuccess, FailCallback onFailed = {},
                                                     const Request::OptionalMap& headers = std::nullopt,
                                                     float timeout = 10);
    static std::shared_ptr<OBServerDataRequest> Get(const std::string& baseUrl, const std::string& apiUrl,
                                                    SuccessCallback onSuccess, FailCallback onFailed = {},
                                                    const Request::OptionalMap& headers = std::nullopt,
                                                    float timeout = 10);

    // Completes the pending requests named in the reply text, in the order of the reply object.
    static void HandleMessageCallback(const std::string& text);
    // Takes done requests out of the pending list and fails the expired ones with 997.
    static void LoopCheck();
    // The pending requests, in sending order.
    static const std::vector<std::shared_ptr<OBServerDataRequest>>& RequestingList();

    // The maker's test server (beta) or production server; settings, empty until set.
    static std::string GetPhpServerBaseUrl(bool beta);
    static void SetPhpServerBaseUrls(std::string beta, std::string production);

    const std::string& RequestKey() const { return requestKey; }
    const std::string& Url() const { return url; }
    bool IsDone() const { return isDone; }
    // Out of the pending list without completing.
    void Abort();

private:
    OBServerDataRequest() = default;
    static std::string CombineUrl(const std::string& baseUrl, const std::string& apiUrl);
    static std::shared_ptr<OBServerDataRequest> SendRequest(const std::string& url, const std::string& json,
                                                            const Request::OptionalMap& headers,
                                                            const char* method, SuccessCallback onSuccess,
                                                            FailCallback onFailed, float timeout);
    void OnFail(std::int32_t status, const std::string& info);
    void OnSuccess(const OBJsonObject& data);

    std::string requestKey;
    std::string url;
    std::chrono::steady_clock::time_point timeOut;
    bool isDone = false;
    SuccessCallback onSuccess;
    FailCallback onFail;
};

} // namespace Orbina::Net::Default
