// The scene start-up component against the recording desktop host: what reaches the host, in
// order, as scenes begin and end.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "PackageFixture.h"
#include "foundation/app/info/AppConfig.h"
#include "foundation/app/info/Info.h"
#include "foundation/app/preferences/Preferences.h"
#include "framework/app/SceneInit.h"
#include "framework/package/TessaloomLoader.h"
#include "hostbridge/events/CustomEventListener.h"
#include "platform/engine/Application.h"
#include "platform/engine/Camera.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/host/DesktopHost.h"
#include "platform/java/Bridge.h"
#include "subapps/core/SubAppInfo.h"
#include "subapps/core/SubAppSystem.h"
#include "support/EngineHarness.h"

namespace {

using Orbina::Framework::App::SceneInit;
using Orbina::Framework::App::SceneType;
namespace SubAppSys = Orbina::SubAppSys;

// Loads "Main" with one entry whose scene is "Entry".
class EntryLoader : public SubAppSys::ISubAppLoader {
public:
    // The launch can take the direct road through Load(), while LoadAsync() gives the same sub-app
    // for a caller that awaits it.
    bool IsAsyncLoader() const override { return false; }
    // Reads nothing from disk: whatever id is asked for gets one entry. Its resKey "Entry" is what
    // SceneInit::EntryScene() later answers, so it must match the scene name registered in SetUp.
    std::shared_ptr<SubAppSys::SubApp> Load(const std::string& id,
                                            SubAppSys::SubAppLaunchMode mode) override {
        auto args = std::make_shared<SubAppSys::SubAppLaunchArgs>();
        auto entry = std::make_shared<SubAppSys::SubAppEntryData>();
        entry->resKey = "Entry";
        args->SetEntries(std::make_shared<SubAppSys::SubAppLaunchArgs::EntryList>(
            SubAppSys::SubAppLaunchArgs::EntryList{entry}));
        return std::make_shared<SubAppSys::SubApp>(id, mode, args,
                                                   std::make_shared<SubAppSys::SubAppVersionInfo>());
    }
    Runtime::Task<std::shared_ptr<SubAppSys::SubApp>> LoadAsync(const std::string& id,
                                                                SubAppSys::SubAppLaunchMode mode) override {
        co_return Load(id, mode);
    }
};

class SceneInitTest : public Orbina::Testing::EngineTest {
protected:
    // The order matters: the package and its configuration first, then the recording host, then
    // the launch that gives SceneInit its entry scene, and last the scenes themselves.
    void SetUp() override {
        const auto apk = Harness().PackagePath() / "base.apk";
        // The module name here, CurrentModuleKey and the launched id are all "Main", so the
        // different ways of asking for the current sub-app agree.
        Orbina::StreamingAssets::Testing::ZipWithLibzip(
            apk, {{"assets/V2dApp/Config/application.properties.txt", "application.moduleName=Main\n"}});
        Engine::Application::SetDataPath(apk.string());
        // The package reader is started again after the data path has changed, and the
        // configuration is reset after that, so that neither keeps values of an earlier test's
        // package.
        Orbina::StreamingAssets::TessaloomLoader::ReInitialize();
        Orbina::App::AppConfig::ReSet();
        host = Host::DesktopHost::Create();
        host->Install();
        host->SetRecording(true);
        Orbina::Modules::SubAppSys::SubAppInfo::CurrentModuleKey = "Main";
        // The loader that was installed before is already saved in `kept`, which is filled when
        // the fixture is constructed, before SetUp runs.
        SubAppSys::SubAppSystem::iocShell().subAppLoader = std::make_shared<EntryLoader>();
        auto launch = SubAppSys::SubAppSystem::LaunchAsync("Main", SubAppSys::SubAppLaunchMode::Single);
        // The launch needs frames to finish. If it fails, the fatal assertion in SetUp keeps the
        // test body from running.
        ASSERT_TRUE(Harness().StepUntil([&] { return launch.IsCompleted(); }));
        for (const char* name : {"Entry", "Select", "Game", "Loading"}) {
            const std::string scene = name;
            // The callback runs at a later load, when the loop is over, so it owns a copy of the
            // scene name.
            Engine::SceneManager::RegisterScene(scene, [this, scene](Engine::Scene&) {
                auto init = Engine::GameObject::Create("SceneInit")->AddComponent<SceneInit>().Lock();
                // These fields are set after the component was added but before its first frame. A
                // flag that is needed as the component wakes must be set in another way, as the
                // "Quiet" scene does.
                init->sceneType = scene == "Select"    ? SceneType::SelectScene
                                  : scene == "Loading" ? SceneType::LoadingScene
                                                       : SceneType::None;
                init->isGameplayScene = scene == "Game";
            });
        }
    }
    // The host is detached first and the statics are put back after it. The loader is restored
    // last, once the launched sub-app has been cleared.
    void TearDown() override {
        Java::Bridge::SetBackend(nullptr);
        // What the scene start-up keeps for the process: its flags, the protocol switch, the
        // cached preference sets and the launched sub-app.
        SceneInit::isAddAd = kept.isAddAd;
        SceneInit::hasAd = kept.hasAd;
        SceneInit::isFirstIntoSelectScene = kept.isFirstIntoSelectScene;
        SceneInit::isFirstTimeEnter = kept.isFirstTimeEnter;
        Orbina::App::Info::SupportEngineProtocol = kept.supportEngineProtocol;
        Orbina::Prefs::Preferences::DeleteAll();
        SubAppSys::SubAppSystem::Clear();
        SubAppSys::SubAppSystem::iocShell().subAppLoader = kept.loader;
    }

    // Loads the scene and runs its first frame; the host's calls of that load.
    std::vector<std::string> Enter(const std::string& scene) {
        host->ClearRecord();
        Engine::SceneManager::LoadScene(scene);
        Step();
        return Record();
    }
    // Turns each call into its member name followed by its arguments, separated by spaces, so
    // addAd with the argument 2 reads "addAd 2". Reading does not empty the record: calls pile up
    // until the next ClearRecord().
    std::vector<std::string> Record() {
        std::vector<std::string> out;
        for (const auto& c : host->Calls()) {
            std::string line = c.member;
            for (const auto& a : c.args)
                line += " " + a.ToString();
            // The edition and other "base/" questions are no welcome or advert calls.
            if (line.find("orbina://base/") == std::string::npos)
                out.push_back(line);
        }
        return out;
    }
    // The preference set that SceneInit itself uses, so tests can both check what it stored and
    // prepare what it will read.
    static std::shared_ptr<Orbina::Prefs::Preferences> Cache() {
        return Orbina::Prefs::Preferences::GetPreferences(SceneInit::kPreferenceSet);
    }
    std::shared_ptr<Host::DesktopHost> host;

private:
    // The initializers copy the values when the fixture object is made. They must run before
    // SetUp, which changes the loader, and before the test bodies, which change the flags.
    struct Kept {
        bool isAddAd = SceneInit::isAddAd;
        bool hasAd = SceneInit::hasAd;
        bool isFirstIntoSelectScene = SceneInit::isFirstIntoSelectScene;
        bool isFirstTimeEnter = SceneInit::isFirstTimeEnter;
        bool supportEngineProtocol = Orbina::App::Info::SupportEngineProtocol;
        std::shared_ptr<SubAppSys::ISubAppLoader> loader = SubAppSys::SubAppSystem::iocShell().subAppLoader;
    } kept;
};

// True when a call contains the text anywhere, so a member name matches whatever its arguments
// are. An empty record gives false.
bool Has(const std::vector<std::string>& calls, const std::string& part) {
    for (const auto& c : calls)
        if (c.find(part) != std::string::npos)
            return true;
    return false;
}

// Walks from the entry scene to another and back. The full lists are compared where possible, so
// an extra call fails as well as a missing one.
TEST_F(SceneInitTest, WelcomeCallsOnTheFirstAndLaterEntriesWithoutTheEngineProtocol) {
    EXPECT_EQ(SceneInit::EntryScene(), std::optional<std::string>("Entry"));
    auto first = Enter("Entry");
    EXPECT_TRUE(SceneInit::IsEntryScene());
    // The first entry of the process is welcomed with initHomePage; the return below gets
    // goBackToHomePage in its place.
    ASSERT_EQ(first, (std::vector<std::string>{"intoGame", "initHomePage"}));
    // A single load makes the new scene active before the old one's objects go: leaving the
    // entry scene for another is no entry-scene end; the new scene adds the banner.
    EXPECT_EQ(Enter("Select"), (std::vector<std::string>{"addAd 2"}));
    auto back = Enter("Entry");
    // The ending select scene had added the banner and takes it away again. Its calls stand before
    // the welcome, so just the last two are compared in order.
    EXPECT_TRUE(Has(back, "removeAd"));
    EXPECT_EQ(std::vector<std::string>(back.end() - 2, back.end()),
              (std::vector<std::string>{"intoGame", "goBackToHomePage"}));
}

TEST_F(SceneInitTest, UnderTheEngineProtocolTheHostReceivesGameStatuses) {
    // Switched on before the first scene loads, so that no scene of this test begins without it.
    // TearDown puts the old value back.
    Orbina::App::Info::SupportEngineProtocol = true;
    // Joins the status values of one load in the order they were sent, so "36" means status 3
    // followed by status 6. The raw calls are read here because the member and both arguments have
    // to be checked one by one.
    auto statuses = [this](const std::string& scene) {
        Enter(scene);
        std::string all;
        for (const auto& c : host->Calls())
            if (c.member == "sendMessage" && c.args.size() == 2 && c.args[0].ToString() == "gameStatus")
                all += c.args[1].ToString();
        return all;
    };
    // The first entry sends 2 alone: no earlier scene is there to end.
    EXPECT_EQ(statuses("Entry"), "2");
    // By the time the entry scene ends, Game is already the active scene, so the ending sends
    // nothing, and Game is no entry scene that would send a beginning.
    EXPECT_EQ(statuses("Game"), "");
    // Coming back: the ending scene sees the entry scene active (3), the entry scene begins (6).
    EXPECT_EQ(statuses("Entry"), "36");
    // Loading the entry scene over itself gives the same pair, since the active scene at the end
    // of the old one is again "Entry".
    EXPECT_EQ(statuses("Entry"), "36");
}

// The flags and the stored value follow two sources: SceneInit's own request for a banner and what
// the host reports about it.
TEST_F(SceneInitTest, TheBannerFollowsTheHostsStateAndTheNoAdvertList) {
    Enter("Game");
    EXPECT_TRUE(SceneInit::isAddAd);
    EXPECT_EQ(Cache()->GetString("OB_STRING_HAS_AD"), std::optional<std::string>("1"));
    // The host reports no banner: the next scene adds it again.
    Orbina::Modules::EventListener::CustomEventListener::DispatchEvent("BANNER_SHOW_STATE", "0");
    EXPECT_FALSE(SceneInit::isAddAd);
    auto again = Enter("Select");
    EXPECT_TRUE(Has(again, "addAd"));
    Orbina::Modules::EventListener::CustomEventListener::DispatchEvent("BANNER_SHOW_STATE", "1");
    EXPECT_TRUE(SceneInit::hasAd);
    // Two scenes have been entered by now, each with its own component. One remaining listener
    // shows that the ended scene took its own away; otherwise the host's state would be handled
    // twice.
    EXPECT_EQ(Orbina::Modules::EventListener::CustomEventListener::dictGroup()
                  .at("Local")
                  .at("BANNER_SHOW_STATE")
                  .size(),
              1u);
    // A listed sub-app gets no banner and no native advert.
    Enter("Entry");
    // The list is separated by commas and names the current module "Main" in second place. It is
    // stored before the scene loads, because the banner is decided during that load.
    Cache()->SetString("OB_NO_ADD_MODULES", std::string("Other,Main"));
    auto none = Enter("Select");
    EXPECT_FALSE(Has(none, "addAd"));
    EXPECT_FALSE(SceneInit::isAddAd);
    // A select scene was already entered above, so the first-select rule does not explain the
    // missing native advert; the list does. The frames give a delayed request time to appear.
    StepFrames(30);
    EXPECT_FALSE(Has(Record(), "showNative"));
}

// Collects the interstitial requests of three scene kinds into one list, so a request too many in
// one of them changes the result.
TEST_F(SceneInitTest, TheInternationalEditionAsksForInterstitialsOutsideGameplay) {
    // The reply has to be in place before the first scene asks for the edition. Without it the
    // tests run as the domestic edition.
    host->SetReply("base/isInternationalApp", R"({"status":1,"message":"","data":"true"})");
    Enter("Entry");
    std::vector<std::string> interstitials;
    for (const char* scene : {"Loading", "Select", "Game"}) {
        // Enter() empties the record, so a request is counted for one scene only, and the frames
        // after it leave time for requests that are not made at once.
        Enter(scene);
        StepFrames(30);
        for (const auto& line : Record())
            if (line.find("ad/showInterstitial") != std::string::npos)
                interstitials.push_back(line.find("\"isLoading\":true") != std::string::npos ? "true"
                                                                                             : "false");
    }
    EXPECT_EQ(interstitials, (std::vector<std::string>{"false", "true"}));
}

// Without a prepared edition reply the native advert is the one that applies. The first select
// scene after the start never shows it, however long it runs.
TEST_F(SceneInitTest, DomesticSelectScenesShowTheNativeAdvertFromTheSecondOnAfterTheDelay) {
    Enter("Entry");
    Enter("Select");
    StepFrames(30);
    EXPECT_FALSE(Has(Record(), "showNative"));
    Enter("Select");
    // The second select scene will show the advert, but not within its first frame. This check is
    // what proves the delay.
    EXPECT_FALSE(Has(Record(), "showNative"));
    // Steps further without entering again, so the record still belongs to the same scene when the
    // request arrives.
    EXPECT_TRUE(Harness().StepUntil([&] { return Has(Record(), "showNative"); }, 30, 0.05f));
    EXPECT_TRUE(Harness().Log().size() > 0);
    EXPECT_TRUE(HasLog("isIgnoreNativeAd=False"));
}

// Each case takes away one condition for the native advert in a select scene that would otherwise
// show it. The last part shows that the stored preference works for one scene only.
TEST_F(SceneInitTest, NoNativeAdvertWhenTheSceneOrThePreferenceSaysNoAndEndingASceneClearsThePreference) {
    struct Case {
        const char* what;
        std::function<void(SceneInit&)> set;
    };
    const Case cases[] = {
        {"the scene shows none",
         [](SceneInit& init) {
             init.isShowNativeAd = false;
         }},
        {"the preference says to ignore it",
         [](SceneInit&) {
             // Set when the scene is loaded but has not run a frame, so it is in place before the
             // delayed request is decided.
             Cache()->SetBool("IS_IGNORE_NATIVE_AD", true);
         }},
    };
    Enter("Entry");
    Enter("Select"); // the first select scene shows none in any case
    for (const auto& c : cases) {
        host->ClearRecord();
        // Loads directly instead of through Enter(), which would step a frame before the case
        // could change the component.
        Engine::SceneManager::LoadScene("Select");
        auto init = Engine::Object::FindObjectOfType<SceneInit>().Lock();
        ASSERT_TRUE(init);
        c.set(*init);
        StepFrames(30);
        EXPECT_FALSE(Has(Record(), "showNative")) << c.what;
    }
    // Shows that the second case was refused because of the stored preference and not for some
    // other reason.
    EXPECT_TRUE(HasLog("isIgnoreNativeAd=True"));
    // The scene that read the preference ended: it is false again and the next select scene asks.
    Enter("Select");
    // The default passed is true, so false can only come from a value that was really stored.
    EXPECT_FALSE(Cache()->GetBool("IS_IGNORE_NATIVE_AD", true));
    EXPECT_TRUE(Harness().StepUntil([&] { return Has(Record(), "showNative"); }, 30, 0.05f));
}

// Ignoring adverts stops the scene from asking for a banner but not from listening: the host may
// still have one on screen, and the flags must know it to have it removed.
TEST_F(SceneInitTest, ASceneThatIgnoresAdvertsLogsItAddsNoBannerAndStillFollowsTheHostsState) {
    Engine::SceneManager::RegisterScene("Quiet", [](Engine::Scene&) {
        // A component on an inactive object does not wake when added, so isIgnoreAd can be set in
        // time. Adding it to an active object, as the other scenes do, would be too late for this
        // flag.
        auto go = Engine::GameObject::Create("SceneInit").Lock();
        go->SetActive(false); // the flag is set before the component wakes
        go->AddComponent<SceneInit>().Lock()->isIgnoreAd = true;
        go->SetActive(true);
    });
    Enter("Entry");
    EXPECT_FALSE(Has(Enter("Quiet"), "addAd"));
    EXPECT_TRUE(HasLog("忽略广告"));
    EXPECT_FALSE(HasLog("添加广告"));
    EXPECT_FALSE(SceneInit::isAddAd);
    // The scene asked for no banner itself, yet the host's report sets the flag, and that is what
    // makes the ending scene send removeAd.
    Orbina::Modules::EventListener::CustomEventListener::DispatchEvent("BANNER_SHOW_STATE", "1");
    EXPECT_TRUE(SceneInit::isAddAd);
    // The host's banner is removed when the scene ends; the next scene adds its own.
    const auto calls = Enter("Select");
    EXPECT_TRUE(Has(calls, "removeAd"));
    EXPECT_TRUE(Has(calls, "addAd"));
    EXPECT_EQ(Cache()->GetString("OB_STRING_HAS_AD"), std::optional<std::string>("1"));
}

// The display is made from a template object when the scene starts. Each case builds a new
// package, loads the scene and counts the copies.
TEST_F(SceneInitTest, TheFpsDisplayIsMadeWithoutAnApplicationJsonOrWhenItsDebugModuleIsTrue) {
    Engine::SceneManager::RegisterScene("Fps", [](Engine::Scene&) {
        auto camera = Engine::GameObject::Create("Main Camera").Lock();
        // Camera::main() finds the camera by this tag, and the count below depends on that camera.
        camera->SetTag("MainCamera");
        camera->AddComponent<Engine::Camera>();
        auto display = Engine::GameObject::Create("Fps").Lock();
        display->AddComponent<Engine::Canvas>();
        auto init = Engine::GameObject::Create("SceneInit")->AddComponent<SceneInit>().Lock();
        // The template itself stays in the scene with a canvas of its own, so counting all
        // canvases would be one too many.
        init->SetfpsPb(display);
    });
    // A missing or unreadable file shows the display, and so does a true flag. A readable file
    // must say true: one without the key hides the display just as false does.
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {std::nullopt, true},
        {R"({"DEBUG_MODULE":true})", true},
        {R"({"DEBUG_MODULE":false})", false},
        {R"({"other":true})", false},
        {"not json", true},
    };
    int n = 0;
    for (const auto& [json, shown] : cases) {
        // A package folder named "app" holds only the one package file.
        const auto apk = Harness().PackagePath() / ("fps" + std::to_string(n++)) / "app" / "base.apk";
        std::filesystem::create_directories(apk.parent_path());
        std::vector<Orbina::StreamingAssets::Testing::FileSpec> files = {
            {"assets/V2dApp/Config/application.properties.txt", "application.moduleName=Main\n"}};
        // The first case has no text and leaves the file out of the package, which differs from
        // packing an empty one.
        if (json)
            files.push_back({"assets/V2dApp/Config/application.json", *json});
        Orbina::StreamingAssets::Testing::ZipWithLibzip(apk, files);
        Engine::Application::SetDataPath(apk.string());
        // The package reader must be switched to the new file before the scene loads, since the
        // scene decides about the display as it starts.
        Orbina::StreamingAssets::TessaloomLoader::ReInitialize();
        Engine::SceneManager::LoadScene("Fps");
        Step();
        auto camera = Engine::Camera::main().Lock();
        // This must stop the test: with a null camera, a canvas that has no camera would compare
        // equal to it and be counted as a display.
        ASSERT_TRUE(camera);
        int displays = 0; // the copies of the template: their canvas renders with the main camera
        for (const auto& ref : Engine::Object::FindObjectsOfType<Engine::Canvas>())
            if (auto canvas = ref.Lock(); canvas && canvas->worldCamera.Lock() == camera)
                ++displays;
        EXPECT_EQ(displays, shown ? 1 : 0) << json.value_or("no application.json");
    }
}

} // namespace
