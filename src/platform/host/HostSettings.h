#pragma once
// The desktop host's settings: what it answers for the device, the app and the child, read from a
// JSON file (the project README lists every key). Every key is optional; a key of the wrong
// JSON type is refused with a FormatException naming it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/runtime/Boxed.h"

namespace Host {

struct HostSettings {
    std::string networkType = "WIFI";
    std::int64_t freeSpaceBytes = 4294967296; // 4 GiB
    bool debug = false;
    // The app configuration object answered to "base/getAppConfig" (null: none, the command fails).
    Runtime::Boxed appConfig = Runtime::Boxed::NewDictionary();
    // Put into the app configuration as "supportEngineProtocol": 1 or 0; also makes the host answer
    // the game status with its engine-protocol actions.
    bool supportEngineProtocol = false;
    // The maker's server: answered to "base/getBaseUrl", and the only place the relay sends to.
    std::string baseUrl;
    std::string hotFixPath;
    int childAge = 5;
    std::string verifyAnswer = "1";
    int verifyDelayFrames = 1;
    // Frames between the host's trigger and its callback (END_SPLASH, the engine-protocol actions).
    int callbackDelayFrames = 1;
    int relayTimeoutSeconds = 10;
    // Values the host app persisted (GamePersistHelper), the app's manifest meta-data (null: the
    // app has none), the shared preferences to start with (string values) and the file that keeps
    // them (empty: kept in memory only).
    Runtime::Boxed persist = Runtime::Boxed::NewDictionary();
    Runtime::Boxed metaData;
    Runtime::Boxed sharedPreferences = Runtime::Boxed::NewDictionary();
    std::filesystem::path sharedPreferencesFile;
    // Answers of the platform class's string methods by method name (getDeviceModel, getAppID,
    // getLanguage, getBoxChannelData).
    Runtime::Boxed platform = Runtime::Boxed::NewDictionary();
    // App keys the host reports as installed (and as downloaded APKs).
    Runtime::Boxed installedApps = Runtime::Boxed::NewList();
    // Reply data by command path, in place of the built-in answer.
    Runtime::Boxed replies = Runtime::Boxed::NewDictionary();

    // Reads the settings file; a relative sharedPreferencesFile is taken relative to the file's
    // folder. IOException when it cannot be read, FormatException when it is not a JSON object or
    // a key has the wrong type.
    static HostSettings Load(const std::filesystem::path& file);
    // The settings file's text, unchecked; IOException when it cannot be read.
    static std::string ReadText(const std::filesystem::path& file);
    // The same from JSON text; relative paths stay relative to `baseFolder`.
    static HostSettings Parse(std::string_view json, const std::filesystem::path& baseFolder = {});
};

} // namespace Host
