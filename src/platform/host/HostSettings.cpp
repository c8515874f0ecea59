/*
 * Builds a HostSettings from a JSON object in one pass over its keys, with a small reader per JSON
 * type that checks the value and throws a FormatException naming the key when it does not fit. A
 * key that is absent keeps the default from the struct's initialisers, so an empty object gives a
 * complete set of settings. The first wrong value ends the parse, and the caller then gets no
 * settings at all, not a half-filled set. Load only joins the two steps: it reads the text and
 * passes the file's folder on as the base for relative paths.
 */
#include "platform/host/HostSettings.h"

#include <fstream>
#include <sstream>

#include "platform/engine/Debug.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Json.h"

namespace Host {

namespace {

using Runtime::Boxed;

// Must not return: the readers below call it without an else, and go on to use the value as if its
// type were proven.
[[noreturn]] void WrongType(const std::string& key, const char* expected) {
    throw Runtime::FormatException("The host setting \"" + key + "\" must be " + expected + ".");
}

std::string String(const Boxed& v, const std::string& key) {
    if (!v.IsString())
        WrongType(key, "a string");
    return std::string(v.StringView());
}
bool Bool(const Boxed& v, const std::string& key) {
    if (v.Kind() != Runtime::BoxedKind::Bool)
        WrongType(key, "true or false");
    return v.RawBool();
}
std::int64_t Integer(const Boxed& v, const std::string& key) {
    if (!v.IsIntegral())
        WrongType(key, "a whole number");
    return v.ToInt64();
}
int Int(const Boxed& v, const std::string& key, std::int64_t min) {
    std::int64_t n = Integer(v, key);
    // Compared while still 64 bits wide, so the cast below cannot wrap: 2147483648 is refused here
    // and does not turn negative. The lower bound is the caller's: 0 for frame counts, 1 for the
    // timeout, INT32_MIN where negative numbers are accepted.
    if (n < min || n > INT32_MAX)
        WrongType(key, min == 0 ? "a whole number from 0" : "a whole number");
    return static_cast<int>(n);
}
Boxed Object(const Boxed& v, const std::string& key, bool nullable) {
    // A null passes only for the keys where it means "none" (appConfig, metaData); elsewhere it is
    // refused like any other wrong type.
    if (v.IsNull() && nullable)
        return v;
    if (!v.IsDictionary())
        WrongType(key, "an object");
    return v;
}

} // namespace

HostSettings HostSettings::Parse(std::string_view json, const std::filesystem::path& baseFolder) {
    Boxed root;
    try {
        root = Runtime::Json::ParseBoxed(json);
    } catch (const Runtime::FormatException& e) {
        // The parser's exception is kept as the cause, so its details survive behind the new
        // message.
        throw Runtime::FormatException("The host settings are not valid JSON. " + e.Message(),
                                       std::current_exception());
    }
    if (!root.IsDictionary())
        throw Runtime::FormatException("The host settings must be a JSON object.");
    HostSettings s;
    for (const auto& [key, value] : *root.AsDictionary()) {
        if (key == "networkType")
            s.networkType = String(value, key);
        else if (key == "freeSpaceBytes")
            s.freeSpaceBytes = Integer(value, key);
        else if (key == "debug")
            s.debug = Bool(value, key);
        else if (key == "appConfig")
            s.appConfig = Object(value, key, true);
        else if (key == "supportEngineProtocol")
            s.supportEngineProtocol = Bool(value, key);
        else if (key == "baseUrl")
            s.baseUrl = String(value, key);
        else if (key == "hotFixPath")
            s.hotFixPath = String(value, key);
        else if (key == "childAge")
            s.childAge = Int(value, key, INT32_MIN);
        else if (key == "verifyAnswer")
            s.verifyAnswer = String(value, key);
        else if (key == "verifyDelayFrames")
            s.verifyDelayFrames = Int(value, key, 0);
        else if (key == "callbackDelayFrames")
            s.callbackDelayFrames = Int(value, key, 0);
        else if (key == "relayTimeoutSeconds")
            s.relayTimeoutSeconds = Int(value, key, 1);
        else if (key == "persist")
            s.persist = Object(value, key, false);
        else if (key == "metaData")
            s.metaData = Object(value, key, true);
        else if (key == "sharedPreferences") {
            s.sharedPreferences = Object(value, key, false);
            // Run only for the check, the returned strings are dropped. An entry "volume" holding
            // 3 is reported as "sharedPreferences.volume".
            for (const auto& [k, v] : *s.sharedPreferences.AsDictionary())
                String(v, key + "." + k);
        } else if (key == "sharedPreferencesFile") {
            std::filesystem::path p = String(value, key);
            // An empty path must stay empty, because that means memory only; joined to the folder
            // it would name the folder itself. With base "/opt/host", "prefs.json" becomes
            // "/opt/host/prefs.json", while "/tmp/prefs.json" is kept.
            s.sharedPreferencesFile = p.empty() || p.is_absolute() ? p : baseFolder / p;
        } else if (key == "platform")
            s.platform = Object(value, key, false);
        else if (key == "installedApps") {
            // Only the outer array is checked here; its elements are stored with whatever types
            // they have.
            if (!value.IsSequence())
                WrongType(key, "an array");
            s.installedApps = value;
        } else if (key == "replies")
            s.replies = Object(value, key, false);
        else
            Engine::Debug::LogWarning("The host setting \"" + key + "\" is not known and was ignored.");
    }
    return s;
}

std::string HostSettings::ReadText(const std::filesystem::path& file) {
    // Binary mode keeps the bytes as stored, with no newline translation.
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw Runtime::IOException("The host settings file \"" + file.string() + "\" cannot be read.");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

HostSettings HostSettings::Load(const std::filesystem::path& file) {
    return Parse(ReadText(file), file.parent_path());
}

} // namespace Host
