#pragma once
// CrashlensUtility: the crash reporter's host commands under "crashlens/" (user id, user data,
// log lines, exceptions). Replies are ignored except by IsOpenProtocol.

#include <string>

class CrashlensUtility {
public:
    CrashlensUtility() = delete;

    static void SetUserId(const std::string& userId);
    static void PutUserData(const std::string& key, const std::string& value);
    static void PrintLog(int logType, const std::string& message);
    static void ReportException(const std::string& name, const std::string& reason,
                                const std::string& stackTrace, int type = 4);
    // Sends "crashlens/setUserId" with the user id "init": true when the host accepts crash-report
    // commands.
    static bool IsOpenProtocol();

    // Gives the crash reporter's agent its host route (PrintLog, ReportException), its probe
    // (IsOpenProtocol) and its filter (ErrorReport::IsFilter). The route stays off until the probe
    // is run and answers true. Call before the agent starts.
    static void AttachToAgent();
};
