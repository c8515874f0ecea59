// orbina-hub: runs the hub headless on an installed package with the desktop host, or the Java host
// in a Java VM, in place of the Android host. See Usage() for the options.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "PhysicsSample.h"
#include "framework/lua/LunexHooks.h"
#include "hostbridge/events/CustomEventListener.h"
#include "modules/subappsys/SubAppTransition.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Player.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/ScreenCapture.h"
#include "platform/engine/Time.h"
#include "platform/host/DesktopHost.h"
#include "platform/host/JavaHost.h"
#include "platform/java/Bridge.h"
#include "platform/java/jni/JniBackend.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/LocalTimeZone.h"
#include "startup/HubConsole.h"
#include "startup/HubStartup.h"

namespace {

namespace fs = std::filesystem;

// The parsed command line. An optional tells an option that was not given from one given as 0:
// --frames 0 is a limit, while no --frames is none. For the paths and strings, empty means not
// given.
struct Options {
    fs::path package;
    fs::path hostSettings;
    bool jni = false;
    std::string classPath;
    fs::path data;
    std::optional<int> frames;
    std::optional<double> seconds;
    std::optional<double> backAt;
    bool realtime = false;
    std::string awaitModule;
    Engine::LogType logLevel = Engine::LogType::Log;
    fs::path screenshot;
    std::optional<int> screenshotAt;
    std::optional<fs::path> physicsSample;
};

// The defaults named here are set elsewhere: 10 and 4 seconds and the data folder in ParseArgs,
// the 60 second wait in main. Change them together.
constexpr const char* kUsage =
    "usage: orbina-hub --package BASE.apk [options]\n"
    "\n"
    "Runs the hub headless on an installed package (BASE.apk and the split archives *.apk beside\n"
    "it), with the desktop host standing in for the Android host.\n"
    "\n"
    "  --package BASE.apk     the installed package's base archive (required)\n"
    "  --host SETTINGS.json   the host's settings, for either host (its defaults without it)\n"
    "  --java-backend KIND    desktop (default): the desktop host in this process; jni: the Java\n"
    "                         host's classes in a Java VM (needs --classpath)\n"
    "  --classpath PATH       the Java VM's class path (folders and jars joined with ':')\n"
    "  --data DIR             the persistent and cache folders (default: <temp>/orbina-hub)\n"
    "  --frames N             stop after N frames\n"
    "  --seconds S            stop after S seconds of game time (default 10 when no --frames)\n"
    "  --back-at S            press the back key once, after S seconds of game time\n"
    "  --pace fast|realtime   fast (default): frames run back to back; realtime: at the target\n"
    "                         frame rate\n"
    "  --await-module ID      do not end the run (--frames, --seconds) before the switch into the\n"
    "                         sub-app ID has announced its entry scene; status 1 when that has not\n"
    "                         happened within 60 seconds on the wall clock\n"
    "  --log-level LEVEL      all (default), warning or error: the lowest engine log lines shown\n"
    "  --screenshot FILE.png  write a PNG of the screen after the frame of --screenshot-at\n"
    "  --screenshot-at N      the frame whose screen --screenshot writes (default: the last frame run)\n"
    "  --physics-sample PNG   run the sample physics scene instead of the hub (no package needed)\n"
    "                         for --seconds (default 4) and write a picture of it to PNG\n"
    "  --help                 this text\n";

// Status 2 marks a bad command line, apart from the 1 of a failed run. std::exit does not unwind
// the callers' locals, which is fine while the calls come from argument parsing, before a player
// or host exists.
[[noreturn]] void Fail(const std::string& error) {
    std::cerr << "orbina-hub: " << error << " (see --help)\n";
    std::exit(2);
}

// Returns the value or ends the process, so callers need no error path. With `whole` the result
// fits an int, and a double holds it exactly, so the callers' cast back loses nothing.
double Number(const std::string& option, const std::string& text, bool whole) {
    try {
        std::size_t used = 0;
        const double value = whole ? static_cast<double>(std::stoi(text, &used)) : std::stod(text, &used);
        // The whole text must have been used: "12" passes, "12x" stops after 2 of 3 characters,
        // and "1.5" read as a whole number stops after 1. Text that is no number or is out of
        // range throws instead, and the empty catch leads to the same message.
        if (used == text.size() && value >= 0) {
            return value;
        }
    } catch (const std::exception&) {
    }
    Fail(option + " takes a " + (whole ? "whole number" : "number") + " of at least 0, not \"" + text + "\"");
}

// Reads the options from left to right, a repeated one replacing the earlier value, and then
// checks how they combine. The order matters for errors: the first bad argument ends the process,
// and --help exits with 0 before anything after it is looked at.
Options ParseArgs(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves i on to the value, so the loop's own ++i then passes to the next option. Call it
        // once per option, since a second call would take another argument.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                Fail("missing value for " + arg);
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            std::exit(0);
        } else if (arg == "--package") {
            options.package = value();
        } else if (arg == "--host") {
            options.hostSettings = value();
        } else if (arg == "--java-backend") {
            const std::string kind = value();
            if (kind != "desktop" && kind != "jni") {
                Fail("--java-backend takes desktop or jni, not \"" + kind + "\"");
            }
            options.jni = kind == "jni";
        } else if (arg == "--classpath") {
            options.classPath = value();
        } else if (arg == "--data") {
            options.data = value();
        } else if (arg == "--frames") {
            options.frames = static_cast<int>(Number(arg, value(), true));
        } else if (arg == "--seconds") {
            options.seconds = Number(arg, value(), false);
        } else if (arg == "--back-at") {
            options.backAt = Number(arg, value(), false);
        } else if (arg == "--pace") {
            const std::string pace = value();
            if (pace != "fast" && pace != "realtime") {
                Fail("--pace takes fast or realtime, not \"" + pace + "\"");
            }
            options.realtime = pace == "realtime";
        } else if (arg == "--await-module") {
            options.awaitModule = value();
        } else if (arg == "--screenshot") {
            options.screenshot = value();
        } else if (arg == "--screenshot-at") {
            options.screenshotAt = static_cast<int>(Number(arg, value(), true));
        } else if (arg == "--physics-sample") {
            options.physicsSample = fs::path(value());
        } else if (arg == "--log-level") {
            const std::string level = value();
            if (level == "all") {
                options.logLevel = Engine::LogType::Log;
            } else if (level == "warning") {
                options.logLevel = Engine::LogType::Warning;
            } else if (level == "error") {
                options.logLevel = Engine::LogType::Error;
            } else {
                Fail("--log-level takes all, warning or error, not \"" + level + "\"");
            }
        } else {
            Fail("unknown option " + arg);
        }
    }
    // The sample needs no package, host or data folder, so it leaves before those checks. Filling
    // in the seconds here is what lets main dereference them without a test.
    if (options.physicsSample) {
        if (!options.seconds) {
            options.seconds = 4;
        }
        return options;
    }
    if (options.package.empty()) {
        Fail("--package is required");
    }
    if (!fs::is_regular_file(options.package)) {
        Fail("no package archive at " + options.package.string());
    }
    if (!options.hostSettings.empty() && !fs::is_regular_file(options.hostSettings)) {
        Fail("no host settings file at " + options.hostSettings.string());
    }
    if (options.screenshotAt && options.screenshot.empty()) {
        Fail("--screenshot-at needs --screenshot");
    }
    if (options.jni && options.classPath.empty()) {
        Fail("--java-backend jni needs --classpath");
    }
    // A class path without the Java VM is refused rather than silently ignored.
    if (!options.jni && !options.classPath.empty()) {
        Fail("--classpath is for --java-backend jni");
    }
    // Without a limit the loop in main would go on until the player quits. With --frames alone the
    // seconds stay unset, and when both are given the limit reached first makes the run due to
    // end.
    if (!options.frames && !options.seconds) {
        options.seconds = 10;
    }
    if (options.data.empty()) {
        options.data = fs::temp_directory_path() / "orbina-hub";
    }
    // An absolute path keeps pointing at the same folder if the working directory changes later.
    options.data = fs::absolute(options.data);
    return options;
}

// How serious a log type is: errors and exceptions 2, warnings and asserts 1, plain lines 0.
int Rank(Engine::LogType type) {
    // The ranks are spelled out so that filtering does not depend on the order of the enum's
    // values. A type not listed counts as a plain line and is hidden from --log-level warning
    // upwards.
    switch (type) {
    case Engine::LogType::Error:
    case Engine::LogType::Exception:
        return 2;
    case Engine::LogType::Warning:
    case Engine::LogType::Assert:
        return 1;
    default:
        return 0;
    }
}

// Writes the screen as the last frame left it.
void WriteScreenshot(const fs::path& path) {
    // The span only views these bytes, so the vector has to live until the write returns.
    const auto png = Engine::ScreenCapture::CaptureScreenshotAsTexture()->EncodeToPNG();
    Runtime::WriteFileAtomically(fs::absolute(path).string(), std::span<const std::uint8_t>(png));
    Engine::Debug::Log("screen written to " + path.string() + " at frame " +
                       std::to_string(Engine::Time::FrameCount()));
}

} // namespace

// Sets up the time zone, the options and the log, then runs either the physics sample or the hub.
// The status is 0 for a completed run, 1 for an exception or an awaited sub-app that was not
// entered, and 2 from Fail for bad arguments.
int main(int argc, char** argv) {
    // Before any thread runs (the console, the player, a Java VM): this may set TZ, and the
    // environment must not change while other threads read it.
    Runtime::KeepLocalTimeZone();
    const Options options = ParseArgs(argc, argv);
    // Log lines go out through the console, which keeps them clear of a progress bar.
    const int lowest = Rank(options.logLevel);
    // With direct output off, the sink below is the one route to the console, so the filter
    // applies and no line is printed twice.
    Engine::Debug::SetStdoutEnabled(false);
    Engine::Debug::SetSink([lowest](Engine::LogType type, const std::string& message) {
        if (Rank(type) >= lowest) {
            Orbina::Startup::HubConsole::WriteLine("[" + std::string(Engine::LogTypeName(type)) + "] " +
                                                   message);
        }
    });
    if (options.physicsSample) {
        try {
            // The player has to exist before Run, which looks it up through Player::Current().
            Engine::Player player;
            PhysicsSample::Run(*options.physicsSample, *options.seconds);
            return 0;
        } catch (const std::exception& e) {
            Engine::Debug::LogException(e);
            return 1;
        }
    }
    try {
        // Both folders are set before the player, the host and the hub are created, so none of
        // them starts with other paths.
        Engine::Application::SetPersistentDataPath((options.data / "persistent").string());
        Engine::Application::SetTemporaryCachePath((options.data / "cache").string());

        // Declared before the hosts, the player is destroyed after them. Just one of the two host
        // pointers is filled, depending on --java-backend.
        Engine::Player player;
        std::shared_ptr<Host::DesktopHost> host;
        std::unique_ptr<Host::JavaHost> javaHost;
        if (options.jni) {
            // The backend is in place before the Java host is installed.
            Java::Bridge::SetBackend(Java::JniBackend::Start({.classPath = options.classPath}));
            Engine::Debug::Log("Java VM started, class path " + options.classPath);
            // The Java host with the desktop host's settings (or their defaults), its callbacks
            // counted in the player's frames.
            javaHost = options.hostSettings.empty() ? Host::JavaHost::Install()
                                                    : Host::JavaHost::InstallFromFile(options.hostSettings);
        } else {
            host = options.hostSettings.empty() ? Host::DesktopHost::Create()
                                                : Host::DesktopHost::CreateFromFile(options.hostSettings);
            host->Install();
        }
        // The host is installed by now, and the first scene is loaded only after the boot.
        Orbina::Startup::HubStartup::Boot(options.package);
        Engine::Debug::Log("engine started, package " + Engine::Application::PackageDataPath());
        Engine::SceneManager::LoadScene(Orbina::Startup::HubStartup::kFirstScene);

        const auto interval = std::chrono::duration<double>(player.FrameInterval());
        auto next = std::chrono::steady_clock::now();
        // The back key goes down in the input phase of the first frame at or after --back-at.
        bool backPressed = false;
        // The hook holds references to locals of this block, so it must not run after the block
        // ends. backPressed makes it fire once, although the time condition stays true in later
        // frames.
        player.AddPhaseHook(Engine::Phase::Input, [&] {
            if (options.backAt && !backPressed && Engine::Time::TimeSinceStart() >= *options.backAt) {
                backPressed = true;
                Engine::Debug::Log("back key pressed");
                Orbina::Startup::HubStartup::PressKey(Orbina::Framework::Lunexs::LunexHooks::kBackKeyCode);
            }
        });
        // With --await-module the run's end waits for the switch into that sub-app.
        bool entered = options.awaitModule.empty();
        if (!entered) {
            // The listener latches: once the awaited ID has come, a later switch into another
            // sub-app does not reset it. An event without an ID does not match.
            Orbina::Modules::EventListener::CustomEventListener::AddEventListener(
                Orbina::Modules::SubAppSys::SubAppTransition::kEnterEvent,
                [&](const std::optional<std::string>& id) { entered = entered || id == options.awaitModule; },
                true);
        }
        // Measured on the wall clock because game time can run far ahead of it at the fast pace.
        // The wait starts here, after the boot and the call that loads the first scene.
        const auto awaitDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool screenshotWritten = false;
        // At the top of the loop `frame` is the number of steps already done, so --frames 3 breaks
        // at frame = 3, after steps 0, 1 and 2.
        for (int frame = 0; !player.HasQuit(); ++frame) {
            // Multiplying avoids the rounding error that adding up intervals would gather. With an
            // interval of 0.25, --seconds 10 is reached at frame 40.
            const double gameTime = frame * interval.count();
            const bool due = (options.frames && frame >= *options.frames) ||
                             (options.seconds && gameTime >= *options.seconds);
            // A run that is due goes on stepping while the sub-app is awaited, so it can exceed
            // --frames or --seconds.
            if (due && entered) {
                break;
            }
            // The deadline counts only while waiting; after the switch it no longer ends the run.
            if (!entered && std::chrono::steady_clock::now() > awaitDeadline) {
                break;
            }
            player.Step(player.FrameInterval());
            // frame + 1 counts the step just made: --screenshot-at 3 writes after the step with
            // frame = 2. Since the test is >=, 0 acts like 1, and the flag keeps later frames from
            // overwriting the file.
            if (!options.screenshot.empty() && !screenshotWritten && options.screenshotAt &&
                frame + 1 >= *options.screenshotAt) {
                WriteScreenshot(options.screenshot);
                screenshotWritten = true;
            }
            if (options.realtime) {
                // The target moves on from the previous target, not from now, so a slow frame is
                // made up for. At 20 ms, a first frame of 30 ms sleeps not at all, and the second
                // has until 40 ms.
                next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(interval);
                std::this_thread::sleep_until(next);
            }
        }
        int status = 0;
        // This also covers a player that quit by itself before the switch, not just the deadline.
        if (!entered) {
            Engine::Debug::LogError("the sub-app " + options.awaitModule +
                                    " was not entered (the run waits up to 60 seconds)");
            status = 1;
        }
        // Handles a run without --screenshot-at and one that ended before reaching that frame. It
        // comes before Quit, so the picture is not taken from the quitting step.
        if (!options.screenshot.empty() && !screenshotWritten) {
            WriteScreenshot(options.screenshot);
        }
        Engine::Application::Quit();
        // One more step gives the player a frame in which to act on the quit request.
        player.Step(player.FrameInterval());
        Engine::Debug::Log("quit after " + std::to_string(Engine::Time::FrameCount()) + " frames");
        return status;
    } catch (const std::exception& e) {
        // The player and the host are already destroyed by unwinding here, so the handler must not
        // rely on them.
        Engine::Debug::LogException(e);
        return 1;
    }
}
