#pragma once
// What the host bridge takes from higher libraries. The start-up code installs all of it at once;
// until a member is installed the bridge behaves as a run without that service: the engine-protocol
// query answers false, the splash close and the server replies go nowhere, the child's age is
// unknown (-1) and the on-screen analytics list is never shown.
//
// Main thread only, like the callbacks that read it.

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace Orbina::HostBridge {

struct HostBridgeHooks {
    // Whether the host speaks the engine protocol (the app info's flag).
    std::function<bool()> SupportEngineProtocol{};
    // Closes the launcher's splash once the host has ended its own.
    std::function<void()> CloseSplash{};
    // The server request replies ("SERVER_DATA_EXCHANGE_CALLBACK").
    std::function<void(const std::string& json)> HandleServerMessage{};
    // The child's age for the analytics events, -1 when unknown.
    std::function<int()> GetAge{};
    // The addressable object of that address, instantiated synchronously (null when missing): the
    // on-screen analytics list and its lines.
    std::function<Engine::Ref<Engine::GameObject>(const std::string& address)> InstantiateTip{};
    // Writes the text of one line of that list.
    std::function<void(const Engine::Ref<Engine::GameObject>& line, const std::string& text)> SetTipText{};

    // Replaces every hook; a member left empty keeps the run-without-service behaviour.
    static void Install(HostBridgeHooks hooks);
    // Back to no hooks at all.
    static void Reset();
    static const HostBridgeHooks& Installed();
    // The names of the members left empty, in declaration order.
    std::vector<std::string> Missing() const;
};

} // namespace Orbina::HostBridge
