#pragma once
// The hub's start-up unit: indexes the installed package, reads its configuration, installs the
// upward hooks of every library from this one place and registers the first scene, whose start-up
// object (the splash component and the launcher) takes over once the caller loads it. The first
// scene also carries the application log ("app.log" in the persistent folder on the device).
//
//   Host::DesktopHost::Create()->Install();         // or the real host
//   Orbina::Startup::HubStartup::Boot(basePackage);
//   Engine::SceneManager::LoadScene(Orbina::Startup::HubStartup::kFirstScene);

#include <filesystem>
#include <string>
#include <vector>

namespace Orbina::Startup {

class HubStartup {
public:
    HubStartup() = delete;
    static constexpr const char* kFirstScene = "_Initialization";

    // Sets the package folders from the base archive (the split archives "*.apk" beside it join
    // it), builds the package index, reads the configuration, installs every hook and registers
    // the first scene. Runtime::FileNotFoundException when there is no archive at `basePackage`.
    static void Boot(const std::filesystem::path& basePackage);

    // Every library's hooks, installed whole.
    static void InstallHooks();
    // The hook members left empty, as "<Hooks>.<member>".
    static std::vector<std::string> MissingHooks();

    // The developer package server's base URL and its two logins from the configuration's
    // "application" keys "devPackageServer", "devFtpUser" and "devFtpPassword", "devDownloadUser"
    // and "devDownloadPassword"; a login missing either part stays unset. None has a default.
    static void ApplyDeveloperSettings();

    // The key input of the headless hub: a key pressed now counts as gone down in this frame.
    static void PressKey(int keyCode);
};

} // namespace Orbina::Startup
