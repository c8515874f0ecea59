/*
 * Turns log lines and exceptions into crash reports, sends them through the installed host route
 * and optionally records them. Once started, engine messages enter at OnLogMessage, pass the
 * severity level and the filter, and continue to PrintLog or ReportException, which can also be
 * called directly. Settings, hooks and recorded reports share one State behind one mutex. Hooks
 * are copied out under that mutex and called after it is released, so a hook may call back into
 * the agent.
 */
#include "platform/crash/CrashlensAgent.h"

#include <mutex>

#include "platform/engine/Application.h"
#include "platform/runtime/Delegate.h"

namespace Crash {

namespace {

// The mutex guards every other member. It is not recursive, so code holding it must not call an
// agent method that locks again.
struct State {
    std::mutex mutex;
    bool route = false;
    CrashlensAgentHooks hooks;
    std::string userId;
    bool debugMode = false;
    LogSeverity autoReportLevel = LogSeverity::LogError;
    bool started = false;
    bool recording = false;
    std::vector<CrashReport> reports;
};

State& S() {
    static State s;
    return s;
}

using LogHandler = Runtime::Delegate<void(const std::string&, const std::string&, Engine::LogType)>;
// Start and Stop both pass this one delegate, so what is removed is what was added.
LogHandler& Handler() {
    static LogHandler handler(&CrashlensAgent::OnLogMessage);
    return handler;
}

// Set per thread: while one thread is inside a hook, engine messages logged by other threads are
// still reported.
thread_local bool tl_sending = false;

// The destructor clears the flag even when the hook throws; otherwise this thread's later engine
// messages would all be dropped.
struct SendingScope {
    SendingScope() { tl_sending = true; }
    ~SendingScope() { tl_sending = false; }
};

// Takes the lock itself, so callers must have released it. The report is discarded unless
// recording is on at this moment.
void Record(CrashReport report) {
    std::lock_guard lock(S().mutex);
    if (S().recording)
        S().reports.push_back(std::move(report));
}

} // namespace

int CrashlensAgent::HostLogType(LogSeverity severity) {
    switch (severity) {
    case LogSeverity::Log:
        return 0;
    case LogSeverity::LogDebug:
        return 1;
    case LogSeverity::LogInfo:
        return 2;
    case LogSeverity::LogWarning:
        return 3;
    // Three severities share host type 4, so the severity cannot be recovered from the host type
    // alone.
    case LogSeverity::LogAssert:
    case LogSeverity::LogError:
    case LogSeverity::LogException:
        return 4;
    }
    // Reached only by a value outside the enumeration, which is treated as a plain log.
    return 0;
}

LogSeverity CrashlensAgent::SeverityOf(Engine::LogType type) {
    switch (type) {
    case Engine::LogType::Log:
        return LogSeverity::LogInfo;
    case Engine::LogType::Warning:
        return LogSeverity::LogWarning;
    case Engine::LogType::Assert:
        return LogSeverity::LogAssert;
    case Engine::LogType::Error:
        return LogSeverity::LogError;
    case Engine::LogType::Exception:
        return LogSeverity::LogException;
    }
    return LogSeverity::Log;
}

bool CrashlensAgent::IsRouteToHost() {
    std::lock_guard lock(S().mutex);
    return S().route;
}
void CrashlensAgent::SetRouteToHost(bool on) {
    std::lock_guard lock(S().mutex);
    S().route = on;
}
// A false answer leaves the route as it was: probing can turn it on but not off.
bool CrashlensAgent::ProbeHost() {
    HostProbe probe;
    {
        std::lock_guard lock(S().mutex);
        probe = S().hooks.Probe;
    }
    bool open = false;
    {
        // The probe runs under the sending flag too, so engine messages it logs on this thread are
        // not reported.
        SendingScope sending;
        open = probe && probe();
    }
    if (open)
        SetRouteToHost(true);
    return open;
}

void CrashlensAgent::SetUserId(std::string userId) {
    std::lock_guard lock(S().mutex);
    S().userId = std::move(userId);
}
std::string CrashlensAgent::UserId() {
    std::lock_guard lock(S().mutex);
    return S().userId;
}

void CrashlensAgent::SetDebugMode(bool on) {
    std::lock_guard lock(S().mutex);
    S().debugMode = on;
}
bool CrashlensAgent::IsDebugMode() {
    std::lock_guard lock(S().mutex);
    return S().debugMode;
}
void CrashlensAgent::SetAutoReportLevel(LogSeverity level) {
    std::lock_guard lock(S().mutex);
    S().autoReportLevel = level;
}
LogSeverity CrashlensAgent::AutoReportLevel() {
    std::lock_guard lock(S().mutex);
    return S().autoReportLevel;
}

void CrashlensAgent::Start() {
    {
        std::lock_guard lock(S().mutex);
        if (S().started)
            return;
        S().started = true;
    }
    // Subscribing happens outside the lock. The flag set above already makes a second Start
    // return, so the handler is not added twice.
    Engine::Application::LogMessageReceived().Add(Handler());
}
void CrashlensAgent::Stop() {
    {
        std::lock_guard lock(S().mutex);
        if (!S().started)
            return;
        S().started = false;
    }
    Engine::Application::LogMessageReceived().Remove(Handler());
}
bool CrashlensAgent::IsStarted() {
    std::lock_guard lock(S().mutex);
    return S().started;
}

void CrashlensAgent::PrintLog(LogSeverity severity, const std::string& message) {
    CrashReport report;
    report.kind = CrashReport::Kind::Log;
    report.severity = severity;
    report.logType = HostLogType(severity);
    report.message = message;
    // Stays empty when the route is off or no hook is installed; the report then goes only to
    // Record, with viaHost false.
    PrintLogRoute route;
    {
        std::lock_guard lock(S().mutex);
        if (S().route)
            route = S().hooks.PrintLog;
    }
    report.viaHost = static_cast<bool>(route);
    if (route) {
        SendingScope sending;
        route(report.logType, report.message);
    }
    // Recorded after the route has returned, because the report is moved away here and the route
    // reads its fields.
    Record(std::move(report));
}

void CrashlensAgent::ReportException(const std::string& name, const std::string& reason,
                                     const std::string& stackTrace) {
    CrashReport report;
    report.kind = CrashReport::Kind::Exception;
    report.severity = LogSeverity::LogException;
    report.logType = HostLogType(LogSeverity::LogException);
    report.name = name;
    report.reason = reason;
    report.stackTrace = stackTrace;
    report.type = 4;
    ReportExceptionRoute route;
    {
        std::lock_guard lock(S().mutex);
        if (S().route)
            route = S().hooks.ReportException;
    }
    report.viaHost = static_cast<bool>(route);
    if (route) {
        SendingScope sending;
        route(report.name, report.reason, report.stackTrace, report.type);
    }
    Record(std::move(report));
}

void CrashlensAgent::OnLogMessage(const std::string& message, const std::string& stackTrace,
                                  Engine::LogType type) {
    if (tl_sending)
        return;
    LogSeverity severity = SeverityOf(type);
    Filter filter;
    {
        std::lock_guard lock(S().mutex);
        // Compares by declaration order, where assert comes before error: at the starting level
        // LogError, engine asserts and warnings are dropped while errors and exceptions pass.
        if (severity < S().autoReportLevel)
            return;
        filter = S().hooks.IsFiltered;
    }
    // An empty message skips the filter and is still reported.
    if (!message.empty() && filter) {
        bool filtered = false;
        {
            SendingScope sending;
            filtered = filter(message);
        }
        if (filtered)
            return;
    }
    if (type == Engine::LogType::Exception) {
        // Splits at the first separator: "IOException: disk: full" gives the name "IOException"
        // and the reason "disk: full". Without a separator the whole message is the name and the
        // reason is empty.
        std::size_t colon = message.find(": ");
        std::string name = colon == std::string::npos ? message : message.substr(0, colon);
        std::string reason = colon == std::string::npos ? std::string() : message.substr(colon + 2);
        ReportException(name, reason, stackTrace);
    } else {
        PrintLog(severity, message);
    }
}

void CrashlensAgent::SetRecording(bool on) {
    std::lock_guard lock(S().mutex);
    S().recording = on;
}
bool CrashlensAgent::IsRecording() {
    std::lock_guard lock(S().mutex);
    return S().recording;
}

std::vector<CrashReport> CrashlensAgent::Reports() {
    std::lock_guard lock(S().mutex);
    return S().reports;
}
void CrashlensAgent::ClearReports() {
    std::lock_guard lock(S().mutex);
    S().reports.clear();
}

// Every member is a std::function of the same size: a member added without a line in Missing()
// fails here instead of going unnoticed by the start-up check.
static_assert(sizeof(CrashlensAgentHooks) == 4 * sizeof(std::function<void()>));

void CrashlensAgentHooks::Install(CrashlensAgentHooks hooks) {
    std::lock_guard lock(S().mutex);
    // Swapping leaves the old hooks in the parameter, which is destroyed after the lock is
    // released, so destructors of captured objects do not run under it.
    std::swap(S().hooks, hooks);
}

void CrashlensAgentHooks::Reset() {
    Install(CrashlensAgentHooks());
}

CrashlensAgentHooks CrashlensAgentHooks::Installed() {
    std::lock_guard lock(S().mutex);
    return S().hooks;
}

std::vector<std::string> CrashlensAgentHooks::Missing() const {
    std::vector<std::string> missing;
    if (!PrintLog)
        missing.emplace_back("PrintLog");
    if (!ReportException)
        missing.emplace_back("ReportException");
    if (!Probe)
        missing.emplace_back("Probe");
    if (!IsFiltered)
        missing.emplace_back("IsFiltered");
    return missing;
}

} // namespace Crash
