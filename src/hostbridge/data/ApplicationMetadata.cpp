/*
 * Reads the Android manifest's meta-data entries through Java calls. The typed getters go through
 * Read, which fetches the bundle from metaDataBundle, and the first such fetch runs ReadBundle.
 * ReadBundle and Read both log a std::exception and go on with a fallback value.
 */
#include "hostbridge/data/ApplicationMetadata.h"

#include <exception>

#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/java/Bridge.h"

namespace Orbina::Modules::Data {

namespace {

using Runtime::Boxed;

Java::JavaObject ReadBundle() {
    try {
        Java::JavaClass packageManagerClass("android.content.pm.PackageManager");
        Java::JavaClass player(Java::Bridge::kPlayerClassName);
        Java::JavaObject activity = player.GetStatic<Java::JavaObject>("currentActivity");
        Java::JavaObject packageManager = activity.Call<Java::JavaObject>("getPackageManager");
        // Without this flag Android leaves metaData null in the info it returns.
        const int getMetaData = packageManagerClass.GetStatic<int>("GET_META_DATA");
        Java::JavaObject info = packageManager.Call<Java::JavaObject>(
            "getApplicationInfo", {Boxed(Engine::Application::Identifier()), Boxed(getMetaData)});
        return info.Get<Java::JavaObject>("metaData");
    } catch (const std::exception& e) {
        Engine::Debug::LogException(e);
    }
    return Java::JavaObject();
}

// T, the Java method and the boxed default have to agree in type. The default is only for the
// bundle to apply when it lacks the key: GetInt("k", 5) gives 5 for an absent key, but 0 when the
// call itself throws.
template <class T>
T Read(const char* method, const std::string& key, Boxed defaultValue, T failure) {
    try {
        return ApplicationMetadata::metaDataBundle().Call<T>(method, {Boxed(key), std::move(defaultValue)});
    } catch (const std::exception& e) {
        Engine::Debug::LogException(e);
    }
    return failure;
}

} // namespace

Java::JavaObject ApplicationMetadata::metaDataBundle() {
    static const Java::BackendBound<Java::JavaObject> bundle(ReadBundle);
    return bundle.Get();
}

bool ApplicationMetadata::GetBoolean(const std::string& key, bool defaultValue) {
    return Read<bool>("getBoolean", key, Boxed(defaultValue), false);
}
int ApplicationMetadata::GetInt(const std::string& key, int defaultValue) {
    return Read<int>("getInt", key, Boxed(defaultValue), 0);
}
float ApplicationMetadata::GetFloat(const std::string& key, float defaultValue) {
    return Read<float>("getFloat", key, Boxed(defaultValue), 0.0f);
}
std::string ApplicationMetadata::GetString(const std::string& key, const std::string& defaultValue) {
    return Read<std::string>("getString", key, Boxed(defaultValue), std::string());
}

} // namespace Orbina::Modules::Data
