#pragma once
// ApplicationMetadata: reads of the app's manifest meta-data bundle. The bundle is read once, on
// first use, through the activity's package manager, and read again at the first use after the
// bridge's backend was replaced (the bundle of a backend no longer installed answers nothing); a
// failure there goes to the engine's exception log and leaves it empty. Each getter asks the bundle
// with (key, defaultValue); any failure (an empty bundle included) goes to the exception log and
// gives false, 0 or "".

#include <string>

#include "platform/java/JavaObject.h"

namespace Orbina::Modules::Data {

class ApplicationMetadata {
public:
    ApplicationMetadata() = delete;

    // The bundle (a null handle when reading it failed).
    static Java::JavaObject metaDataBundle();

    static bool GetBoolean(const std::string& key, bool defaultValue = false);
    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
};

} // namespace Orbina::Modules::Data
