// A scene change through "_Interstitial": the capture, the host's advert, the next scene and the
// end callback.

#include <gtest/gtest.h>

#include "modules/interstitial/SceneInfo.h"
#include "platform/addressables/StoreFixture.h"
#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/host/DesktopHost.h"
#include "platform/java/Bridge.h"

using namespace Engine;
using namespace Engine::AddressableAssets;
using Orbina::Modules::Interstitial::InterstitialManager;
using Orbina::Modules::Interstitial::SceneInfo;

namespace {

// Runs whole scene changes from "Start" through the intermediate scene to a scene loaded from a
// freshly built catalog. SceneInfo::LoadSceneAsync stores its arguments in static fields and
// captures the screen, then InterstitialManager shows the capture, asks the host for the advert,
// loads the next scene and runs the callback. Because those fields are static, a later call can
// overwrite an earlier one, and the manager has to clear them when it leaves. The tests advance
// frames by hand and watch the active scene, the host's recorded messages and the callback counts.
constexpr const char* kNext = "Assets/Main/Scenes/Next.scene";
// Both names serve as file paths under the source folder and as the keys the built catalog is
// asked for.
constexpr const char* kOther = "Assets/Main/Scenes/Other.scene";

class InterstitialTest : public Orbina::Testing::EngineTest {
protected:
    void SetUp() override {
        host = Host::DesktopHost::Create(Host::HostSettings::Parse("{}"));
        // Recording keeps the messages sent to the host, which is what AdRequests counts.
        host->SetRecording(true);
        host->Install();
        Screen::SetResolution(32, 16);
        SceneManager::RegisterScene("Start", [](Scene&) {
            auto go = GameObject::Create("Main Camera").Lock();
            go->SetTag("MainCamera");
            auto camera = go->AddComponent<Camera>().Lock();
            camera->clearFlags = CameraClearFlags::SolidColor;
            // The plain red background marks "Start", so a capture can be told apart from one
            // taken in a later scene.
            camera->backgroundColor = Color(1.0f, 0.0f, 0.0f, 1.0f);
        });
        SceneManager::RegisterScene(SceneInfo::kInterstitialScene, [](Scene&) {
            auto go = GameObject::Create("Still").Lock();
            // The still image sits on the same object as the manager and is added first, so the
            // manager can find it there.
            go->AddComponent<Image>();
            go->AddComponent<InterstitialManager>();
        });
        SceneManager::LoadScene("Start");
        // One frame makes "Start" the active, drawn scene before a test asks for a capture of it.
        Step();

        const auto src = Harness().Root() / "src";
        const auto out = Harness().PersistentPath() / "out";
        // The scenes go through the real build tool and catalog, so the tests cover loading by key
        // and not just registered scenes.
        StoreTesting::WriteFile(src / "scenes" / kNext, R"({ "roots": [ { "name": "NextRoot" } ] })");
        StoreTesting::WriteFile(src / "scenes" / kOther, R"({ "roots": [ { "name": "OtherRoot" } ] })");
        ASSERT_EQ(StoreTesting::RunTool(src, out, "Main"), 0);
        // The transform points the "Main" part of the catalog's ids at the output folder. It is
        // set first so that it is in place when the catalog loads.
        Addressables::SetInternalIdTransformFunc(StoreTesting::KeyTransform({{"Main", out.string()}}));
        auto catalog = Addressables::LoadContentCatalogAsync((out / "catalog_ab.json").string());
        // Waiting here completes the load without frames, and a failed assertion in SetUp keeps
        // the test body from running.
        catalog.WaitForCompletion();
        ASSERT_EQ(catalog.Status(), AsyncOperationStatus::Succeeded);
    }
    // The bridge's backend is static, so this test's host has to be taken out before another test
    // runs.
    void TearDown() override { Java::Bridge::SetBackend(nullptr); }

    int AdRequests() const {
        int n = 0;
        for (const auto& url : host->Urls()) {
            // The whole message is compared, so other host calls, or an advert request with
            // different arguments, are not counted.
            n += url == R"(orbina://ad/showInterstitial?{"isLoading":true})" ? 1 : 0;
        }
        return n;
    }
    bool InScene(const char* name) const { return SceneManager::GetActiveScene().Name() == name; }

    std::shared_ptr<Host::DesktopHost> host;
};

TEST_F(InterstitialTest, TheRoadRunsFromTheCaptureThroughTheAdvertToTheNextScene) {
    int ended = 0;
    SceneInfo::LoadSceneAsync(kNext, LoadSceneMode::Single, true, [&] { ++ended; });
    ASSERT_TRUE(Harness().StepUntil([&] { return InScene(SceneInfo::kInterstitialScene); }, 10));
    // The capture of the last frame of "Start", laid on the still image's own copy of its material.
    const auto capture = SceneInfo::screenTexture2D;
    // The local copy of the pointer keeps the texture alive for the checks below, even after the
    // manager clears the static field.
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->Width(), 32);
    EXPECT_EQ(capture->Height(), 16);
    EXPECT_EQ(capture->format(), TextureFormat::RGB24);
    // Red shows that the capture was taken before "Start" went away. The format has no alpha, so
    // alpha reads as 1.
    EXPECT_EQ(capture->GetPixel(5, 5), Color(1, 0, 0, 1));
    // The scene is active now, but the manager needs another frame to lay the capture on the image
    // and send the request.
    Step();
    auto image = GameObject::Find("Still").Lock()->GetComponent<Image>().Lock();
    EXPECT_EQ(image->material()->mainTexture(), capture);
    // Writing the texture into the shared default material would show the capture on other
    // graphics that use it.
    EXPECT_NE(image->material(), Graphic::defaultGraphicMaterial());
    EXPECT_EQ(AdRequests(), 1);

    ASSERT_TRUE(Harness().StepUntil([&] { return ended > 0; }, 30));
    // No frame runs between the callback and this line, so the next scene's objects already exist
    // when the callback is called.
    EXPECT_TRUE(GameObject::Find("NextRoot"));
    // Two more frames would reveal a second callback, and they let the old scene's cleanup finish.
    StepFrames(2);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(SceneInfo::screenTexture2D, nullptr) << "the manager left with its scene";
    EXPECT_FALSE(SceneInfo::endCallback);
}

TEST_F(InterstitialTest, AFailedLoadIsLoggedAndRunsNoCallback) {
    int ended = 0;
    SceneInfo::LoadSceneAsync("Assets/Main/Scenes/Missing.scene", LoadSceneMode::Single, true,
                              [&] { ++ended; });
    // No callback will come to wait for, so a fixed number of frames gives the load time to fail.
    // The screen then stays on the intermediate scene.
    StepFrames(20);
    EXPECT_TRUE(InScene(SceneInfo::kInterstitialScene));
    EXPECT_TRUE(HasLog("did not load", LogType::Error));
    EXPECT_EQ(ended, 0);
}

TEST_F(InterstitialTest, WithoutACallbackTheNextSceneStillLoads) {
    SceneInfo::LoadSceneAsync(kNext, LoadSceneMode::Single, true, nullptr);
    // With no callback to signal the end, the root object of the next scene does.
    EXPECT_TRUE(Harness().StepUntil([] { return static_cast<bool>(GameObject::Find("NextRoot")); }, 40));
}

TEST_F(InterstitialTest, OfTwoCallsBeforeTheIntermediateSceneTheSecondOnesArgumentsWin) {
    int first = 0;
    int second = 0;
    // Both calls come before any frame runs. The second overwrites the static arguments, and a
    // single manager later reads them, so there is one advert, one scene and one callback.
    SceneInfo::LoadSceneAsync(kOther, LoadSceneMode::Single, true, [&] { ++first; });
    SceneInfo::LoadSceneAsync(kNext, LoadSceneMode::Single, true, [&] { ++second; });
    ASSERT_TRUE(Harness().StepUntil([&] { return second > 0; }, 40));
    // Extra frames give the first call's scene or callback a chance to turn up late.
    StepFrames(5);
    EXPECT_TRUE(GameObject::Find("NextRoot"));
    EXPECT_FALSE(GameObject::Find("OtherRoot"));
    EXPECT_EQ(second, 1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(AdRequests(), 1);
}

TEST_F(InterstitialTest, ASecondCaptureReplacesTheFirst) {
    // A coroutine needs a component to run on, and any will do here. The camera is not used for
    // its picture.
    auto runner = GameObject::Create("Runner").Lock()->AddComponent<Camera>().Lock();
    runner->StartCoroutine(SceneInfo::GetCapture());
    StepFrames(2);
    // Holding the first texture keeps its address from being reused, so the comparison below
    // really tells the two apart.
    const auto one = SceneInfo::screenTexture2D;
    runner->StartCoroutine(SceneInfo::GetCapture());
    StepFrames(2);
    EXPECT_TRUE(SceneInfo::screenTexture2D);
    EXPECT_NE(SceneInfo::screenTexture2D, one);
}

} // namespace
