#pragma once
// The adapter through which Lua scripts start the in-game debug console and add their own buttons
// to its options panel.

#include <functional>
#include <string>

#include "platform/console/ConsoleOptions.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Modules::DVDebugger {

class DVDebuggerManager {
public:
    DVDebuggerManager() = delete;

    // Starts the debug console (once).
    static void Init();
    // Adds a button labelled name in the category, run by the console's panel, and returns its
    // definition. A button of the same label in that category is replaced.
    static Console::ActionOption FromMethod(const std::string& name, std::function<void()> callback,
                                            const std::string& category = "Default", int sortPriority = 0);
};

ORBINA_TYPE(DVDebuggerManager, "Orbina.Modules.DVDebugger.DVDebuggerManager", "orbina_modules_devtools") {
    ORBINA_METHOD(Init);
    t.Method<&DVDebuggerManager::FromMethod>("FromMethod").Defaults({std::string("Default"), 0});
}

} // namespace Orbina::Modules::DVDebugger
