/*
 * Routes static request calls to installed managers, starting the module on first use. The
 * managers and the started flag sit in one static State shared by all calls. A facade call goes
 * through Started, gives an empty answer if that fails, and otherwise forwards its arguments
 * unchanged to the manager for its kind. SetInstance only goes through Class, so that the start-up
 * action can install managers while it is still running. The body factories at the end pack POST
 * content together with the tag that tells a manager how to read it.
 */
#include "net/Request.h"

#include "foundation/scheduler/Bootstrapper.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Net {

struct Request::State {
    // Not assigned directly in this code: InitUtil::CheckInit is handed the flag, and CheckInit
    // below returns what it then holds.
    bool _initialized = false;
    std::shared_ptr<IHttpRequestManager> _httpReqMan;
    std::shared_ptr<IOBServerRequestManager> _obSvrReqMan;
    std::shared_ptr<IOpenProtocolRequestManager> _openProtoReqMan;
};

namespace {

template <class P>
const P& Required(const P& manager) {
    // A manager missing after a successful start: the call fails on it.
    if (!manager) {
        throw Runtime::NullReferenceException("No object: the reference is null.");
    }
    return manager;
}

} // namespace

Request::State& Request::Fields() {
    // Built on the first call, so it is ready even when another static's constructor uses the
    // facade.
    static State state;
    return state;
}

Request::State& Request::Class() {
    static bool setUp = false;
    if (!setUp) {
        // Marked first: the start-up action touches the class while it runs.
        setUp = true;
        // The result is dropped because this only triggers the start. A SetInstance call made from
        // inside it finds setUp already true and goes straight to Fields; without that, the start
        // would call itself again.
        CheckInit();
    }
    return Fields();
}

bool Request::CheckInit() {
    State& s = Fields();
    if (!App::Util::InitUtil::CheckInit(s._initialized, "Request")) {
        return false;
    }
    // Runs only after InitUtil reports success. The open-protocol manager has no such check, so
    // its absence first shows in Required, when OpenProtocol is called.
    App::Util::InitUtil::CheckNull(s._httpReqMan, "Request", "_httpReqMan");
    App::Util::InitUtil::CheckNull(s._obSvrReqMan, "Request", "_obSvrReqMan");
    return s._initialized;
}

bool Request::Started() {
    // On the very first call this runs CheckInit once and the next line runs it again. Later calls
    // run it once, so a start that failed earlier is asked for again on each facade call.
    Class();
    return CheckInit();
}

void Request::SetInstance(std::shared_ptr<IHttpRequestManager> manager) {
    // Class may run the start-up action first, and the assignment follows it, so a manager
    // installed from outside replaces the one the action set. Installing null makes later calls of
    // that kind throw in Required.
    Class()._httpReqMan = std::move(manager);
}
void Request::SetInstance(std::shared_ptr<IOBServerRequestManager> manager) {
    Class()._obSvrReqMan = std::move(manager);
}
void Request::SetInstance(std::shared_ptr<IOpenProtocolRequestManager> manager) {
    Class()._openProtoReqMan = std::move(manager);
}

Request::TextResponse Request::HttpPost(const std::string& url, const OptionalMap& queryString,
                                        std::shared_ptr<RequestBody> requestBody, const OptionalMap& header,
                                        float timeout) {
    if (!Started()) {
        // A null response means that nothing was sent, so callers must test for it before reading
        // the response.
        return nullptr;
    }
    return Required(Fields()._httpReqMan)->Post(url, queryString, std::move(requestBody), header, timeout);
}

Request::TextResponse Request::HttpGet(const std::string& url, const OptionalMap& queryString,
                                       const OptionalMap& header, float timeout) {
    if (!Started()) {
        return nullptr;
    }
    return Required(Fields()._httpReqMan)->Get(url, queryString, header, timeout);
}

Runtime::Task<Request::TextResponse> Request::HttpPostAsync(const std::string& url,
                                                            const OptionalMap& queryString,
                                                            std::shared_ptr<RequestBody> requestBody,
                                                            const OptionalMap& header, float timeout) {
    if (!Started()) {
        return {};
    }
    // This is a plain function handing back the manager's task, not a coroutine, so the exception
    // from Required is thrown at the call itself and not kept in the task.
    return Required(Fields()._httpReqMan)
        ->PostAsync(url, queryString, std::move(requestBody), header, timeout);
}

Runtime::Task<Request::TextResponse> Request::HttpGetAsync(const std::string& url,
                                                           const OptionalMap& queryString,
                                                           const OptionalMap& header, float timeout) {
    if (!Started()) {
        return {};
    }
    return Required(Fields()._httpReqMan)->GetAsync(url, queryString, header, timeout);
}

Request::JsonResponse Request::OBServerPost(const std::string& url, const OptionalMap& queryString,
                                            std::shared_ptr<RequestBody> requestBody,
                                            const OptionalMap& header, float timeout) {
    if (!Started()) {
        return nullptr;
    }
    return Required(Fields()._obSvrReqMan)->Post(url, queryString, std::move(requestBody), header, timeout);
}

Request::JsonResponse Request::OBServerGet(const std::string& url, const OptionalMap& queryString,
                                           const OptionalMap& header, float timeout) {
    if (!Started()) {
        return nullptr;
    }
    return Required(Fields()._obSvrReqMan)->Get(url, queryString, header, timeout);
}

Runtime::Task<Request::JsonResponse> Request::OBServerPostAsync(const std::string& url,
                                                                const OptionalMap& queryString,
                                                                std::shared_ptr<RequestBody> requestBody,
                                                                const OptionalMap& header, float timeout) {
    if (!Started()) {
        return {};
    }
    return Required(Fields()._obSvrReqMan)
        ->PostAsync(url, queryString, std::move(requestBody), header, timeout);
}

Runtime::Task<Request::JsonResponse> Request::OBServerGetAsync(const std::string& url,
                                                               const OptionalMap& queryString,
                                                               const OptionalMap& header, float timeout) {
    if (!Started()) {
        return {};
    }
    return Required(Fields()._obSvrReqMan)->GetAsync(url, queryString, header, timeout);
}

std::pair<bool, std::optional<OBJsonObject>> Request::OpenProtocol(const std::string& protocol,
                                                                   const Runtime::Boxed& keyValueObject) {
    if (!Started()) {
        return {false, std::nullopt};
    }
    // The manager answers directly with a pair, without a response object to wait on.
    return Required(Fields()._openProtoReqMan)->Invoke(protocol, keyValueObject);
}

// ---- bodies

std::shared_ptr<Request::RequestBody> Request::RequestBody::JsonString(std::string json) {
    // The constructor is private, which rules out std::make_shared. The content is stored as
    // exactly std::string, the type OBServerRequestManager::Post casts to.
    return std::shared_ptr<RequestBody>(new RequestBody(BodyType::Json, std::move(json)));
}

std::shared_ptr<Request::RequestBody> Request::RequestBody::Json(const Runtime::Boxed& data) {
    return JsonString(OBJson::Serialize(data));
}

std::shared_ptr<Request::RequestBody> Request::RequestBody::FormUrlEncode(OptionalMap data) {
    std::any content;
    if (data) {
        // Unwrapped before storing, so readers cast to StringMap and not to OptionalMap. An empty
        // map still counts as content; only a missing one leaves the std::any without a value.
        content = std::move(*data);
    }
    return std::shared_ptr<RequestBody>(new RequestBody(BodyType::FormUrlEncode, std::move(content)));
}

std::shared_ptr<Request::RequestBody> Request::RequestBody::Raw(std::string data) {
    // Holds a std::string just like a JSON body, so the two can be told apart only by Type().
    return std::shared_ptr<RequestBody>(new RequestBody(BodyType::Raw, std::move(data)));
}

std::shared_ptr<Request::RequestBody>
Request::RequestBody::Binary(std::optional<std::vector<std::uint8_t>> bytes) {
    std::any content;
    if (bytes) {
        // As with form data, an empty vector is content and a missing one is not.
        content = std::move(*bytes);
    }
    return std::shared_ptr<RequestBody>(new RequestBody(BodyType::Binary, std::move(content)));
}

} // namespace Orbina::Net
