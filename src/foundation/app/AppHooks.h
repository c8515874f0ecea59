#pragma once
// What configuration and app info take from the host bridge, which sits above them. The start-up
// code installs it; until a member is installed the answers are those of a run without a host:
// debug off, an empty app configuration, no network type ("").
//
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/json/OBJsonObject.h"

namespace Orbina::App {

struct AppHooks {
    // The host's debug flag.
    std::function<bool()> GetDebug{};
    // The host's app configuration as a string-keyed map of JSON values; null when the host gave
    // none.
    std::function<std::shared_ptr<OBJsonDictionary>()> GetAppConfig{};
    // The host's network type text ("无网络", "WIFI", "2G" .. "5G"); "" when the host fails.
    std::function<std::string()> GetNetworkType{};

    // Replaces every hook; a member left empty keeps the answer of a run without a host.
    static void Install(AppHooks hooks);
    // Back to no hooks at all.
    static void Reset();
    static const AppHooks& Installed();
    // The names of the members left empty, in declaration order.
    std::vector<std::string> Missing() const;

    // The answers, through the installed hook or the no-host default.
    static bool Debug();
    static std::shared_ptr<OBJsonDictionary> AppConfig();
    static std::string NetworkType();
};

} // namespace Orbina::App
