#include "foundation/app/info/Info.h"

namespace Orbina::App {

namespace {

Info::HostQueries WithDefaults(Info::HostQueries queries) {
    if (!queries.GetDebug)
        queries.GetDebug = [] {
            return false;
        };
    if (!queries.GetAppConfig)
        queries.GetAppConfig = [] {
            return std::make_shared<OBJsonDictionary>();
        };
    if (!queries.GetNetworkType)
        queries.GetNetworkType = [] {
            return std::string();
        };
    return queries;
}

Info::HostQueries& Installed() {
    static Info::HostQueries queries = WithDefaults({});
    return queries;
}

} // namespace

void Info::SetHostQueries(HostQueries queries) {
    Installed() = WithDefaults(std::move(queries));
}

const Info::HostQueries& Info::GetHostQueries() {
    return Installed();
}

void Info::Initialize() {
    if (_isInitialize)
        return;
    _isInitialize = true;
    IsDebug = GetHostQueries().GetDebug();
    const std::shared_ptr<OBJsonDictionary> appConfig = GetHostQueries().GetAppConfig();
    DeviceRamSize = 2048;
    SupportEngineProtocol = false;
    if (!appConfig)
        return;
    OBJsonObject value;
    if (appConfig->TryGetValue("ram", value))
        DeviceRamSize = value.AsInt();
    if (appConfig->TryGetValue("supportEngineProtocol", value))
        SupportEngineProtocol = value.AsInt() == 1;
}

} // namespace Orbina::App
