/*
 * Forwards crash-report calls to the host: the sending methods pack their arguments into a boxed
 * dictionary through Record and pass it to OpenProtocol::Invoke. AttachToAgent hands the same
 * methods to the crash reporter's agent, so its logs and exceptions leave by the route that direct
 * callers use.
 */
#include "hostbridge/crashreport/CrashlensUtility.h"

#include "hostbridge/crashreport/ErrorReport.h"
#include "hostbridge/native/OpenProtocol.h"
#include "platform/crash/CrashlensAgent.h"

namespace {

using Orbina::Modules::Native::OpenProtocol;
using Runtime::Boxed;

Boxed Record(std::initializer_list<std::pair<const char*, Boxed>> entries) {
    Runtime::BoxedDictionary map;
    for (const auto& [key, value] : entries)
        map.Set(key, value);
    return Boxed::NewDictionary(std::move(map));
}

} // namespace

void CrashlensUtility::SetUserId(const std::string& userId) {
    OpenProtocol::Invoke("crashlens/setUserId", Record({{"userId", Boxed(userId)}}));
}

void CrashlensUtility::PutUserData(const std::string& key, const std::string& value) {
    OpenProtocol::Invoke("crashlens/putUserData", Record({{"key", Boxed(key)}, {"value", Boxed(value)}}));
}

void CrashlensUtility::PrintLog(int logType, const std::string& message) {
    OpenProtocol::Invoke("crashlens/printLog",
                         Record({{"logType", Boxed(logType)}, {"message", Boxed(message)}}));
}

void CrashlensUtility::ReportException(const std::string& name, const std::string& reason,
                                       const std::string& stackTrace, int type) {
    OpenProtocol::Invoke("crashlens/reportException", Record({{"type", Boxed(type)},
                                                              {"name", Boxed(name)},
                                                              {"reason", Boxed(reason)},
                                                              {"stacktrace", Boxed(stackTrace)}}));
}

bool CrashlensUtility::IsOpenProtocol() {
    // The probe is a real command, the same one SetUserId sends, so a SetUserId whose id is meant
    // to last has to come after it.
    return OpenProtocol::Invoke("crashlens/setUserId", Record({{"userId", Boxed("init")}})).first;
}

void CrashlensUtility::AttachToAgent() {
    // The lambdas pass type on explicitly, since a default argument such as type = 4 is lost
    // behind a function object. Designated initializers have to follow the order in which the hook
    // struct declares its members.
    Crash::CrashlensAgentHooks::Install({
        .PrintLog = [](int logType, const std::string& message) { PrintLog(logType, message); },
        .ReportException = [](const std::string& name, const std::string& reason,
                              const std::string& stackTrace,
                              int type) { ReportException(name, reason, stackTrace, type); },
        .Probe = [] { return IsOpenProtocol(); },
        .IsFiltered = [](const std::string& message) { return ErrorReport::IsFilter(message); },
    });
}
