#include "platform/host/JavaHost.h"

#include <string>

#include "platform/engine/Application.h"
#include "platform/engine/Player.h"
#include "platform/host/HostSettings.h"

namespace Host {

std::unique_ptr<JavaHost> JavaHost::Install(std::string_view settingsJson) {
    HostSettings::Parse(settingsJson);
    Java::JavaClass settings(kSettingsClass);
    settings.CallStatic("apply", {Runtime::Boxed(std::string(settingsJson)),
                                  Runtime::Boxed(Engine::Application::Identifier())});

    std::unique_ptr<JavaHost> host(new JavaHost());
    host->callbacks_ = Java::JavaClass(kCallbacksClass);
    host->player_ = Engine::Player::Current();
    if (host->player_) {
        const Java::JavaClass* callbacks = &host->callbacks_;
        host->hookId_ =
            host->player_->AddPhaseHook(Engine::Phase::Input, [callbacks] { callbacks->CallStatic("tick"); });
        host->callbacks_.CallStatic("setFrameClock", {Runtime::Boxed(true)});
    }
    return host;
}

JavaHost::~JavaHost() {
    if (player_ && Engine::Player::Current() == player_)
        player_->RemovePhaseHook(hookId_);
    try {
        callbacks_.CallStatic("setFrameClock", {Runtime::Boxed(false)});
    } catch (const std::exception&) {
        // The Java host is gone with its backend: nothing waits on its clock.
    }
}

} // namespace Host
