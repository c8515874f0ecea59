#pragma once
// GamePersistHelper: typed reads of values the host app persisted, through the host class
// "com.velmor.orbina.vireo.GamePersistHelper" (bound on first use). The host applies the caller's
// default when it has no value; without a host the zero value is returned, not the default.
// Failures inside the bridge reach the caller.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/java/JavaObject.h"
#include "platform/runtime/Boxed.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Modules::Data {

class GamePersistHelper {
public:
    GamePersistHelper() = delete;

    static constexpr const char* kClassName = "com.velmor.orbina.vireo.GamePersistHelper";

    static Java::JavaClass platformSystemClass();

    static void CallStatic(std::string_view method, const std::vector<Runtime::Boxed>& args = {});
    template <class T>
    static T CallStatic(std::string_view method, const std::vector<Runtime::Boxed>& args = {}) {
        if (!Reachable()) {
            if constexpr (std::is_same_v<T, std::optional<std::string>>)
                return std::nullopt;
            else
                return T{};
        }
        return platformSystemClass().CallStatic<T>(method, args);
    }

    static bool CallStaticForBool(const std::string& key, bool defaultVal);
    static int CallStaticForInt(const std::string& key, int defaultVal);
    static float CallStaticForFloat(const std::string& key, float defaultVal);
    static double CallStaticForDouble(const std::string& key, double defaultVal);
    // nullopt without a host.
    static std::optional<std::string> CallStaticForString(const std::string& key,
                                                          const std::string& defaultVal);

private:
    static bool Reachable() { return !Engine::Application::IsEditor() && platformSystemClass().IsBound(); }
};

namespace GamePersistHelperScript {
// CallStatic with the method name as a string, the form scripts pass.
inline void CallStatic(const std::string& method, const std::vector<Runtime::Boxed>& args) {
    GamePersistHelper::CallStatic(method, args);
}
} // namespace GamePersistHelperScript

// Scripts reach every operation (the typed CallStatic through the untyped one).
ORBINA_TYPE(GamePersistHelper, "Orbina.Modules.Data.GamePersistHelper", "orbina_hostbridge") {
    t.Method<&GamePersistHelperScript::CallStatic>("CallStatic").Defaults({Runtime::Boxed()});
    ORBINA_METHOD(CallStaticForBool);
    ORBINA_METHOD(CallStaticForInt);
    ORBINA_METHOD(CallStaticForFloat);
    ORBINA_METHOD(CallStaticForDouble);
    ORBINA_METHOD(CallStaticForString);
}

} // namespace Orbina::Modules::Data
