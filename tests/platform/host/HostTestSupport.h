#pragma once
// Shared pieces of the host tests: a callback receiver on "NativePluginEventHandler" and a
// shortcut to send a command through the bridge as the system does.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/host/DesktopHost.h"
#include "platform/java/JavaObject.h"

namespace HostTests {

class CallbackReceiver : public Engine::Behaviour {
public:
    std::shared_ptr<std::vector<std::string>> got = std::make_shared<std::vector<std::string>>();
    void END_SPLASH() { got->push_back("END_SPLASH"); }
    void VERIFY_CALLBACK(const std::string& s) { got->push_back("VERIFY_CALLBACK:" + s); }
    void V3D_NCI(const std::string& s) { got->push_back("V3D_NCI:" + s); }
    void SERVER_DATA_EXCHANGE_CALLBACK(const std::string& s) { got->push_back("SERVER:" + s); }
};

ORBINA_TYPE(CallbackReceiver, "Tests.HostCallbackReceiver", "host_tests") {
    ORBINA_METHOD(END_SPLASH);
    ORBINA_METHOD(VERIFY_CALLBACK);
    ORBINA_METHOD(V3D_NCI);
    ORBINA_METHOD(SERVER_DATA_EXCHANGE_CALLBACK);
}

inline std::shared_ptr<CallbackReceiver> MakeReceiver() {
    auto go = Engine::GameObject::Create(Host::DesktopHost::kCallbackObject);
    return go->AddComponent<CallbackReceiver>().Lock();
}

// The reply text of one command sent over the platform class, as the system's transport sends it.
inline std::optional<std::string> Command(const std::string& url) {
    Java::JavaClass platform(Host::DesktopHost::kPlatformSystemClass);
    return platform.CallStatic<std::optional<std::string>>("openProtocol", {Runtime::Boxed(url)});
}

} // namespace HostTests
