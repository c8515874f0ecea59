#pragma once
// Crash::CrashlensAgent: the crash reporter's agent, as a stand-in. It takes the agent's own log
// lines and exception reports and, once started, the engine log; it reports each either through
// its own channel or, with the host route on, through the route the system installs (the crash
// glue's print-log and report-exception commands). With recording on (tests turn it on) every
// report is also kept for Reports(); off at start, so a long run keeps nothing.
//
// Severities map onto the host's log types: plain 0, debug 1, info 2, warning 3, assert, error and
// exception 4. Engine messages map Log -> info, Warning -> warning, Assert -> assert, Error ->
// error, Exception -> exception; an exception message "Type: reason" is reported as an exception
// named Type with that reason and type 4, everything else as a log line.
//
// An engine message whose non-empty text the installed filter matches is not reported, route on or
// off. Messages logged while a report is being sent through the route, on the same thread, are not
// reported either, so a route that logs cannot feed itself.
//
// All operations are safe from any thread; routes and the filter are called outside the agent's
// lock.

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Debug.h"

namespace Crash {

enum class LogSeverity { Log, LogDebug, LogInfo, LogWarning, LogAssert, LogError, LogException };

struct CrashReport {
    enum class Kind { Log, Exception };
    Kind kind = Kind::Log;
    // Sent through the host route (otherwise through the reporter's own channel).
    bool viaHost = false;
    // Log lines.
    LogSeverity severity = LogSeverity::Log;
    int logType = 0; // the host's log type of the severity
    std::string message;
    // Exceptions.
    std::string name;
    std::string reason;
    std::string stackTrace;
    int type = 4;
};

class CrashlensAgent {
public:
    using PrintLogRoute = std::function<void(int logType, const std::string& message)>;
    using ReportExceptionRoute = std::function<void(const std::string& name, const std::string& reason,
                                                    const std::string& stackTrace, int type)>;
    using HostProbe = std::function<bool()>;
    using Filter = std::function<bool(const std::string& message)>;

    // The host's log type of a severity (see above).
    static int HostLogType(LogSeverity severity);
    static LogSeverity SeverityOf(Engine::LogType type);

    // The host route. Off at start; the probe turns it on when it answers true.
    static bool IsRouteToHost();
    static void SetRouteToHost(bool on);
    // Runs the installed probe (false without one) and turns the route on when it answers true.
    static bool ProbeHost();

    static void SetUserId(std::string userId);
    static std::string UserId();

    // Modes: debug mode (kept for the reporter's own use) and the lowest severity of engine
    // messages reported (LogError at start).
    static void SetDebugMode(bool on);
    static bool IsDebugMode();
    static void SetAutoReportLevel(LogSeverity level);
    static LogSeverity AutoReportLevel();

    // Starts or stops taking the engine log (Application::LogMessageReceived).
    static void Start();
    static void Stop();
    static bool IsStarted();

    // The agent's own log line and exception report.
    static void PrintLog(LogSeverity severity, const std::string& message);
    static void ReportException(const std::string& name, const std::string& reason,
                                const std::string& stackTrace);
    // One engine log message, as Start() passes them.
    static void OnLogMessage(const std::string& message, const std::string& stackTrace, Engine::LogType type);

    // Keeping of reports for Reports(): off at start.
    static void SetRecording(bool on);
    static bool IsRecording();
    // Every report made while recording was on, in order.
    static std::vector<CrashReport> Reports();
    static void ClearReports();
};

// What the agent takes from the system above it: the host route (log lines and exceptions), the
// probe that tells whether the host takes crash-report commands, and the fragment filter for engine
// messages. The start-up code installs them before the agent starts; until then reports stay on the
// agent's own channel, the probe answers false and nothing is filtered. Any thread.
struct CrashlensAgentHooks {
    CrashlensAgent::PrintLogRoute PrintLog{};
    CrashlensAgent::ReportExceptionRoute ReportException{};
    CrashlensAgent::HostProbe Probe{};
    CrashlensAgent::Filter IsFiltered{};

    // Replaces every hook; a member left empty keeps the behaviour without it.
    static void Install(CrashlensAgentHooks hooks);
    // Back to no hooks at all.
    static void Reset();
    // A copy of what is installed.
    static CrashlensAgentHooks Installed();
    // The names of the members left empty, in declaration order.
    std::vector<std::string> Missing() const;
};

} // namespace Crash
