#pragma once
// Process-wide app and device state, initialised once from the Android host by Initialize and
// written by other parts at any time (language, screen size, Lua hot-fix folder, network state).
// Main thread only.
//
// The host is asked through AppHooks, which the start-up code fills from the host bridge. Until
// then (or for a member left empty) the answers are those of a run without a host: debug off, an
// empty app configuration, no network type ("").

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/json/OBJsonObject.h"
#include "platform/engine/Vector2.h"

namespace Orbina::App {

class Info {
public:
    Info() = delete;

    // Once per process: IsDebug from the host's debug flag; DeviceRamSize from the host's "ram"
    // (2048 without it) and SupportEngineProtocol from its "supportEngineProtocol" being 1 (false
    // without it). A value the general conversion cannot read as an integer (the text "4096" reads
    // as 4096; "abc" or an object does not) logs a warning and keeps the default. Later calls do
    // nothing.
    static void Initialize();

    static constexpr bool IsOBPackage() { return true; }

    static inline bool _isInitialize = false;
    // The selected language code.
    static inline std::string Lang = "en";
    static inline bool IsDebug = false;
    static inline Engine::Vector2 ScreenSize = Engine::Vector2(0.0f, 0.0f);
    // The host's hot-fix folder for Lua scripts.
    static inline std::string LuaHotFixPath;
    static inline std::int32_t DeviceRamSize = 0;
    static inline bool SupportEngineProtocol = false;
    // The latest network type the host reported ("" until it reports one).
    static inline std::string NetState;
};

} // namespace Orbina::App
