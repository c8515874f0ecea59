#include "hostbridge/native/OpenProtocol.h"

#include <exception>
#include <memory>

#include "foundation/json/OBJson.h"
#include "foundation/logging/LogManager.h"
#include "hostbridge/native/NativeAndroid.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Json.h"

namespace Orbina::Modules::Native {

namespace {

const std::shared_ptr<Log::ILog>& Logger() {
    static const std::shared_ptr<Log::ILog> log = Log::LogManager::GetLogger("openProtocol");
    return log;
}

constexpr std::string_view kBadReply = "应用层接口{0}返回有误！";

// The envelope of a reply text, or nullopt when the text is no JSON object mapping onto it.
std::optional<OpenProtocol::OpenProtocolReturnData> ReadEnvelope(const std::string& reply) {
    try {
        std::optional<OBJsonObject> parsed = OBJson::Deserialize(reply);
        if (!parsed || !parsed->IsDictionary())
            return std::nullopt;
        return Runtime::Unbox<OpenProtocol::OpenProtocolReturnData>(
            parsed->To(Runtime::TypeOf<OpenProtocol::OpenProtocolReturnData>()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

OpenProtocol::Result Send(std::string url, const std::optional<std::string>& json) {
    const auto& log = Logger();
    if (json) {
        url += '?';
        url += *json;
    }
    const std::optional<std::string> reply = NativeAndroid::OpenProtocol(url);
    log->Debug(url);
    log->Debug(reply ? *reply : std::string());
    if (!reply || reply->empty()) {
        log->ErrorFormat(kBadReply, url);
        return {false, std::nullopt};
    }
    // A reply that is not the envelope is a host fault like an empty one: callers get the
    // failure flag instead of an exception they do not expect.
    const auto envelope = ReadEnvelope(*reply);
    if (!envelope) {
        log->ErrorFormat(kBadReply, url);
        return {false, std::nullopt};
    }
    if (envelope->Status() != 1)
        return {false, std::nullopt};
    return {true, OpenProtocol::ReadData(envelope->Data())};
}

std::string WithPrefix(std::string_view url) {
    if (url.starts_with(OpenProtocol::kPrefix))
        return std::string(url);
    std::string out(OpenProtocol::kPrefix);
    out += url;
    return out;
}

} // namespace

std::optional<OBJsonObject> OpenProtocol::ReadData(const std::string& data) {
    if (data.empty())
        return std::nullopt;
    // The lenient reader stops after the first value and reads a malformed number word as 0 of
    // its kind, so "1.2.3" would arrive as 0.0 and "5 apples" as 5. Data that is not one whole
    // JSON value stands for its own text. Taken as it is (not re-read between quotes), so quotes
    // and backslashes inside the word survive.
    try {
        Runtime::Json::Parse(data);
    } catch (const Runtime::FormatException&) {
        return OBJsonObject(Runtime::Boxed(data));
    }
    std::optional<OBJsonObject> value;
    try {
        value = OBJson::Deserialize(data);
    } catch (const std::exception&) {
        value.reset();
    }
    // A bare 0 is text as well.
    if (!value || value->ToString() == "0")
        return OBJsonObject(Runtime::Boxed(data));
    return value;
}

OpenProtocol::Result OpenProtocol::Invoke(std::string_view url, const Runtime::Boxed& keyValueObject) {
    const auto& log = Logger();
    if (url.empty()) {
        log->Error("url is empty");
        return {false, std::nullopt};
    }
    std::optional<std::string> json;
    if (!keyValueObject.IsNull()) {
        try {
            json = OBJson::Serialize(keyValueObject);
        } catch (const Runtime::Exception& e) {
            log->Error("序列化json失败");
            log->Error(e);
            return {false, std::nullopt};
        } catch (const std::exception& e) {
            log->Error("序列化json失败");
            log->Error(e.what());
            return {false, std::nullopt};
        }
    }
    return Send(WithPrefix(url), json);
}

OpenProtocol::Result OpenProtocol::Invoke(std::string_view url, const OBJsonObject& keyValueObject) {
    if (keyValueObject.Raw().IsNull())
        return Invoke(url, Runtime::Boxed());
    const auto& log = Logger();
    if (url.empty()) {
        log->Error("url is empty");
        return {false, std::nullopt};
    }
    std::string json;
    try {
        json = OBJson::Serialize(keyValueObject);
    } catch (const Runtime::Exception& e) {
        log->Error("序列化json失败");
        log->Error(e);
        return {false, std::nullopt};
    }
    return Send(WithPrefix(url), json);
}

} // namespace Orbina::Modules::Native
