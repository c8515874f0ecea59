/*
 * Checks the application and screen settings: what they hold at the start, what their setters
 * store or refuse, and what follows from them, such as folders created on disk or a safe area that
 * tracks the resolution. The settings are static state shared by the tests of this process. The
 * defaults are therefore read before a setter changes them, and the tests rely on running in the
 * order they are written.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/engine/Application.h"
#include "platform/engine/Screen.h"
#include "platform/runtime/Exceptions.h"

using namespace Engine;
namespace fs = std::filesystem;

TEST(ApplicationTest, DefaultsAndSetters) {
    EXPECT_EQ(Application::PersistentDataPath(), "");
    EXPECT_EQ(Application::TemporaryCachePath(), "");
    EXPECT_EQ(Application::PackageDataPath(), "");
    EXPECT_EQ(Application::Platform(), RuntimePlatform::Android);
    EXPECT_TRUE(Application::IsMobilePlatform());
    EXPECT_FALSE(Application::IsEditor());
    EXPECT_FALSE(Application::IsDevelopmentBuild());
    EXPECT_EQ(Application::TargetFrameRate(), -1);
    EXPECT_EQ(Application::Version(), "1.0");
    EXPECT_EQ(Application::SystemLanguage(), SystemLanguage::English);
    // The numbers are pinned as well as the names, so that inserting a language further up would
    // be noticed.
    EXPECT_EQ(static_cast<int>(SystemLanguage::ChineseTraditional), 41);
    EXPECT_EQ(static_cast<int>(SystemLanguage::Unknown), 42);

    // Whether the platform is mobile is worked out from the platform set, so changing one changes
    // the other.
    Application::SetPlatform(RuntimePlatform::LinuxEditor);
    EXPECT_FALSE(Application::IsMobilePlatform());
    Application::SetTargetFrameRate(60);
    EXPECT_EQ(Application::TargetFrameRate(), 60);
    // The setting is kept for each log type on its own: turning traces off for Log leaves Error at
    // ScriptOnly.
    Application::SetStackTraceLogType(LogType::Log, StackTraceLogType::None);
    EXPECT_EQ(Application::GetStackTraceLogType(LogType::Log), StackTraceLogType::None);
    EXPECT_EQ(Application::GetStackTraceLogType(LogType::Error), StackTraceLogType::ScriptOnly);
}

TEST(ApplicationTest, SettingTheWritableFoldersCreatesThem) {
    // The process id in the name keeps test runs at the same time out of each other's folder;
    // remove_all then clears what an earlier run with the same id may have left.
    fs::path root = fs::temp_directory_path() / ("orbina-app-" + std::to_string(::getpid()));
    fs::remove_all(root);
    // Two missing levels are created at once here, the parent along with the folder itself.
    Application::SetPersistentDataPath((root / "persistent" / "deep").string());
    Application::SetTemporaryCachePath((root / "cache").string());
    // The package folder is not a writable one, so its setter stores the path without creating
    // anything.
    Application::SetPackageDataPath((root / "package").string());
    EXPECT_TRUE(fs::is_directory(root / "persistent" / "deep"));
    EXPECT_TRUE(fs::is_directory(root / "cache"));
    EXPECT_FALSE(fs::exists(root / "package"));
    EXPECT_EQ(Application::PersistentDataPath(), (root / "persistent" / "deep").string());

    // A file in the way is an I/O error and the old value stays.
    { std::ofstream((root / "afile").string()) << "x"; }
    // "afile" is a regular file, so no folder can be made below it. The path must be stored after
    // the folder is made, or the failed call would leave the new value behind.
    EXPECT_THROW(Application::SetPersistentDataPath((root / "afile" / "sub").string()), Runtime::IOException);
    EXPECT_EQ(Application::PersistentDataPath(), (root / "persistent" / "deep").string());
    fs::remove_all(root);
}

TEST(ApplicationTest, QuitSetsTheFlagAndRaisesTheEvent) {
    int raised = 0;
    // The handler is kept in a variable because Remove needs the same one. It refers to the local
    // counter and so has to be removed before the test returns.
    Runtime::Event<>::Handler h = [&] {
        ++raised;
    };
    Application::QuitRequested().Add(h);
    EXPECT_FALSE(Application::IsQuitRequested());
    // Quit just asks: the flag is set and the event raised, and the code after it goes on running.
    Application::Quit();
    EXPECT_TRUE(Application::IsQuitRequested());
    EXPECT_EQ(raised, 1);
    Application::QuitRequested().Remove(h);
}

TEST(ScreenTest, DefaultsNeverZeroAndSafeAreaFollowsTheScreen) {
    EXPECT_EQ(Screen::Width(), 1920);
    EXPECT_EQ(Screen::Height(), 1080);
    EXPECT_EQ(Screen::SafeArea(), Rect(0, 0, 1920, 1080));
    EXPECT_EQ(Screen::SleepTimeout(), SleepTimeout::SystemSetting);
    EXPECT_EQ(Screen::Orientation(), ScreenOrientation::LandscapeLeft);
    EXPECT_TRUE(Screen::FullScreen());

    // No safe area has been set yet, so it is the whole screen and changes with the resolution.
    Screen::SetResolution(720, 1280);
    EXPECT_EQ(Screen::SafeArea(), Rect(0, 0, 720, 1280));
    // An area set by hand stays as it is through a later change of resolution, until ResetSafeArea
    // lets it follow the screen again.
    Screen::SetSafeArea(Rect(0, 40, 720, 1200));
    Screen::SetResolution(1080, 1920);
    EXPECT_EQ(Screen::SafeArea(), Rect(0, 40, 720, 1200));
    Screen::ResetSafeArea();
    EXPECT_EQ(Screen::SafeArea(), Rect(0, 0, 1080, 1920));

    // Zero and negative sizes are both raised to 1, so code that divides by width or height never
    // meets a zero.
    Screen::SetResolution(0, -5);
    EXPECT_EQ(Screen::Width(), 1);
    EXPECT_EQ(Screen::Height(), 1);

    Screen::SetSleepTimeout(SleepTimeout::NeverSleep);
    EXPECT_EQ(Screen::SleepTimeout(), -1);
    Screen::SetOrientation(ScreenOrientation::Portrait);
    EXPECT_EQ(Screen::Orientation(), ScreenOrientation::Portrait);
}
