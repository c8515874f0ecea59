/*
 * Stores process-wide settings in one State, built on first use, behind static getters and
 * setters. Texts and the stack trace table are copied in and out under a mutex, while single
 * values are atomics that need no lock. The two writable folders are created on disk before their
 * paths are stored. Quitting sets a flag and raises an event; ending the process is left to
 * whoever listens or polls.
 */
#include "platform/engine/Application.h"

#include "platform/engine/DeviceCamera.h"

#include <array>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/runtime/Exceptions.h"

namespace Engine {

namespace {

// Each value is guarded on its own, so two getters called in a row may straddle another thread's
// change.
struct State {
    std::mutex mutex;
    std::string persistentDataPath;
    std::string temporaryCachePath;
    std::string packageDataPath;
    std::string dataPath;
    std::string identifier;
    std::string version = "1.0";
    std::array<StackTraceLogType, 5> stackTraceTypes{
        StackTraceLogType::ScriptOnly, StackTraceLogType::ScriptOnly, StackTraceLogType::ScriptOnly,
        StackTraceLogType::ScriptOnly, StackTraceLogType::ScriptOnly};
    std::atomic<RuntimePlatform> platform{RuntimePlatform::Android};
    std::atomic<Engine::SystemLanguage> language{Engine::SystemLanguage::English};
    std::atomic<bool> isEditor{false};
    std::atomic<bool> isDevelopmentBuild{false};
    std::atomic<int> targetFrameRate{-1};
    std::atomic<bool> quitRequested{false};
};

State& S() {
    static State state;
    return state;
}

// The caller passes only a reference to the member; the text is copied here, before the lock is
// released, so the result stays valid when the field is later replaced.
std::string Get(const std::string& field) {
    std::lock_guard lock(S().mutex);
    return field;
}

void Put(std::string& field, const std::string& value) {
    std::lock_guard lock(S().mutex);
    field = value;
}

// An empty path is accepted without touching the disk, which lets a setter clear its folder.
void CreateFolder(const std::string& path) {
    if (path.empty()) {
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // Folders that already exist are no error. The second test rejects a path that is there but is
    // not a directory.
    if (ec || !std::filesystem::is_directory(path, ec)) {
        throw Runtime::IOException("Could not create the folder \"" + path + "\": " + ec.message());
    }
}

} // namespace

std::string Application::PersistentDataPath() {
    return Get(S().persistentDataPath);
}
void Application::SetPersistentDataPath(const std::string& path) {
    // Created first: if this throws, the previous path stays in force.
    CreateFolder(path);
    Put(S().persistentDataPath, path);
}

std::string Application::TemporaryCachePath() {
    return Get(S().temporaryCachePath);
}
void Application::SetTemporaryCachePath(const std::string& path) {
    CreateFolder(path);
    Put(S().temporaryCachePath, path);
}

std::string Application::PackageDataPath() {
    return Get(S().packageDataPath);
}
// Only stores the text; unlike the two writable folders, nothing is created or checked.
void Application::SetPackageDataPath(const std::string& path) {
    Put(S().packageDataPath, path);
}

std::string Application::DataPath() {
    return Get(S().dataPath);
}
void Application::SetDataPath(const std::string& path) {
    Put(S().dataPath, path);
}

RuntimePlatform Application::Platform() {
    return S().platform.load();
}
void Application::SetPlatform(RuntimePlatform platform) {
    S().platform.store(platform);
}
bool Application::IsMobilePlatform() {
    // Read once, so both comparisons see the same platform even if another thread changes it in
    // between.
    RuntimePlatform p = Platform();
    return p == RuntimePlatform::Android || p == RuntimePlatform::IPhonePlayer;
}

bool Application::IsEditor() {
    return S().isEditor.load();
}
void Application::SetIsEditor(bool value) {
    S().isEditor.store(value);
}
bool Application::IsDevelopmentBuild() {
    return S().isDevelopmentBuild.load();
}
void Application::SetIsDevelopmentBuild(bool value) {
    S().isDevelopmentBuild.store(value);
}

std::string Application::Identifier() {
    return Get(S().identifier);
}
void Application::SetIdentifier(const std::string& identifier) {
    Put(S().identifier, identifier);
}
std::string Application::Version() {
    return Get(S().version);
}
void Application::SetVersion(const std::string& version) {
    Put(S().version, version);
}
Engine::SystemLanguage Application::SystemLanguage() {
    return S().language.load();
}
void Application::SetSystemLanguage(Engine::SystemLanguage language) {
    S().language.store(language);
}

int Application::TargetFrameRate() {
    return S().targetFrameRate.load();
}
void Application::SetTargetFrameRate(int fps) {
    S().targetFrameRate.store(fps);
}

StackTraceLogType Application::GetStackTraceLogType(LogType type) {
    std::lock_guard lock(S().mutex);
    // The log type is the index into a table of five and is not range-checked, so its value must
    // stay within 0 to 4.
    return S().stackTraceTypes[static_cast<std::size_t>(type)];
}
void Application::SetStackTraceLogType(LogType type, StackTraceLogType value) {
    std::lock_guard lock(S().mutex);
    S().stackTraceTypes[static_cast<std::size_t>(type)] = value;
}

// Handed out by reference, so subscribers and raisers share the one event, which is built on first
// use.
Application::LogEvent& Application::LogMessageReceived() {
    static LogEvent event;
    return event;
}

void Application::Quit() {
    // The flag is set before the event is raised, so handlers already see IsQuitRequested() return
    // true. Each further call raises the event again.
    S().quitRequested.store(true);
    QuitRequested().Raise();
}
bool Application::IsQuitRequested() {
    return S().quitRequested.load();
}
Runtime::Event<>& Application::QuitRequested() {
    static Runtime::Event<> event;
    return event;
}

bool Application::HasUserAuthorization(UserAuthorization mode) {
    return UserAuthorizations::Has(mode);
}

std::shared_ptr<AsyncOperation> Application::RequestUserAuthorization(UserAuthorization mode) {
    return UserAuthorizations::Request(mode);
}

} // namespace Engine
