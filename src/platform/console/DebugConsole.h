#pragma once
// The in-game debug console itself: one persistent scene object, made by Init and kept across
// scene loads. Its panel shows the options registered with ConsoleOptions.

#include "platform/engine/Behaviour.h"
#include "platform/engine/Ref.h"

namespace Console {

class DebugConsole : public Engine::Behaviour {
public:
    static constexpr const char* kObjectName = "DebugConsole";

    // Starts the console once; later calls keep the running one.
    static void Init();
    // The running console, or none.
    static Engine::Ref<DebugConsole> Current();
};

} // namespace Console
