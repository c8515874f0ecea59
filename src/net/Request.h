#pragma once
// The request module's one static facade, with the vocabulary its managers and callers share: the
// body of a POST, the response contract and the three installable managers (plain HTTP, the
// maker's server through the host, the host's open protocol).
//
// Every facade call but SetInstance first makes sure the module has been started through the
// start-up action registered under "Request", and gives null (or (false, null)) while it cannot be
// started. Main thread only, like the start-up action.

#include <any>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/json/OBJson.h"
#include "foundation/json/OBJsonObject.h"
#include "foundation/scheduler/IYieldableAndAwaitable.h"
#include "platform/runtime/Boxed.h"
#include "platform/runtime/BoxedDictionary.h"
#include "platform/runtime/Task.h"

namespace Orbina::Net {

class Request {
public:
    Request() = delete;

    // Query strings, headers and form data: pairs in the order they were added.
    using StringMap = Runtime::OrderedDictionary<std::string, std::string>;
    // A map that may be missing (null).
    using OptionalMap = std::optional<StringMap>;

    class RequestBody;
    template <class T>
    class IResponse;
    class IHttpRequestManager;
    class IOBServerRequestManager;
    class IOpenProtocolRequestManager;

    using TextResponse = std::shared_ptr<IResponse<std::string>>;
    using JsonResponse = std::shared_ptr<IResponse<OBJsonObject>>;

    static void SetInstance(std::shared_ptr<IHttpRequestManager> manager);
    static void SetInstance(std::shared_ptr<IOBServerRequestManager> manager);
    static void SetInstance(std::shared_ptr<IOpenProtocolRequestManager> manager);

    static TextResponse HttpPost(const std::string& url, const OptionalMap& queryString,
                                 std::shared_ptr<RequestBody> requestBody, const OptionalMap& header,
                                 float timeout);
    static TextResponse HttpGet(const std::string& url, const OptionalMap& queryString,
                                const OptionalMap& header, float timeout);
    // An empty task handle while the module cannot be started.
    static Runtime::Task<TextResponse> HttpPostAsync(const std::string& url, const OptionalMap& queryString,
                                                     std::shared_ptr<RequestBody> requestBody,
                                                     const OptionalMap& header, float timeout);
    static Runtime::Task<TextResponse> HttpGetAsync(const std::string& url, const OptionalMap& queryString,
                                                    const OptionalMap& header, float timeout);

    static JsonResponse OBServerPost(const std::string& url, const OptionalMap& queryString,
                                     std::shared_ptr<RequestBody> requestBody, const OptionalMap& header,
                                     float timeout);
    static JsonResponse OBServerGet(const std::string& url, const OptionalMap& queryString,
                                    const OptionalMap& header, float timeout);
    static Runtime::Task<JsonResponse> OBServerPostAsync(const std::string& url,
                                                         const OptionalMap& queryString,
                                                         std::shared_ptr<RequestBody> requestBody,
                                                         const OptionalMap& header, float timeout);
    static Runtime::Task<JsonResponse> OBServerGetAsync(const std::string& url,
                                                        const OptionalMap& queryString,
                                                        const OptionalMap& header, float timeout);

    static std::pair<bool, std::optional<OBJsonObject>> OpenProtocol(const std::string& protocol,
                                                                     const Runtime::Boxed& keyValueObject);

private:
    struct State;
    static State& Class();
    static State& Fields();
    static bool CheckInit();
    // Class() and CheckInit(): whether the module can serve a call.
    static bool Started();
};

class Request::RequestBody {
public:
    enum class BodyType : std::int32_t { Json = 0, FormUrlEncode = 1, Raw = 2, Binary = 3 };

    static std::shared_ptr<RequestBody> JsonString(std::string json);
    // Written at once, so later changes to `data` are not sent.
    static std::shared_ptr<RequestBody> Json(const Runtime::Boxed& data);
    template <class T>
    static std::shared_ptr<RequestBody>
    Json(const T& data) requires(!std::is_convertible_v<const T&, Runtime::Boxed>) {
        return JsonString(OBJson::Serialize(data));
    }
    // A missing map leaves the body without content.
    static std::shared_ptr<RequestBody> FormUrlEncode(OptionalMap data);
    static std::shared_ptr<RequestBody> Raw(std::string data);
    // Missing bytes leave the body without content.
    static std::shared_ptr<RequestBody> Binary(std::optional<std::vector<std::uint8_t>> bytes);

    BodyType Type() const { return _type; }
    // A std::string (Json, Raw), a StringMap (FormUrlEncode), a std::vector<std::uint8_t> (Binary),
    // or nothing.
    const std::any& Content() const { return _content; }

private:
    RequestBody(BodyType type, std::any content) : _type(type), _content(std::move(content)) {}

    BodyType _type;
    std::any _content;
};

template <class T>
class Request::IResponse : public App::Util::IYieldableAndAwaitable {
public:
    virtual std::int32_t Code() const = 0;
    // Nothing on failure.
    virtual std::optional<T> Result() const = 0;
    virtual std::exception_ptr Exception() const = 0;
};

class Request::IHttpRequestManager {
public:
    virtual ~IHttpRequestManager() = default;
    virtual Runtime::Task<TextResponse> PostAsync(const std::string& url, const OptionalMap& queryString,
                                                  std::shared_ptr<RequestBody> requestBody,
                                                  const OptionalMap& header, float timeout) = 0;
    virtual Runtime::Task<TextResponse> GetAsync(const std::string& url, const OptionalMap& queryString,
                                                 const OptionalMap& header, float timeout) = 0;
    virtual TextResponse Post(const std::string& url, const OptionalMap& queryString,
                              std::shared_ptr<RequestBody> requestBody, const OptionalMap& header,
                              float timeout) = 0;
    virtual TextResponse Get(const std::string& url, const OptionalMap& queryString,
                             const OptionalMap& header, float timeout) = 0;
};

class Request::IOBServerRequestManager {
public:
    virtual ~IOBServerRequestManager() = default;
    virtual JsonResponse Post(const std::string& url, const OptionalMap& queryString,
                              std::shared_ptr<RequestBody> requestBody, const OptionalMap& header,
                              float timeout) = 0;
    virtual JsonResponse Get(const std::string& url, const OptionalMap& queryString,
                             const OptionalMap& header, float timeout) = 0;
    virtual Runtime::Task<JsonResponse> PostAsync(const std::string& url, const OptionalMap& queryString,
                                                  std::shared_ptr<RequestBody> requestBody,
                                                  const OptionalMap& header, float timeout) = 0;
    virtual Runtime::Task<JsonResponse> GetAsync(const std::string& url, const OptionalMap& queryString,
                                                 const OptionalMap& header, float timeout) = 0;
};

class Request::IOpenProtocolRequestManager {
public:
    virtual ~IOpenProtocolRequestManager() = default;
    virtual std::pair<bool, std::optional<OBJsonObject>> Invoke(const std::string& protocol,
                                                                const Runtime::Boxed& keyValueObject) = 0;
};

} // namespace Orbina::Net
