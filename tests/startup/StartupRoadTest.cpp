// The whole start-up on the sample package (built here by the bundle tool from samples/modules)
// with the recording desktop host, on both protocol roads; and the sample's road into its
// downloaded sub-app, served by nginx from the sample server tree.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../../tools/bundle-tool/BundleTool.h"
#include "devtools/webdav/WebDavClient.h"
#include "foundation/app/info/Info.h"
#include "foundation/json/OBJsonExceptions.h"
#include "foundation/logging/LogManager.h"
#include "foundation/scheduler/Bootstrapper.h"
#include "framework/addressable/CatalogKit.h"
#include "framework/launcher/Launcher.h"
#include "framework/lua/LunexManager.h"
#include "hostbridge/events/CustomEventListener.h"
#include "hostbridge/events/NativePluginEventHandler.h"
#include "modules/audio/AudioManager.h"
#include "modules/devtools/DVOptions.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/ScreenCapture.h"
#include "platform/host/DesktopHost.h"
#include "platform/java/Bridge.h"
#include "startup/HubConsole.h"
#include "startup/HubStartup.h"
#include "subapps/BundleServerInfo.h"
#include "subapps/core/SubAppInfo.h"
#include "support/EngineHarness.h"
#include "support/FreshProcess.h"
#include "support/NginxServer.h"

namespace {

namespace fs = std::filesystem;
using Orbina::Startup::HubStartup;

void WriteFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

class StartupRoadTest : public Orbina::Testing::EngineTest {
protected:
    // The sample game asks for its sub-app list at start; a host without a server of its own
    // must not send that request off this machine, so the fallback is a closed loopback port.
    // The road is a process's start-up (libcurl still unopened, every switch as at start).
    void SetUp() override {
        ORBINA_IN_FRESH_PROCESS();
        EngineTest::SetUp();
        Orbina::App::BundleServerInfo::SetDefaultBaseUrl("http://127.0.0.1:9");
    }
    void TearDown() override {
        Java::Bridge::SetBackend(nullptr);
        Orbina::App::BundleServerInfo::SetDefaultBaseUrl(Orbina::App::BundleServerInfo::kDefaultBaseUrl);
    }

    // The sample package with this configuration text, installed; the host started with these
    // settings (recording); the hub booted and its first scene loaded.
    void Start(const std::string& hostSettings, const std::string& config = "application.moduleName=Main\n",
               const std::string& firstScene = HubStartup::kFirstScene) {
        const fs::path samples = fs::path(ORBINA_SOURCE_DIR) / "samples/modules";
        const fs::path stage = Harness().Root() / "stage";
        WriteFile(stage / "assets/V2dApp/Config/application.properties.txt", config);
        for (auto [id, folder] : {std::pair{"Main", "V2dApp/Main"}, std::pair{"Common", "V2dApp/Common"},
                                  std::pair{"Framework", "V2dFramework/Framework"}}) {
            const fs::path dest = stage / "assets" / folder;
            Orbina::Tools::BuildCatalog({(samples / id / "bundles").string(), dest.string(), id, false});
            for (const char* file : {"entries.json", "app.version.json"}) {
                fs::copy_file(samples / id / file, dest / file);
            }
        }
        const fs::path apk = Harness().PackagePath() / "base.apk";
        fs::create_directories(apk.parent_path());
        ASSERT_EQ(std::system(("cd '" + stage.string() + "' && zip -q -r '" + apk.string() + "' .").c_str()),
                  0);

        host = Host::DesktopHost::Create(Host::HostSettings::Parse(hostSettings));
        host->SetRecording(true);
        host->Install();
        HubStartup::Boot(apk);
        // The boot makes no transfer, so it leaves libcurl unopened.
        EXPECT_EQ(dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD), nullptr);
        Engine::SceneManager::SceneLoaded().Add([this](Engine::Scene scene, Engine::LoadSceneMode) {
            if (scene.Name() == "Entry")
                ++entryLoads;
        });
        Engine::SceneManager::LoadScene(firstScene);
    }

    bool InEntryScene() { return Engine::SceneManager::GetActiveScene().Name() == "Entry"; }

    // The host calls of the road: the splash and the game statuses, in order.
    std::vector<std::string> Road() {
        std::vector<std::string> road;
        for (const auto& call : host->Calls()) {
            if (call.member == "startSplash") {
                road.push_back("startSplash");
            } else if (call.member == "sendMessage" && !call.args.empty() &&
                       call.args[0].ToString() == "gameStatus") {
                road.push_back("gameStatus " + call.args.at(1).ToString());
            }
        }
        return road;
    }

    std::shared_ptr<Host::DesktopHost> host;
    int entryLoads = 0;
};

TEST_F(StartupRoadTest, WithoutEngineProtocolTheSplashEndAfterTheLaunchLoadsTheEntryScene) {
    Start(R"({"callbackDelayFrames": 40})");
    ASSERT_TRUE(Harness().StepUntil([] { return BeginingScene::isGamePlaySceneLoadFished; }, 30));
    EXPECT_FALSE(NativePluginEventHandler::isRemoveSplash);
    StepFrames(3);
    EXPECT_FALSE(InEntryScene()) << "the host's splash has not ended yet";
    ASSERT_TRUE(Harness().StepUntil([&] { return InEntryScene(); }, 100));
    EXPECT_EQ(Road(), std::vector<std::string>{"startSplash"});
    EXPECT_TRUE(Global::isBundle);
    // The package index was built once, at the boot: the launcher's start of the reader found it.
    const auto logLines = Harness().Log();
    EXPECT_EQ(
        std::count_if(logLines.begin(), logLines.end(),
                      [](const auto& line) { return line.message.starts_with("TLM initialize time: "); }),
        1);
    EXPECT_TRUE(Orbina::Framework::Lunexs::LunexManager::GetInstance()->HasGameStart());
    EXPECT_TRUE(Orbina::Modules::Addressable::CatalogKit::HasCatelog("Main"));
    EXPECT_EQ(Orbina::Modules::Addressable::CatalogKit::RetainCatalogs,
              (std::set<std::string>{"Framework", "Common"}));
    EXPECT_TRUE(Orbina::App::Util::Bootstrapper::Execute("DL"));
    EXPECT_TRUE(Orbina::App::Util::Bootstrapper::Execute("Request"));
    // The audio manager came with the persistent managers and outlived the first scene.
    const auto audio = Orbina::Modules::Audio::AudioManager::GetInstance();
    ASSERT_NE(audio, nullptr);
    std::vector<std::string> groups;
    for (const auto& group : audio->_audioMixerGroups)
        groups.push_back(group->Name());
    EXPECT_EQ(groups, (std::vector<std::string>{"Master", "Music", "Sound", "Voice"}));
    ASSERT_NE(audio->defaultClip, nullptr);
    EXPECT_GT(audio->defaultClip->Length(), 0.0f);
    EXPECT_EQ(audio->GetAudioMixerGroup(Orbina::Modules::Audio::AudioType::Voice),
              audio->_audioMixerGroups[3]);
    // A repeated splash end asks for the scene again.
    host->ScheduleCallback("END_SPLASH", std::nullopt, 0);
    ASSERT_TRUE(Harness().StepUntil([&] { return entryLoads == 2; }, 30));
}

TEST_F(StartupRoadTest, WithoutEngineProtocolAnEarlySplashEndIsRemembered) {
    Start(R"({"callbackDelayFrames": 0})");
    ASSERT_TRUE(Harness().StepUntil([&] { return InEntryScene(); }, 100));
    EXPECT_TRUE(NativePluginEventHandler::isRemoveSplash);
    EXPECT_EQ(entryLoads, 1);
}

TEST_F(StartupRoadTest, TheApplicationLogHoldsTheRoadFromItsFirstLineAndOutlivesTheFirstScene) {
    Start(R"({"callbackDelayFrames": 0})");
    ASSERT_TRUE(Harness().StepUntil([&] { return InEntryScene(); }, 100));
    Engine::Debug::Log("a line from the entry scene");
    std::ifstream in(Harness().PersistentPath() / "app.log", std::ios::binary);
    ASSERT_TRUE(in) << "no application log in the persistent folder";
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    // The splash request comes from the first scene's wake-up, the folder line from the launch.
    for (const char* line : {"] 开屏启动\n", "当前子包资源目录：", "] a line from the entry scene\n"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
}

TEST_F(StartupRoadTest, TheEntrySceneShowsItsTitleBarOverTheCamerasPicture) {
    Start(R"({"callbackDelayFrames": 0})");
    ASSERT_TRUE(Harness().StepUntil([&] { return InEntryScene(); }, 100));
    StepFrames(1);
    // The overlay canvas's bar across the top 80 rows of the 1920 x 1080 screen, the camera's
    // green below it.
    const auto shot = Engine::ScreenCapture::CaptureScreenshotAsTexture();
    ASSERT_EQ(shot->Width(), 1920);
    EXPECT_EQ(shot->PixelAt(960, 1079), Engine::Color32(245, 199, 64, 255));
    EXPECT_EQ(shot->PixelAt(0, 1000), Engine::Color32(245, 199, 64, 255));
    EXPECT_EQ(shot->PixelAt(960, 999), Engine::Color32(46, 140, 87, 255));
}

TEST_F(StartupRoadTest, UnderTheEngineProtocolTheHostsActionsDriveTheRoad) {
    Start(R"({"supportEngineProtocol": true, "callbackDelayFrames": 5})");
    EXPECT_FALSE(Orbina::InitializationLoader::IsDone) << "nothing launches before LoadGame";
    ASSERT_TRUE(Harness().StepUntil([&] { return InEntryScene(); }, 100));
    EXPECT_EQ(Road(), (std::vector<std::string>{"gameStatus 0", "gameStatus 1"}));
    EXPECT_TRUE(BeginingScene::isRemoveSplash);
    // END_SPLASH counts for nothing under the engine protocol.
    host->ScheduleCallback("END_SPLASH", std::nullopt, 0);
    StepFrames(3);
    EXPECT_FALSE(NativePluginEventHandler::isRemoveSplash);
    EXPECT_EQ(entryLoads, 1);
    // A repeated "StartGame", with the first scene gone, asks for the entry scene again.
    Orbina::Modules::EventListener::CustomEventListener::DispatchEvent(
        "CommonAction_GameStatus", std::string(R"({"action": "StartGame"})"));
    ASSERT_TRUE(Harness().StepUntil([&] { return entryLoads == 2; }, 30));
}

TEST_F(StartupRoadTest, GameStatusActionsThatDoNotParseFailTheDispatch) {
    using Orbina::Modules::EventListener::CustomEventListener;
    Start(R"({"supportEngineProtocol": true, "callbackDelayFrames": 1000})");
    StepFrames(1);
    ASSERT_TRUE(CustomEventListener::HasEventListener("CommonAction_GameStatus"));
    // An action the launcher does not know, no action, no text: nothing.
    for (const std::optional<std::string>& text :
         {std::optional<std::string>(R"({"action": "PauseGame"})"), std::optional<std::string>("{}"),
          std::optional<std::string>("[1]"), std::optional<std::string>()}) {
        CustomEventListener::DispatchEvent("CommonAction_GameStatus", text);
    }
    EXPECT_FALSE(Orbina::InitializationLoader::IsDone);
    EXPECT_FALSE(BeginingScene::isRemoveSplash);
    // A text that is no JSON is the bus handler's error, which ends the dispatch.
    EXPECT_THROW(CustomEventListener::DispatchEvent("CommonAction_GameStatus", std::string("{\"action\"")),
                 Orbina::OBJsonDeserializeException);
    CustomEventListener::DispatchEvent("CommonAction_GameStatus", std::string(R"({"action": "LoadGame"})"));
    EXPECT_TRUE(Orbina::InitializationLoader::IsDone);
    // The road runs on to the entry scene, so the launch ends inside the test.
    CustomEventListener::DispatchEvent("CommonAction_GameStatus", std::string(R"({"action": "StartGame"})"));
    ASSERT_TRUE(Harness().StepUntil([&] { return InEntryScene(); }, 100));
}

TEST_F(StartupRoadTest, UnderTheEngineProtocolAnEarlyStartGameIsRememberedAndLoadGameRunsOnce) {
    using Orbina::Modules::EventListener::CustomEventListener;
    // The host's own actions come far later than these.
    Start(R"({"supportEngineProtocol": true, "callbackDelayFrames": 1000})");
    StepFrames(1);
    CustomEventListener::DispatchEvent("CommonAction_GameStatus", std::string(R"({"action": "StartGame"})"));
    EXPECT_TRUE(BeginingScene::isRemoveSplash);
    EXPECT_FALSE(Orbina::InitializationLoader::IsDone);
    for (int i = 0; i < 2; ++i) {
        CustomEventListener::DispatchEvent("CommonAction_GameStatus",
                                           std::string(R"({"action": "LoadGame"})"));
    }
    ASSERT_TRUE(Harness().StepUntil([&] { return InEntryScene(); }, 100));
    StepFrames(3);
    EXPECT_EQ(entryLoads, 1);
    EXPECT_EQ(Road(), (std::vector<std::string>{"gameStatus 0", "gameStatus 1"}));
}

TEST_F(StartupRoadTest, LogLevelComesFromTheConfiguration) {
    Start(R"({"debug": true})", "application.moduleName=Main\napplication.logLevel=4\n");
    ASSERT_TRUE(Harness().StepUntil([] { return BeginingScene::isGamePlaySceneLoadFished; }, 60));
    EXPECT_EQ(Orbina::Log::LogManager::Default()->Level(), Orbina::Log::Level::ERROR);
}

TEST_F(StartupRoadTest, LogLevelDefaultsToAllInDebugMode) {
    Start(R"({"debug": true})");
    ASSERT_TRUE(Harness().StepUntil([] { return BeginingScene::isGamePlaySceneLoadFished; }, 60));
    EXPECT_EQ(Orbina::Log::LogManager::Default()->Level(), Orbina::Log::Level::ALL);
}

TEST_F(StartupRoadTest, LogLevelDefaultsToInfoOutsideDebugMode) {
    Start(R"({"debug": false})");
    ASSERT_TRUE(Harness().StepUntil([] { return BeginingScene::isGamePlaySceneLoadFished; }, 60));
    EXPECT_EQ(Orbina::Log::LogManager::Default()->Level(), Orbina::Log::Level::INFO);
}

TEST_F(StartupRoadTest, TheDeveloperServerAndLoginsComeFromTheConfiguration) {
    Start(R"({"debug": true})", "application.moduleName=Main\napplication.project_name=sample\napplication."
                                "devPackageServer=ftp://127.0.0.1/pkgs/\n"
                                "application.devFtpUser=dev\napplication.devFtpPassword=Abcdefgh12345678\n"
                                "application.devDownloadUser=dl\n");
    EXPECT_EQ(DVOptions::PackageServerBase, "ftp://127.0.0.1/pkgs/");
    const auto ftp = Orbina::DevTools::WebDavClient::CurrentCredential();
    ASSERT_TRUE(ftp);
    EXPECT_EQ(ftp->user, "dev");
    EXPECT_EQ(ftp->password, "Abcdefgh12345678");
    // A login without its password stays unset.
    EXPECT_FALSE(Orbina::DevTools::WebDavClient::CurrentDownloadCredential());
    ASSERT_TRUE(Harness().StepUntil([] { return BeginingScene::isGamePlaySceneLoadFished; }, 60));
    // Debug mode: the developer options exist, reading the same server.
    ASSERT_TRUE(DVOptions::Current());
    EXPECT_EQ(DVOptions::Current()->packageServer(), "ftp://127.0.0.1/pkgs/sample/android");
}

TEST_F(StartupRoadTest, TheLauncherInAnotherSceneStartsADevelopmentRunThatLoadsNoEntryScene) {
    // Another scene that carries the same start-up object.
    Engine::SceneManager::RegisterScene("Other", [](Engine::Scene&) {
        auto boot = Engine::GameObject::Create("Boot Scene");
        boot->AddComponent<BeginingScene>();
        boot->AddComponent<Orbina::InitializationLoader>();
    });
    Start(R"({"callbackDelayFrames": 0})", "application.moduleName=Main\n", "Other");
    ASSERT_TRUE(Harness().StepUntil([] { return Orbina::InitializationLoader::IsDone; }, 10));
    StepFrames(60);
    EXPECT_FALSE(Global::isBundle);
    EXPECT_FALSE(Global::isInitialization);
    EXPECT_EQ(Orbina::Modules::SubAppSys::SubAppInfo::CurrentModuleKey, "__dev__");
    EXPECT_FALSE(BeginingScene::isGamePlaySceneLoadFished);
    EXPECT_TRUE(NativePluginEventHandler::isRemoveSplash);
    EXPECT_EQ(entryLoads, 0);
}

// The sample game's road: it asks the server the host reports for the sub-app list, downloads
// "Balloons" (base, code and the current language's archive) with its progress on the console, and
// switches into it; the sub-app's own game starts in a new Lua machine and its entry scene is
// announced.
TEST_F(StartupRoadTest, TheSampleGameDownloadsItsSubAppAndSwitchesIntoIt) {
    Orbina::Testing::NginxServer server;
    const std::string make = "'" + std::string(ORBINA_SOURCE_DIR) + "/scripts/make-sample-server.sh' '" +
                             server.FilesDir().string() + "' '" + server.Url("/files") + "' '" +
                             ORBINA_BUNDLE_TOOL + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* console = ::open_memstream(&text, &size);
    ASSERT_NE(console, nullptr);
    Orbina::Startup::HubConsole::SetOutput(console, false);
    using Orbina::Modules::EventListener::CustomEventListener;
    std::vector<std::string> entered;
    const CustomEventListener::EventHandler onEnter = [&](const std::optional<std::string>& id) {
        entered.push_back(id.value_or(""));
    };
    CustomEventListener::AddEventListener("ON_ENTER_SUBMODULE", onEnter, true);

    Start(R"({"baseUrl": ")" + server.Url("/files") + R"(", "callbackDelayFrames": 0})");
    const bool done = Harness().RunUntil([&] { return !entered.empty(); }, 30);
    CustomEventListener::RemoveEventListener("ON_ENTER_SUBMODULE", onEnter, true);
    Orbina::Startup::HubConsole::ResetOutput();
    std::fclose(console);
    const std::string shown(text, size);
    std::free(text);
    ASSERT_TRUE(done);

    EXPECT_EQ(entered, std::vector<std::string>{"Balloons"});
    EXPECT_EQ(Orbina::Modules::SubAppSys::SubAppInfo::CurrentModuleKey, "Balloons");
    EXPECT_EQ(Engine::SceneManager::GetActiveScene().Name(), "Sky");
    // The list, then the archives in their order, each from the sample server.
    std::vector<std::string> fetched;
    for (const auto& entry : server.AccessLog("GET"))
        if (fetched.empty() || fetched.back() != entry.uri)
            fetched.push_back(entry.uri);
    EXPECT_EQ(fetched, (std::vector<std::string>{
                           "/files/MosaixPackage/GetMosaixSubPackageData",
                           "/files/Balloons/Balloons_base.zip", "/files/Balloons/Balloons_code.zip",
                           "/files/Balloons/Balloons_" + Orbina::App::Info::Lang + ".zip"}));
    // Unpacked into the persistent folder and recorded.
    const fs::path module = Harness().PersistentPath() / "V2dApp/Balloons";
    for (const char* file : {"entries.json", "catalog_ab.json", "app.version.json"})
        EXPECT_TRUE(fs::is_regular_file(module / file)) << file;
    // The sub-app's game runs in the new machine, which saw its entry scene become active.
    auto lua = Orbina::Framework::Lunexs::LunexManager::GetInstance()->LuaEnvInstance();
    ASSERT_NE(lua, nullptr);
    const auto answers =
        lua->DoString("return GameBase.ActiveScene, package.loaded['MainGame.Balloons.Game'] ~= nil, "
                      "package.loaded['MainGame.Lua.Game'] == nil");
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].ToString(), "Sky");
    EXPECT_TRUE(answers[1].ToBoolean());
    EXPECT_TRUE(answers[2].ToBoolean()) << "the hub's own game stayed in the old machine";
    // Off a terminal the progress is one line per further tenth reached, up to 100 %.
    std::istringstream lines(shown);
    std::vector<int> percents;
    for (std::string line; std::getline(lines, line);) {
        ASSERT_EQ(line.rfind("[lua] downloading Balloons ", 0), 0u) << line;
        percents.push_back(std::stoi(line.substr(line.rfind(' ') + 1)));
    }
    ASSERT_FALSE(percents.empty());
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(std::adjacent_find(percents.begin(), percents.end()), percents.end()) << "no tenth twice";
    EXPECT_EQ(percents.back(), 100);
}

} // namespace
