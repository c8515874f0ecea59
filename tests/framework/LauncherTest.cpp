// The whole start-up with the desktop host (recording): the first scene's start-up object, the
// launch of the configured sub-app from its module folder, the Lua boot and the entry scene once
// both the launch and the host's splash have ended.

#include "framework/launcher/Launcher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../../tools/bundle-tool/BundleTool.h"
#include "foundation/app/info/AppConfig.h"
#include "foundation/app/info/Info.h"
#include "foundation/logging/LogManager.h"
#include "framework/addressable/CatalogKit.h"
#include "framework/lua/LunexHooks.h"
#include "framework/lua/LunexManager.h"
#include "framework/package/TessaloomLoader.h"
#include "hostbridge/HostBridgeHooks.h"
#include "hostbridge/events/NativePluginEventHandler.h"
#include "modules/devtools/AirTest.h"
#include "modules/devtools/DVOptions.h"
#include "platform/automation/AutomationManager.h"
#include "platform/console/ConsoleOptions.h"
#include "platform/crash/CrashlensAgent.h"
#include "platform/engine/Application.h"
#include "platform/engine/SceneManager.h"
#include "platform/host/DesktopHost.h"
#include "platform/java/Bridge.h"
#include "subapps/core/ISubAppManager.h"
#include "subapps/core/SubAppInfo.h"
#include "subapps/core/SubAppSystem.h"
#include "support/EngineHarness.h"
#include "support/FreshProcess.h"

namespace {

namespace fs = std::filesystem;
using Orbina::Framework::Lunexs::LunexHooks;
using Orbina::Framework::Lunexs::LunexManager;

// Replaces a file that already exists, which tests rely on when they change the configuration or
// the entries after SetUp has written them.
void WriteFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

class LauncherTest : public Orbina::Testing::EngineTest {
protected:
    // The installed package holds only the configuration; the sub-app "Game" lies in persistent
    // data with its boot scripts, asset maps and entry scene. The road is a process's start-up:
    // it launches once per process.
    void SetUp() override {
        // Stands before all other set-up because the launch leaves its marks in statics such as
        // Global::isInitialization, which would otherwise carry over into the next test.
        ORBINA_IN_FRESH_PROCESS();
        WriteFile(Harness().Root() / "apk/assets/V2dApp/Config/application.properties.txt",
                  "application.moduleName=Game\napplication.project_name=test\nisCopyBuildInModule=false\n");
        const fs::path apk = Harness().PackagePath() / "base.apk";
        // The archive's folder has to exist before ZipPackage runs, since zip does not create it.
        fs::create_directories(apk.parent_path());
        ZipPackage();
        Engine::Application::SetDataPath(apk.string());
        Engine::Application::SetPackageDataPath("jar:file://" + apk.string() + "!/assets");

        const fs::path src = Harness().Root() / "src/Game/all";
        // An asset map lists one script address per line, and each address must match a file
        // written below, or the boot would look for a script the catalog lacks.
        WriteFile(src / "Assets/GameEngine/Framework/AssetsMap.bytes",
                  "Assets/GameEngine/Framework/LuaScripts/Init.lua.bytes\n"
                  "Assets/GameEngine/Framework/LuaScripts/GameBase.lua.bytes\n");
        WriteFile(src / "Assets/GameEngine/Modules/AssetsMap.bytes",
                  "Assets/GameEngine/Modules/Public/Init.lua.bytes\n");
        WriteFile(src / "Assets/MainGame/AssetsMap.bytes", "");
        // Counts its own runs, so a test can tell one boot from two: a second run would leave 2.
        WriteFile(src / "Assets/GameEngine/Framework/LuaScripts/Init.lua.bytes", "boots = (boots or 0) + 1");
        WriteFile(src / "Assets/GameEngine/Modules/Public/Init.lua.bytes", "common = true");
        // Start counts its calls in the same way.
        WriteFile(
            src / "Assets/GameEngine/Framework/LuaScripts/GameBase.lua.bytes",
            "GameBase = { Start = function() started = (started or 0) + 1 end, Dispose = function() end }");
        WriteFile(src / "Assets/Game/Entry.scene", R"({ "roots": [ { "name": "Stage" } ] })");
        const fs::path game = Harness().PersistentPath() / "V2dApp/Game";
        Orbina::Tools::BuildCatalog({(Harness().Root() / "src/Game").string(), game.string(), "Game", false});
        // The resKey is the address of the scene file written above; the launch finds its entry
        // scene through it.
        WriteFile(game / "entries.json", R"([{"label": "start", "resKey": "Assets/Game/Entry.scene"}])");

        Orbina::HostBridge::HostBridgeHooks bridge;
        // Gives the bridge its way to the first scene, so the end of the host's splash can be
        // passed on to it.
        bridge.CloseSplash = [] {
            BeginingScene::CloseSplash();
        };
        bridge.SupportEngineProtocol = [] {
            return Orbina::App::Info::SupportEngineProtocol;
        };
        Orbina::HostBridge::HostBridgeHooks::Install(bridge);
        LunexHooks lua;
        // The lambda reads the flag at each call, so Lua sees the value the launch has set by then
        // and not the one from set-up time.
        lua.IsBundle = [] {
            return Global::isBundle;
        };
        LunexHooks::Install(lua);
        // The first scene is built in code instead of being read from a catalog. Both start-up
        // components sit on one object, and loading "_Initialization" is what sets the whole road
        // going.
        Engine::SceneManager::RegisterScene("_Initialization", [](Engine::Scene&) {
            auto boot = Engine::GameObject::Create("Boot Scene");
            boot->AddComponent<BeginingScene>();
            boot->AddComponent<Orbina::InitializationLoader>();
        });
    }
    void TearDown() override {
        // Lets go of the host that StartHost installed; the resets after it drop the hooks from
        // SetUp.
        Java::Bridge::SetBackend(nullptr);
        LunexHooks::Reset();
        Orbina::HostBridge::HostBridgeHooks::Reset();
    }

    // (Re)builds the installed package from the folder "apk".
    void ZipPackage() {
        // If the archive already exists, zip replaces entries of the same name and adds new ones
        // but removes none, so a rebuilt package can gain or change files, not lose them.
        const fs::path apk = Harness().PackagePath() / "base.apk";
        // A failed ASSERT leaves only this function; the calling test goes on.
        ASSERT_EQ(std::system(("cd '" + (Harness().Root() / "apk").string() + "' && zip -q -r '" +
                               apk.string() + "' .")
                                  .c_str()),
                  0);
    }

    // Has to run before the first scene is loaded. Recording is switched on ahead of Install, so
    // no call made during start-up is missing from Calls().
    void StartHost(const char* settings) {
        host = Host::DesktopHost::Create(Host::HostSettings::Parse(settings));
        host->SetRecording(true);
        host->Install();
    }

    bool InEntryScene() { return Engine::SceneManager::GetActiveScene().Name() == "Entry"; }

    // Gives -1 while Lua is not initialised, a value the counters never take, so a missing boot
    // fails the comparison instead of reaching for an environment that is not there.
    int LuaInt(const char* name) {
        if (!LunexManager::GetIsInit())
            return -1;
        return LunexManager::GetInstance()->LuaEnvInstance()->Global().Get<int>(name);
    }

    std::shared_ptr<Host::DesktopHost> host;
};

TEST_F(LauncherTest, BundleRunWithoutEngineProtocolReachesTheEntryScene) {
    StartHost(R"({"callbackDelayFrames": 3})");
    Engine::SceneManager::LoadScene("_Initialization");
    ASSERT_TRUE(Harness().StepUntil([&] { return InEntryScene(); }, 300));
    EXPECT_TRUE(Global::isBundle);
    EXPECT_TRUE(Global::isInitialization);
    EXPECT_TRUE(BeginingScene::isGamePlaySceneLoadFished);
    EXPECT_TRUE(NativePluginEventHandler::isRemoveSplash);
    EXPECT_EQ(Orbina::Modules::SubAppSys::SubAppInfo::CurrentModuleKey, "Game");
    EXPECT_TRUE(Orbina::Modules::Addressable::CatalogKit::HasCatelog("Game"));
    // Exactly 1 for both counters: the boot script and GameBase.Start have each run, and neither
    // has run twice.
    EXPECT_EQ(LuaInt("boots"), 1);
    EXPECT_EQ(LuaInt("started"), 1);
    // No "logLevel" and the host's debug mode off: INFO.
    EXPECT_EQ(Orbina::Log::LogManager::Default()->Level(), Orbina::Log::Level::INFO);
    bool askedForSplash = false;
    for (const auto& call : host->Calls()) {
        askedForSplash = askedForSplash || call.member == "startSplash";
    }
    EXPECT_TRUE(askedForSplash);
    // Outside debug mode there are no developer options; without "airtest.json" no listener.
    EXPECT_FALSE(DVOptions::Current());
    EXPECT_TRUE(Console::ConsoleOptions::Categories().empty());
    EXPECT_FALSE(Orbina::Modules::AirTest::Instance());
}

TEST_F(LauncherTest, DebugRunMakesTheDeveloperOptionsAndAnAutomationPackageItsListener) {
    // SetUp has already packed the archive, so the new file reaches the package only through
    // another ZipPackage.
    WriteFile(Harness().Root() / "apk/assets/airtest.json", "{}");
    ZipPackage();
    // By the usual socket convention port 0 lets the system choose a free one, so test runs side
    // by side do not collide.
    Automation::AutomationSettings::Port = 0;
    StartHost(R"({"debug": true})");
    Engine::SceneManager::LoadScene("_Initialization");
    ASSERT_TRUE(Harness().StepUntil([&] { return InEntryScene(); }, 300));
    ASSERT_TRUE(DVOptions::Current());
    const auto switches = Console::ConsoleOptions::Switches(DVOptions::kPackageConfigCategory);
    // An ASSERT and not an EXPECT, because the next line indexes the first element.
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_EQ(switches[0].label, DVOptions::kIgnoreMD5CheckLabel);
    // Made in the first scene, the listener is still there in the entry scene.
    const auto& listener = Orbina::Modules::AirTest::Instance();
    ASSERT_TRUE(listener);
    EXPECT_TRUE(listener->IsListening());
    EXPECT_TRUE(HasLog("Startup"));
    // The debug setting alone raises the level to ALL; the plain run above ends at INFO.
    EXPECT_EQ(Orbina::Log::LogManager::Default()->Level(), Orbina::Log::Level::ALL);
}

TEST_F(LauncherTest, TheRoadLeavesItsLinesWithTheCrashReporterAndTheLog) {
    // Switched on before the scene loads, so that the first line of the road is caught as well.
    Crash::CrashlensAgent::SetRecording(true);
    StartHost(R"({"callbackDelayFrames": 0})");
    Engine::SceneManager::LoadScene("_Initialization");
    ASSERT_TRUE(Harness().StepUntil([&] { return InEntryScene(); }, 300));
    // One more frame for lines that are written only after the entry scene has become active.
    StepFrames(1);
    std::vector<std::string> lines;
    for (const auto& report : Crash::CrashlensAgent::Reports()) {
        // Keeps plain log lines only, so warnings and other kinds of report do not upset the
        // exact, ordered comparison below.
        if (report.kind == Crash::CrashReport::Kind::Log && report.severity == Crash::LogSeverity::Log) {
            lines.push_back(report.message);
        }
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"Begining Scene Init!", "framework Init!",
                                               "Initialization scene loaded successfully."}));
    EXPECT_TRUE(HasLog("InitializationLoader - SupportEngineProtocol:False"));
    // The crash reporter takes the engine log, outside its debug mode.
    EXPECT_TRUE(Crash::CrashlensAgent::IsStarted());
    EXPECT_FALSE(Crash::CrashlensAgent::IsDebugMode());
}

// The launch ends, the host's splash has ended, and there is no entry scene to enter.
struct EntrySceneCase {
    // Becomes the suffix of the test's name, so it must be unique among the cases and hold no
    // spaces or punctuation.
    const char* name;
    const char* moduleName;
    const char* entries; // the sub-app "Game"'s "entries.json"
    const char* line;    // in the log
};

// The fixture's SetUp runs for these cases too, so each starts from a complete, launchable "Game"
// and then spoils one part of it.
class EntrySceneTest : public LauncherTest, public testing::WithParamInterface<EntrySceneCase> {};

TEST_P(EntrySceneTest, TheGameStaysOnTheFirstSceneAfterALoggedLine) {
    const auto& c = GetParam();
    // Points the launch at the case's module; for "Missing" no folder exists in persistent data.
    WriteFile(Harness().Root() / "apk/assets/V2dApp/Config/application.properties.txt",
              std::string("application.moduleName=") + c.moduleName + "\nisCopyBuildInModule=false\n");
    ZipPackage();
    WriteFile(Harness().PersistentPath() / "V2dApp/Game/entries.json", c.entries);
    StartHost(R"({"callbackDelayFrames": 0})");
    Engine::SceneManager::LoadScene("_Initialization");
    // Waits for the log line and not for a scene, because the entry scene is never reached in
    // these cases.
    ASSERT_TRUE(Harness().StepUntil([&] { return HasLog(c.line); }, 300)) << c.name;
    // A few extra frames, so a scene change that came late would still be caught by the last
    // expectation.
    StepFrames(3);
    EXPECT_TRUE(BeginingScene::isGamePlaySceneLoadFished);
    EXPECT_TRUE(NativePluginEventHandler::isRemoveSplash);
    EXPECT_EQ(Engine::SceneManager::GetActiveScene().Name(), "_Initialization");
}

// The cases fail one step later each time: the module is not there, it launches but lists no
// entry, or its entry names a scene that the catalog, which holds only Entry.scene, does not
// contain.
INSTANTIATE_TEST_SUITE_P(
    Cases, EntrySceneTest,
    testing::Values(
        EntrySceneCase{"NotLaunched", "Missing", "[]", "the sub-app \"Missing\" is not loaded"},
        EntrySceneCase{"NoEntry", "Game", "[]", "the sub-app \"Game\" is not loaded or has no entry"},
        EntrySceneCase{"SceneNotInTheCatalog", "Game", R"([{"resKey": "Assets/Game/Nope.scene"}])",
                       "加载场景:Assets/Game/Nope.scene错误"}),
    [](const testing::TestParamInfo<EntrySceneCase>& info) { return std::string(info.param.name); });

} // namespace
