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

// A settings text of the right form with a key of the wrong type, and what its refusal says.
struct BadSettings {
    const char* json;
    const char* message;
};
inline std::vector<BadSettings> BadlyTypedSettings() {
    return {
        {R"({"debug": "yes"})", "\"debug\" must be true or false"},
        {R"({"childAge": 1.5})", "\"childAge\" must be a whole number"},
        {R"({"verifyDelayFrames": -1})", "\"verifyDelayFrames\" must be a whole number from 0"},
        {R"({"callbackDelayFrames": "2"})", "\"callbackDelayFrames\" must be a whole number"},
        {R"({"persist": []})", "\"persist\" must be an object"},
        {R"({"platform": null})", "\"platform\" must be an object"},
        {R"({"sharedPreferences": {"a": 1}})", "\"sharedPreferences.a\" must be a string"},
        {R"({"sharedPreferencesFile": 1})", "\"sharedPreferencesFile\" must be a string"},
        {R"({"installedApps": "a"})", "\"installedApps\" must be an array"},
        {R"([1])", "must be a JSON object"},
        {R"({"freeSpaceBytes": "4GB"})", "\"freeSpaceBytes\" must be a whole number"},
        {R"({"freeSpaceBytes": 4.5e9})", "\"freeSpaceBytes\" must be a whole number"},
        {R"({"relayTimeoutSeconds": 0})", "\"relayTimeoutSeconds\" must be a whole number"},
        {R"({"childAge": 3000000000})", "\"childAge\" must be a whole number"},
        {R"({"networkType": null})", "\"networkType\" must be a string"},
        {R"({"appConfig": "ram"})", "\"appConfig\" must be an object"},
        {R"({"metaData": 1})", "\"metaData\" must be an object"},
    };
}

} // namespace HostTests
