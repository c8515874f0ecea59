/*
 * Starts the Java host through static calls on its classes and drives it from the current player's
 * input phase for as long as the object lives. Settings go in first, then the class handles are
 * bound, then the clock is hooked on; the destructor undoes the hook and the clock.
 */
#include "platform/host/JavaHost.h"

#include <string>

#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Player.h"
#include "platform/host/HostSettings.h"

namespace Host {

namespace {

// Logs what went wrong with the Java host's shared preferences file since the last look.
void LogPreferenceProblems(const Java::JavaClass& preferences) {
    for (const std::string& problem : preferences.CallStatic<Runtime::Array<std::string>>("takeProblems"))
        Engine::Debug::LogError(problem);
}

} // namespace

std::unique_ptr<JavaHost> JavaHost::Install(std::string_view settingsJson,
                                            const std::filesystem::path& baseFolder) {
    // Parsed before any Java call, so bad settings throw with the Java host untouched. The result
    // also supplies the resolved preferences path, which the raw JSON may hold only in relative
    // form.
    const HostSettings checked = HostSettings::Parse(settingsJson, baseFolder);
    Java::JavaClass settings(kSettingsClass);
    settings.CallStatic("apply", {Runtime::Boxed(std::string(settingsJson)),
                                  Runtime::Boxed(Engine::Application::Identifier()),
                                  Runtime::Boxed(checked.sharedPreferencesFile.string())});

    std::unique_ptr<JavaHost> host(new JavaHost());
    host->callbacks_ = Java::JavaClass(kCallbacksClass);
    host->preferences_ = Java::JavaClass(kPreferencesClass);
    LogPreferenceProblems(host->preferences_);
    host->player_ = Engine::Player::Current();
    if (host->player_) {
        // The raw pointer stays good when the unique_ptr is moved, as the object itself does not
        // move.
        const JavaHost* self = host.get();
        host->hookId_ = host->player_->AddPhaseHook(Engine::Phase::Input, [self] {
            self->callbacks_.CallStatic("tick");
            LogPreferenceProblems(self->preferences_);
        });
        host->callbacks_.CallStatic("setFrameClock", {Runtime::Boxed(true)});
    }
    return host;
}

std::unique_ptr<JavaHost> JavaHost::InstallFromFile(const std::filesystem::path& file) {
    return Install(HostSettings::ReadText(file), file.parent_path());
}

JavaHost::~JavaHost() {
    // The pointer is compared before it is used, since the player may have been replaced since the
    // install.
    if (player_ && Engine::Player::Current() == player_)
        player_->RemovePhaseHook(hookId_);
    try {
        callbacks_.CallStatic("setFrameClock", {Runtime::Boxed(false)});
        Java::JavaClass(kRelayClass).CallStatic("dropAll");
    } catch (const std::exception&) {
        // The Java host is gone with its backend: nothing waits on its clock or its relay.
    }
}

} // namespace Host
