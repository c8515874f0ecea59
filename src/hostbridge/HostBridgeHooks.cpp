#include "hostbridge/HostBridgeHooks.h"

namespace Orbina::HostBridge {

namespace {

HostBridgeHooks& Table() {
    static HostBridgeHooks hooks;
    return hooks;
}

// Every member is a std::function of the same size: a member added without a line in Missing()
// fails here instead of going unnoticed by the start-up check.
static_assert(sizeof(HostBridgeHooks) == 6 * sizeof(std::function<void()>));

} // namespace

void HostBridgeHooks::Install(HostBridgeHooks hooks) {
    Table() = std::move(hooks);
}

void HostBridgeHooks::Reset() {
    Table() = HostBridgeHooks();
}

const HostBridgeHooks& HostBridgeHooks::Installed() {
    return Table();
}

std::vector<std::string> HostBridgeHooks::Missing() const {
    std::vector<std::string> missing;
    const auto check = [&](bool set, const char* name) {
        if (!set)
            missing.emplace_back(name);
    };
    check(static_cast<bool>(SupportEngineProtocol), "SupportEngineProtocol");
    check(static_cast<bool>(CloseSplash), "CloseSplash");
    check(static_cast<bool>(HandleServerMessage), "HandleServerMessage");
    check(static_cast<bool>(GetAge), "GetAge");
    check(static_cast<bool>(InstantiateTip), "InstantiateTip");
    check(static_cast<bool>(SetTipText), "SetTipText");
    return missing;
}

} // namespace Orbina::HostBridge
