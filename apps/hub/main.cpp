// orbina-hub: runs the hub headless on an installed package.
//
//   orbina-hub --package BASE.apk [--host SETTINGS.json] [--data DIR] [--frames N]
//
// It boots the engine with BASE.apk (and the split packages "*.apk" beside it) as the installed
// package and the desktop host (configured by SETTINGS.json, defaults without it) in place of the
// Android host, loads the first scene "_Initialization" and runs frames at the target frame rate,
// printing the engine log, then quits.

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/engine/Application.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/host/DesktopHost.h"

namespace {

namespace fs = std::filesystem;

struct Options {
    fs::path package;
    fs::path data;
    fs::path hostSettings;
    int frames = 120;
};

[[noreturn]] void Usage(const std::string& error) {
    std::cerr << "orbina-hub: " << error << "\n"
              << "usage: orbina-hub --package BASE.apk [--host SETTINGS.json] [--data DIR] [--frames N]\n";
    std::exit(2);
}

Options ParseArgs(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                Usage("missing value for " + std::string(arg));
            }
            return argv[++i];
        };
        if (arg == "--package") {
            options.package = value();
        } else if (arg == "--host") {
            options.hostSettings = value();
        } else if (arg == "--data") {
            options.data = value();
        } else if (arg == "--frames") {
            try {
                options.frames = std::stoi(value());
            } catch (const std::exception&) {
                Usage("--frames takes a whole number");
            }
        } else {
            Usage("unknown argument " + std::string(arg));
        }
    }
    if (options.package.empty()) {
        Usage("--package is required");
    }
    if (!fs::is_regular_file(options.package)) {
        Usage("no package archive at " + options.package.string());
    }
    if (options.data.empty()) {
        options.data = fs::temp_directory_path() / "orbina-hub";
    }
    return options;
}

// Stands in the first scene until the launcher exists: reports that the engine runs.
class BootProbe : public Engine::Behaviour {
public:
    void Start() override { Engine::Debug::Log("_Initialization started"); }
    void OnApplicationQuit() override {
        Engine::Debug::Log("quit after " + std::to_string(Engine::Time::FrameCount()) + " frames");
    }
};

} // namespace

int main(int argc, char** argv) {
    Options options = ParseArgs(argc, argv);
    try {
        const fs::path base = fs::absolute(options.package);
        Engine::Application::SetDataPath(base.string());
        Engine::Application::SetPackageDataPath("jar:file://" + base.string() + "!/assets");
        Engine::Application::SetPersistentDataPath((options.data / "persistent").string());
        Engine::Application::SetTemporaryCachePath((options.data / "cache").string());
        Engine::Application::SetTargetFrameRate(60);

        Engine::SceneManager::RegisterScene("_Initialization", [](Engine::Scene&) {
            auto boot = Engine::GameObject::Create("Boot Scene");
            boot->AddComponent<BootProbe>();
        });

        Engine::Player player;
        auto host = options.hostSettings.empty() ? Host::DesktopHost::Create()
                                                 : Host::DesktopHost::CreateFromFile(options.hostSettings);
        host->Install();
        Engine::Debug::Log("engine started, package " + Engine::Application::PackageDataPath());
        Engine::SceneManager::LoadScene("_Initialization");
        for (int i = 0; i < options.frames && !player.HasQuit(); ++i) {
            player.Step(player.FrameInterval());
        }
        Engine::Application::Quit();
        player.Step(player.FrameInterval());
    } catch (const std::exception& e) {
        Engine::Debug::LogException(e);
        return 1;
    }
    return 0;
}
