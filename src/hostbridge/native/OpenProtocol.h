#pragma once
// OpenProtocol: the sender of URL-style host commands ("orbina://area/command?{json}") and the
// reader of the host's reply envelope {"status", "message", "data"}.
//
// Invoke answers (success, data). A missing host, an empty reply and a reply that does not read
// as the envelope are logged ("应用层接口{0}返回有误！" with the URL, logger "openProtocol") and give
// (false, null); a status other than 1 gives (false, null) silently; a success without data gives
// (true, null). The data text is parsed as JSON; a bare word, a bare 0, a word that only starts
// like a number ("12ab") and a text that does not parse arrive as the data text itself, a string.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/json/OBJsonObject.h"
#include "platform/runtime/Boxed.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Modules::Native {

class OpenProtocol {
public:
    OpenProtocol() = delete;

    static constexpr std::string_view kPrefix = "orbina://";

    // The reply envelope.
    class OpenProtocolReturnData {
    public:
        std::int32_t Status() const { return status_; }
        void SetStatus(std::int32_t v) { status_ = v; }
        const std::string& Message() const { return message_; }
        void SetMessage(std::string v) { message_ = std::move(v); }
        const std::string& Data() const { return data_; }
        void SetData(std::string v) { data_ = std::move(v); }

    private:
        std::int32_t status_ = 0;
        std::string message_;
        std::string data_;
    };

    using Result = std::pair<bool, std::optional<OBJsonObject>>;

    // Sends the command `url` (the prefix added when missing) with the argument object written as
    // JSON after "?" when it is not null.
    static Result Invoke(std::string_view url, const Runtime::Boxed& keyValueObject = nullptr);
    static Result Invoke(std::string_view url, const OBJsonObject& keyValueObject);

    // The payload of a reply's data text (nullopt for an empty text), by the rule above.
    static std::optional<OBJsonObject> ReadData(const std::string& data);
};

ORBINA_TYPE(OpenProtocol::OpenProtocolReturnData, "Orbina.Modules.Native.OpenProtocol+OpenProtocolReturnData",
            "orbina_hostbridge") {
    ORBINA_PROPERTY(Status);
    ORBINA_PROPERTY(Message);
    ORBINA_PROPERTY(Data);
}

} // namespace Orbina::Modules::Native
