#pragma once
// The headless hub's standard output: its log lines and one progress bar that scripts draw while a
// long task runs. On a terminal the bar is redrawn in place and a line written while it shows goes
// above it; elsewhere (a log file, a pipe) the bar becomes one line for each further tenth of the
// task reached. Safe to call from any thread.
//
//   HubConsole.ShowProgress("[lua] downloading Balloons", state.progress)   -- from Lua

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Startup {

class HubConsole {
public:
    HubConsole() = delete;

    // Whether the output is a terminal.
    static bool IsTerminal();
    // Shows the task `label` at `progress`, 0 to 1 (clamped; not a number counts as 0). Reaching 1
    // ends the bar; so does a report with another label, which starts a bar of its own.
    static void ShowProgress(const std::string& label, float progress);
    // Writes one line (given without its newline), above the bar when one shows.
    static void WriteLine(std::string_view line);

    // The output and whether it counts as a terminal, in place of standard output (a terminal when
    // the system says so); any bar showing is forgotten. ResetOutput goes back to standard output.
    static void SetOutput(std::FILE* file, bool terminal);
    static void ResetOutput();
};

ORBINA_TYPE(HubConsole, "Orbina.Startup.HubConsole", "orbina_startup") {
    ORBINA_METHOD(IsTerminal);
    ORBINA_METHOD(ShowProgress);
}

} // namespace Orbina::Startup
