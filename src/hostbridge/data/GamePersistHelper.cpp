/*
 * Reads the host app's persisted values through static calls on one Java class. The typed readers
 * choose a Java method by name and hand key and default to the CallStatic template, which asks
 * Reachable before it calls.
 */
#include "hostbridge/data/GamePersistHelper.h"

namespace Orbina::Modules::Data {

using Runtime::Boxed;

Java::JavaClass GamePersistHelper::platformSystemClass() {
    static const Java::CachedClass handle(kClassName);
    return handle.Get();
}

void GamePersistHelper::CallStatic(std::string_view method, const std::vector<Runtime::Boxed>& args) {
    // Reachable tests for the editor first, so in the editor this check does not bind the class.
    // Without a host the call is dropped silently.
    if (!Reachable())
        return;
    platformSystemClass().CallStatic(method, args);
}

bool GamePersistHelper::CallStaticForBool(const std::string& key, bool defaultVal) {
    return CallStatic<bool>("getBoolForKey", {Boxed(key), Boxed(defaultVal)});
}
int GamePersistHelper::CallStaticForInt(const std::string& key, int defaultVal) {
    // With a default of 5, a missing key gives 5 from the host, but no host at all gives 0.
    return CallStatic<int>("getIntegerForKey", {Boxed(key), Boxed(defaultVal)});
}
float GamePersistHelper::CallStaticForFloat(const std::string& key, float defaultVal) {
    return CallStatic<float>("getFloatForKey", {Boxed(key), Boxed(defaultVal)});
}
double GamePersistHelper::CallStaticForDouble(const std::string& key, double defaultVal) {
    return CallStatic<double>("getDoubleForKey", {Boxed(key), Boxed(defaultVal)});
}
std::optional<std::string> GamePersistHelper::CallStaticForString(const std::string& key,
                                                                  const std::string& defaultVal) {
    return CallStatic<std::optional<std::string>>("getStringForKey", {Boxed(key), Boxed(defaultVal)});
}

} // namespace Orbina::Modules::Data
