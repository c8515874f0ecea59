/*
 * Passes server calls to the host and matches the replies with their callers by key. SendRequest
 * packs URL, headers and body into a map and invokes the host; an accepted request joins the
 * pending list, a refused one fails on the spot. From the list it is taken by
 * HandleMessageCallback, by LoopCheck or by Abort, whichever comes first, so that just one of them
 * decides its outcome. The list, the base URLs and the sweep's subscription are shared statics
 * with no lock, which is why everything has to stay on one thread.
 */
#include "net/Default/OBServerDataRequest.h"

#include <algorithm>
#include <charconv>
#include <random>
#include <utility>

#include "foundation/json/OBJson.h"
#include "foundation/logging/LogManager.h"
#include "foundation/scheduler/Scheduler.h"
#include "hostbridge/native/OpenProtocol.h"
#include "platform/engine/Ref.h"
#include "platform/runtime/Boxed.h"
#include "platform/runtime/Text.h"

namespace Orbina::Net::Default {

namespace {

using Runtime::Boxed;

// The list owns its requests: a caller may drop the pointer it was given and the callbacks still
// run.
std::vector<std::shared_ptr<OBServerDataRequest>>& Pending() {
    static std::vector<std::shared_ptr<OBServerDataRequest>> list;
    return list;
}

const std::shared_ptr<Log::ILog>& Logger() {
    static const std::shared_ptr<Log::ILog> log =
        Log::LogManager::GetLogger("Orbina.Net.Default.OBServerDataRequest");
    return log;
}

struct BaseUrls {
    std::string beta;
    std::string production;
};

BaseUrls& ServerBaseUrls() {
    static BaseUrls urls;
    return urls;
}

// A random (version 4) GUID: 32 lower-case hexadecimal digits in groups of 8, 4, 4, 4 and 12.
std::string NewGuid() {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    std::uint64_t high = random();
    std::uint64_t low = random();
    // Bits 12 to 15 of the high word become the version, so the 13th digit is 4. In the low word
    // the top two bits become 10, so the 17th digit is 8, 9, a or b: a random 7 (0111) turns into
    // b (1011).
    high = (high & ~0xF000ull) | 0x4000ull;
    low = (low & ~(0xC000ull << 48)) | (0x8000ull << 48);
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20) {
            text += '-';
        }
        const std::uint64_t word = i < 16 ? high : low;
        // The highest four bits come first: digit 0 shifts the high word by 60, digit 15 by 0, and
        // digit 16 starts again at 60 in the low word.
        text += digits[(word >> (60 - 4 * (i % 16))) & 0xF];
    }
    return text;
}

// The envelope's code: the text of its value as a 32-bit integer, 400 when it is none.
std::int32_t ReadCode(const OBJsonObject& value) {
    const auto text = value.AsString();
    if (!text) {
        return 400;
    }
    // from_chars accepts neither blanks nor a leading "+", so both are removed first: " +7 " reads
    // as 7. The whole text must be used up, so "12a" gives 400, as does "3000000000", which does
    // not fit in 32 bits.
    std::string trimmed = Runtime::Text::Trim(*text);
    if (!trimmed.empty() && trimmed[0] == '+') {
        trimmed.erase(0, 1);
    }
    std::int32_t code = 0;
    const char* end = trimmed.data() + trimmed.size();
    const auto [rest, error] = std::from_chars(trimmed.data(), end, code);
    if (trimmed.empty() || error != std::errc() || rest != end) {
        return 400;
    }
    return code;
}

std::string TextOf(const OBJsonObject* value) {
    return value ? value->AsString().value_or("") : "";
}

// The sweep runs once a frame on the scheduler's update; subscribed again when the scheduler it
// was on is gone.
void EnsureSweep() {
    static Engine::Ref<Framework::Schedulers::Scheduler> subscribed;
    if (subscribed) {
        return;
    }
    subscribed = Framework::Schedulers::Scheduler::Instance();
    // With no scheduler available, subscribed stays empty and the next accepted request tries
    // again.
    if (subscribed) {
        subscribed->UpdateEvent().Add(Runtime::Event<>::Handler([] { OBServerDataRequest::LoopCheck(); }));
    }
}

// Runs a completion callback; what it throws is logged and goes no further.
template <class F>
void Guarded(F&& callback) {
    try {
        callback();
    } catch (const std::exception& e) {
        Logger()->Error("服务端请求的回调出错", e);
    }
}

} // namespace

const std::vector<std::shared_ptr<OBServerDataRequest>>& OBServerDataRequest::RequestingList() {
    return Pending();
}

std::string OBServerDataRequest::GetPhpServerBaseUrl(bool beta) {
    return beta ? ServerBaseUrls().beta : ServerBaseUrls().production;
}

void OBServerDataRequest::SetPhpServerBaseUrls(std::string beta, std::string production) {
    ServerBaseUrls() = {std::move(beta), std::move(production)};
}

std::string OBServerDataRequest::CombineUrl(const std::string& baseUrl, const std::string& apiUrl) {
    std::string base = baseUrl;
    // Leaves a single slash at the joint: "base" or "base/" with "api" or "/api" gives "base/api".
    // Only one leading slash is dropped from the second part, and an empty base gives "/api".
    if (base.empty() || base.back() != '/') {
        base += '/';
    }
    return base + (!apiUrl.empty() && apiUrl.front() == '/' ? apiUrl.substr(1) : apiUrl);
}

std::shared_ptr<OBServerDataRequest>
OBServerDataRequest::Post(const std::string& baseUrl, const std::string& apiUrl, const std::string& json,
                          SuccessCallback onSuccess, FailCallback onFailed,
                          const Request::OptionalMap& headers, float timeout) {
    return SendRequest(CombineUrl(baseUrl, apiUrl), json, headers, POST, std::move(onSuccess),
                       std::move(onFailed), timeout);
}

std::shared_ptr<OBServerDataRequest>
OBServerDataRequest::Post(const std::string& baseUrl, const std::string& apiUrl,
                          const Request::StringMap& formData, SuccessCallback onSuccess,
                          FailCallback onFailed, const Request::OptionalMap& headers, float timeout) {
    Runtime::BoxedDictionary fields;
    for (const auto& [key, value] : formData) {
        fields.Set(key, Boxed(value));
    }
    // Goes through the JSON overload, so the form data leaves as a JSON object and not
    // URL-encoded.
    return Post(baseUrl, apiUrl, OBJson::Serialize(Boxed::NewDictionary(std::move(fields))),
                std::move(onSuccess), std::move(onFailed), headers, timeout);
}

std::shared_ptr<OBServerDataRequest>
OBServerDataRequest::Get(const std::string& baseUrl, const std::string& apiUrl, SuccessCallback onSuccess,
                         FailCallback onFailed, const Request::OptionalMap& headers, float timeout) {
    return SendRequest(CombineUrl(baseUrl, apiUrl), "", headers, GET, std::move(onSuccess),
                       std::move(onFailed), timeout);
}

std::shared_ptr<OBServerDataRequest>
OBServerDataRequest::SendRequest(const std::string& url, const std::string& json,
                                 const Request::OptionalMap& headers, const char* method,
                                 SuccessCallback onSuccess, FailCallback onFailed, float timeout) {
    // The constructor is private, so make_shared cannot reach it. The shared_ptr is also what lets
    // Abort use shared_from_this.
    std::shared_ptr<OBServerDataRequest> request(new OBServerDataRequest());
    request->requestKey = NewGuid();
    // The deadline counts from before the host is called. A negative time-out is raised to 0,
    // which makes the request expire at the first sweep that finds it pending.
    request->timeOut =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(std::max(0.0f, timeout)));
    request->onSuccess = std::move(onSuccess);
    request->onFail = std::move(onFailed);
    request->url = url;

    Runtime::BoxedDictionary map;
    map.Set("url", Boxed(url));
    if (headers) {
        Runtime::BoxedDictionary fields;
        for (const auto& [name, value] : *headers) {
            fields.Set(name, Boxed(value));
        }
        // The headers travel as JSON text inside the map, not as a nested map. An empty header map
        // is still serialized; a missing one is sent as an empty box.
        map.Set("headers", Boxed(OBJson::Serialize(Boxed::NewDictionary(std::move(fields)))));
    } else {
        map.Set("headers", Boxed());
    }
    const std::string methodWord = method;
    // The key is "get_params" or "post_params". methodWord is a std::string, so the comparison
    // with GET goes by content and not by pointer. A GET and a POST without a body both send "{}".
    map.Set(methodWord + "_params", Boxed(methodWord == GET || json.empty() ? std::string("{}") : json));
    map.Set("callback_obj", Boxed("NativePluginEventHandler"));
    map.Set("callback_method", Boxed(CALLBACK_NAME));
    // The reply names its request by this key, and HandleMessageCallback looks it up in the
    // pending list.
    map.Set("callback_key", Boxed(request->requestKey));

    const auto [accepted, answer] = Modules::Native::OpenProtocol::Invoke(
        "base/" + methodWord + "Request", Boxed::NewDictionary(std::move(map)));
    if (accepted) {
        Logger()->Debug("请求ob服务器：" + url + "发送内容: " + json);
        Pending().push_back(request);
        EnsureSweep();
    } else {
        // A refused request never enters the list. Its fail callback runs before SendRequest
        // returns, so the caller does not have the request pointer yet, and an exception from that
        // callback reaches the caller.
        request->isDone = true;
        request->OnFail(999, "引用层访问错误！");
    }
    return request;
}

void OBServerDataRequest::OnFail(std::int32_t status, const std::string& info) {
    Logger()->InfoFormat("status: {0}\ninfo: {1}\nurl: {2}", status, info, url);
    if (onFail) {
        onFail(OBServerRequestFailInfo{status, info});
    }
}

void OBServerDataRequest::OnSuccess(const OBJsonObject& data) {
    Logger()->Debug("请求成功：" + url);
    if (onSuccess) {
        onSuccess(data);
    }
}

// No callback runs and isDone stays false. A reply that arrives later finds no such key and is
// skipped; a second call changes nothing.
void OBServerDataRequest::Abort() {
    auto& list = Pending();
    list.erase(std::remove(list.begin(), list.end(), shared_from_this()), list.end());
}

void OBServerDataRequest::HandleMessageCallback(const std::string& text) {
    const auto& log = Logger();
    log->Debug(text);
    std::optional<OBJsonObject> reply;
    // Text that cannot be parsed names no request, so no one can be told: the pending requests
    // stay in the list and run into their deadlines.
    try {
        reply = OBJson::Deserialize(text);
    } catch (const std::exception& e) {
        log->Warn("无法解析服务端的回复", e);
        return;
    }
    if (!reply) {
        return;
    }
    const auto entries = reply->AsDictionary();
    if (!entries) {
        return;
    }
    for (const auto& entry : *entries) {
        // Named, not bound: clang 14 cannot capture a structured binding in the lambda below.
        const auto& key = entry.first;
        const auto& envelope = entry.second;
        const auto fields = envelope.AsDictionary();
        // Checked before the lookup, so a request whose envelope is not an object stays pending
        // until it times out.
        if (!fields) {
            continue;
        }
        auto& list = Pending();
        const auto found = std::find_if(list.begin(), list.end(),
                                        [&](const auto& request) { return request->requestKey == key; });
        // The key is unknown when its request has already been answered, timed out or been
        // aborted.
        if (found == list.end()) {
            continue;
        }
        // This copy keeps the request alive: the erase below drops the list's reference, which may
        // be the last one, and makes found invalid.
        const std::shared_ptr<OBServerDataRequest> request = *found;
        request->isDone = true;
        // Out of the list before any callback runs, so a callback may send new requests.
        list.erase(found);

        std::int32_t code = 999;
        std::string info = "无法获取状态及信息";
        bool success = false;
        bool known = true;
        const OBJsonObject* resultCode = fields->Find("resultCode");
        const OBJsonObject* resultMessage = fields->Find("resultMessage");
        const OBJsonObject* status = fields->Find("status");
        const OBJsonObject* message = fields->Find("message");
        // A form counts only with both of its fields, and this one is tried first when an envelope
        // has all four. A resultCode of 0 is a success, while a status of 0 is a failure reported
        // with code 0.
        if (resultCode && resultMessage) {
            code = ReadCode(*resultCode);
            info = TextOf(resultMessage);
            success = code == 0;
        } else if (status && message) {
            code = ReadCode(*status);
            info = TextOf(message);
            success = code == 1;
        } else {
            known = false;
            log->DebugFormat("无法解析服务端返回的数据，url:{0}, response: {1}", request->url,
                             OBJson::Serialize(envelope));
        }
        const OBJsonObject* data = fields->Find("data");
        Guarded([&] {
            // Success also needs a data field; without one the request goes to OnFail with the
            // code and text it carried.
            if (known && success && data) {
                request->OnSuccess(*data);
            } else {
                request->OnFail(code, info);
            }
        });
    }
}

void OBServerDataRequest::LoopCheck() {
    const auto now = std::chrono::steady_clock::now();
    std::vector<std::shared_ptr<OBServerDataRequest>> expired;
    auto& list = Pending();
    // The expired requests are only collected in this pass and their callbacks run afterwards,
    // because a callback may send a request and so change the list while it is being walked.
    std::erase_if(list, [&](const std::shared_ptr<OBServerDataRequest>& request) {
        if (request->isDone) {
            return true;
        }
        if (now >= request->timeOut) {
            expired.push_back(request);
            return true;
        }
        return false;
    });
    for (const auto& request : expired) {
        // Set before the callback, so that IsDone already answers true inside it.
        request->isDone = true;
        Guarded([&] { request->OnFail(kTimeoutStatus, "请求超时"); });
    }
}

} // namespace Orbina::Net::Default
