#pragma once
// Process-wide application state: the storage folders, the platform, build flags, the target
// frame rate, the threaded log event and the quit request. Readable from any thread; the host or
// the test harness sets the values (the folders are empty until set).

#include <string>

#include "platform/engine/Debug.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/TypeRegistry.h"

namespace Engine {

enum class RuntimePlatform {
    Android,
    IPhonePlayer,
    LinuxPlayer,
    WindowsEditor,
    LinuxEditor,
    OSXEditor,
    OSXPlayer
};

// Whether a log type carries a stack trace.
enum class StackTraceLogType { None, ScriptOnly, Full };

// The device language, in the engine's numbering (0..42).
enum class SystemLanguage {
    Afrikaans = 0,
    Arabic = 1,
    Basque = 2,
    Belarusian = 3,
    Bulgarian = 4,
    Catalan = 5,
    Chinese = 6,
    Czech = 7,
    Danish = 8,
    Dutch = 9,
    English = 10,
    Estonian = 11,
    Faroese = 12,
    Finnish = 13,
    French = 14,
    German = 15,
    Greek = 16,
    Hebrew = 17,
    Hungarian = 18,
    Icelandic = 19,
    Indonesian = 20,
    Italian = 21,
    Japanese = 22,
    Korean = 23,
    Latvian = 24,
    Lithuanian = 25,
    Norwegian = 26,
    Polish = 27,
    Portuguese = 28,
    Romanian = 29,
    Russian = 30,
    SerboCroatian = 31,
    Slovak = 32,
    Slovenian = 33,
    Spanish = 34,
    Swedish = 35,
    Thai = 36,
    Turkish = 37,
    Ukrainian = 38,
    Vietnamese = 39,
    ChineseSimplified = 40,
    ChineseTraditional = 41,
    Unknown = 42,
};

ORBINA_TYPE(SystemLanguage, "Vireo.SystemLanguage", "Vireo.CoreModule") {
    ORBINA_ENUM_VALUE(Afrikaans);
    ORBINA_ENUM_VALUE(Arabic);
    ORBINA_ENUM_VALUE(Basque);
    ORBINA_ENUM_VALUE(Belarusian);
    ORBINA_ENUM_VALUE(Bulgarian);
    ORBINA_ENUM_VALUE(Catalan);
    ORBINA_ENUM_VALUE(Chinese);
    ORBINA_ENUM_VALUE(Czech);
    ORBINA_ENUM_VALUE(Danish);
    ORBINA_ENUM_VALUE(Dutch);
    ORBINA_ENUM_VALUE(English);
    ORBINA_ENUM_VALUE(Estonian);
    ORBINA_ENUM_VALUE(Faroese);
    ORBINA_ENUM_VALUE(Finnish);
    ORBINA_ENUM_VALUE(French);
    ORBINA_ENUM_VALUE(German);
    ORBINA_ENUM_VALUE(Greek);
    ORBINA_ENUM_VALUE(Hebrew);
    ORBINA_ENUM_VALUE(Hungarian);
    ORBINA_ENUM_VALUE(Icelandic);
    ORBINA_ENUM_VALUE(Indonesian);
    ORBINA_ENUM_VALUE(Italian);
    ORBINA_ENUM_VALUE(Japanese);
    ORBINA_ENUM_VALUE(Korean);
    ORBINA_ENUM_VALUE(Latvian);
    ORBINA_ENUM_VALUE(Lithuanian);
    ORBINA_ENUM_VALUE(Norwegian);
    ORBINA_ENUM_VALUE(Polish);
    ORBINA_ENUM_VALUE(Portuguese);
    ORBINA_ENUM_VALUE(Romanian);
    ORBINA_ENUM_VALUE(Russian);
    ORBINA_ENUM_VALUE(SerboCroatian);
    ORBINA_ENUM_VALUE(Slovak);
    ORBINA_ENUM_VALUE(Slovenian);
    ORBINA_ENUM_VALUE(Spanish);
    ORBINA_ENUM_VALUE(Swedish);
    ORBINA_ENUM_VALUE(Thai);
    ORBINA_ENUM_VALUE(Turkish);
    ORBINA_ENUM_VALUE(Ukrainian);
    ORBINA_ENUM_VALUE(Vietnamese);
    ORBINA_ENUM_VALUE(ChineseSimplified);
    ORBINA_ENUM_VALUE(ChineseTraditional);
    ORBINA_ENUM_VALUE(Unknown);
}

enum class UserAuthorization;
class AsyncOperation;

class Application {
public:
    using LogEvent =
        Runtime::Event<const std::string& /*message*/, const std::string& /*stackTrace*/, LogType>;

    // The writable folder that survives restarts. Setting it creates the folder (IOException
    // when that fails).
    static std::string PersistentDataPath();
    static void SetPersistentDataPath(const std::string& path);
    // The writable folder the system may clear. Setting it creates the folder.
    static std::string TemporaryCachePath();
    static void SetTemporaryCachePath(const std::string& path);
    // The installed package's data path (read-only; not created). As on Android it names the
    // assets folder inside the base package, "jar:file://<base package>!/assets": files below it
    // are read out of the package archives, never from the file system.
    static std::string PackageDataPath();
    static void SetPackageDataPath(const std::string& path);
    // The application's own data path (on Android the installed base package file).
    static std::string DataPath();
    static void SetDataPath(const std::string& path);

    // Android by default.
    static RuntimePlatform Platform();
    static void SetPlatform(RuntimePlatform platform);
    // Android or iPhone.
    static bool IsMobilePlatform();
    // True when running without a host (the editor case). False by default.
    static bool IsEditor();
    static void SetIsEditor(bool value);
    static bool IsDevelopmentBuild();
    static void SetIsDevelopmentBuild(bool value);

    // The package identifier (empty by default).
    static std::string Identifier();
    static void SetIdentifier(const std::string& identifier);
    // The application's version text ("1.0" by default).
    static std::string Version();
    static void SetVersion(const std::string& version);
    static Engine::SystemLanguage SystemLanguage();
    static void SetSystemLanguage(Engine::SystemLanguage language);

    // Frames per second the player aims at; -1 (the default) means the platform's default.
    static int TargetFrameRate();
    static void SetTargetFrameRate(int fps);

    // Recorded per log type; this runtime collects no stack traces, so it only answers back.
    static StackTraceLogType GetStackTraceLogType(LogType type);
    static void SetStackTraceLogType(LogType type, StackTraceLogType value);

    // Raised for every engine log message on the thread that logged it.
    static LogEvent& LogMessageReceived();

    // Requests the end of the application: IsQuitRequested() turns true and QuitRequested() is
    // raised (the player ends its loop).
    // The user's permissions (see UserAuthorizations for the device's scripted answers).
    static bool HasUserAuthorization(UserAuthorization mode);
    static std::shared_ptr<AsyncOperation> RequestUserAuthorization(UserAuthorization mode);

    static void Quit();
    static bool IsQuitRequested();
    static Runtime::Event<>& QuitRequested();
};

} // namespace Engine
