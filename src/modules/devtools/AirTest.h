#pragma once
// The hook for the remote UI-automation tool: when the installed package carries "airtest.json",
// the launcher's start-up creates the automation SDK's command listener (a persistent scene object
// with the SDK's manager component), and every command it delivers (on the main thread, in the
// component's per-frame update) is forwarded to the running game's Lua function
// ob.Cheat.onCommandReceived(groupName, buttonName, arg).

#include <memory>
#include <string>

#include "foundation/logging/ILog.h"
#include "platform/automation/AutomationManager.h"
#include "platform/engine/Ref.h"

namespace Orbina::Modules {

class AirTest {
public:
    AirTest() = delete;

    // The name of the listener's scene object.
    static constexpr const char* kListenerName = "AirTestListener";

    // Called once by the launcher: creates the listener when the package holds "airtest.json"
    // (logging "Startup" at info level); otherwise does nothing.
    static void Startup();
    // Creates the listener once; with force an existing one is destroyed first and made again.
    static void Initialize(bool force = false);
    // Forwards one command to Lua. Dropped silently unless the Lua host is initialised, its game
    // has started and it has a machine, and unless ob.Cheat.onCommandReceived is a function; a
    // failing call is logged as "LUA: <message>\n <stack trace>" and not retried.
    static void OnCommandReceived(const std::string& groupName, const std::string& buttonName,
                                  const std::string& arg);

    // The listener's component, or none.
    static const Engine::Ref<Automation::AutomationManager>& Instance() { return _instance; }

private:
    static const std::shared_ptr<Log::ILog>& Logger();
    static inline Engine::Ref<Automation::AutomationManager> _instance;
};

} // namespace Orbina::Modules
