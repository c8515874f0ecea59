/*
 * Forwards to the debug console: one call starts it, the other registers an action.
 */
#include "modules/devtools/DVDebuggerManager.h"

#include "platform/console/DebugConsole.h"

namespace Orbina::Modules::DVDebugger {

void DVDebuggerManager::Init() {
    Console::DebugConsole::Init();
}

Console::ActionOption DVDebuggerManager::FromMethod(const std::string& name, std::function<void()> callback,
                                                    const std::string& category, int sortPriority) {
    // The name fills two of the option's fields, and the callback is moved in, leaving the
    // parameter unusable afterwards.
    Console::ActionOption option{name, category, sortPriority, name, std::move(callback)};
    Console::ConsoleOptions::AddAction(option);
    return option;
}

} // namespace Orbina::Modules::DVDebugger
