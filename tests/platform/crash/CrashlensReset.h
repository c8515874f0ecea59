#pragma once
// Puts the crash agent, which the process keeps between test cases, back to how a process starts:
// stopped, off the host's route, without hooks (a test's hooks record into that test), reports or
// recording, and with the default user id, debug mode and report level.

#include "platform/crash/CrashlensAgent.h"

namespace CrashTests {

inline void ResetCrashlensAgent() {
    using Crash::CrashlensAgent;
    CrashlensAgent::Stop();
    Crash::CrashlensAgentHooks::Reset();
    CrashlensAgent::SetRouteToHost(false);
    CrashlensAgent::SetUserId("");
    CrashlensAgent::SetDebugMode(false);
    CrashlensAgent::SetAutoReportLevel(Crash::LogSeverity::LogError);
    CrashlensAgent::ClearReports();
    CrashlensAgent::SetRecording(false);
}

} // namespace CrashTests
