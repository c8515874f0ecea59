#pragma once
// Host::JavaHost: the engine's side of the Java host (the host's classes written in Java, run in a
// Java VM through the bridge's JNI backend), as DesktopHost::Install is for the desktop host. It
// hands the Java host the desktop host's settings (the same JSON keys and defaults, checked by
// HostSettings::Parse first) and the app's package name, and runs the host's frame clock: at the start
// of each frame of the current player it ticks the host, so a callback asked to wait N frames is
// delivered at the end of the frame in which its count runs out, as the desktop host's are.
//
// What goes wrong with the Java host's shared preferences file is logged as engine errors, when the
// host is installed and then at each frame.
//
// Install after the JNI backend (or any backend offering the Java host's classes) is in the bridge,
// on the main thread. The clock stops when the object goes, and the server requests still waiting
// to be relayed are dropped.

#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/java/JavaObject.h"

namespace Engine {
class Player;
}

namespace Host {

class JavaHost {
public:
    static constexpr const char* kSettingsClass = "com.orbina.javahost.Settings";
    static constexpr const char* kCallbacksClass = "com.orbina.javahost.Callbacks";
    static constexpr const char* kRelayClass = "com.orbina.javahost.Relay";
    static constexpr const char* kPreferencesClass = "com.orbina.javahost.Preferences";

    // FormatException when the settings are not the desktop host's settings; JavaException when the
    // Java host refuses them or is not on the installed backend. A relative sharedPreferencesFile is
    // taken relative to `baseFolder`.
    static std::unique_ptr<JavaHost> Install(std::string_view settingsJson = "{}",
                                             const std::filesystem::path& baseFolder = {});
    // The same from the desktop host's settings file: a relative sharedPreferencesFile is taken
    // relative to its folder. IOException when it cannot be read.
    static std::unique_ptr<JavaHost> InstallFromFile(const std::filesystem::path& file);
    ~JavaHost();
    JavaHost(const JavaHost&) = delete;
    JavaHost& operator=(const JavaHost&) = delete;

private:
    JavaHost() = default;

    Java::JavaClass callbacks_;
    Java::JavaClass preferences_;
    Engine::Player* player_ = nullptr;
    int hookId_ = 0;
};

} // namespace Host
