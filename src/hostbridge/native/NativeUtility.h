#pragma once
// NativeUtility: the host's network type, bundle support, Lua hot-fix folder and app
// configuration. GetNetworkType and GetAppConfig answer the app-info library's host hooks
// (App::AppHooks), together with NativeProtocol::GetDebug; the start-up code installs them.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/json/OBJsonObject.h"

namespace Orbina::Modules::Native {

class NativeUtility {
public:
    NativeUtility() = delete;

    // "" when the command fails.
    static std::string GetNetworkType();
    static bool GetIsSupportBundle();
    static std::string GetHotFixPath(std::int32_t type = 3);
    // The host's app configuration: an empty dictionary when the host gave no text; null when the
    // text does not unwrap to an object within three re-reads of a string value (a re-read that
    // gives no value or does not parse counts as not unwrapping).
    static std::shared_ptr<OBJsonDictionary> GetAppConfig();
};

} // namespace Orbina::Modules::Native
