#include "foundation/app/AppHooks.h"

namespace Orbina::App {

namespace {

AppHooks& Table() {
    static AppHooks hooks;
    return hooks;
}

// Every member is a std::function of the same size: a member added without a line in Missing()
// fails here instead of going unnoticed by the start-up check.
static_assert(sizeof(AppHooks) == 3 * sizeof(std::function<void()>));

} // namespace

void AppHooks::Install(AppHooks hooks) {
    Table() = std::move(hooks);
}

void AppHooks::Reset() {
    Table() = AppHooks();
}

const AppHooks& AppHooks::Installed() {
    return Table();
}

std::vector<std::string> AppHooks::Missing() const {
    std::vector<std::string> missing;
    if (!GetDebug)
        missing.emplace_back("GetDebug");
    if (!GetAppConfig)
        missing.emplace_back("GetAppConfig");
    if (!GetNetworkType)
        missing.emplace_back("GetNetworkType");
    return missing;
}

bool AppHooks::Debug() {
    const auto& hook = Table().GetDebug;
    return hook ? hook() : false;
}

std::shared_ptr<OBJsonDictionary> AppHooks::AppConfig() {
    const auto& hook = Table().GetAppConfig;
    return hook ? hook() : std::make_shared<OBJsonDictionary>();
}

std::string AppHooks::NetworkType() {
    const auto& hook = Table().GetNetworkType;
    return hook ? hook() : std::string();
}

} // namespace Orbina::App
