#include "foundation/app/info/Info.h"

#include <exception>
#include <optional>

#include "foundation/app/AppHooks.h"
#include "foundation/logging/LogManager.h"

namespace Orbina::App {

namespace {

const std::shared_ptr<Log::ILog>& log() {
    static const std::shared_ptr<Log::ILog> logger = Log::LogManager::GetLogger("Orbina.App.Info");
    return logger;
}

// The host value as an integer through the general conversion; a value it cannot read (a word, an
// object, a number beyond 32 bits) is logged and gives nothing, so start-up goes on with the
// default rather than failing on a bad host answer.
std::optional<std::int32_t> IntegerOf(const char* key, const OBJsonObject& value) {
    try {
        return value.AsInt();
    } catch (const std::exception& e) {
        if (log()->IsWarnEnabled())
            log()->WarnFormat("The host's \"{0}\" value {1} is not an integer ({2}); the default is kept.",
                              key, value.ToString(), Runtime::ExceptionText(e));
        return std::nullopt;
    }
}

} // namespace

void Info::Initialize() {
    if (_isInitialize)
        return;
    _isInitialize = true;
    IsDebug = AppHooks::Debug();
    const std::shared_ptr<OBJsonDictionary> appConfig = AppHooks::AppConfig();
    DeviceRamSize = 2048;
    SupportEngineProtocol = false;
    if (!appConfig)
        return;
    OBJsonObject value;
    if (appConfig->TryGetValue("ram", value)) {
        if (const auto ram = IntegerOf("ram", value))
            DeviceRamSize = *ram;
    }
    if (appConfig->TryGetValue("supportEngineProtocol", value)) {
        if (const auto protocol = IntegerOf("supportEngineProtocol", value))
            SupportEngineProtocol = *protocol == 1;
    }
}

} // namespace Orbina::App
