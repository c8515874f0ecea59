// Camera and canvas adapters against design and screen sizes.

#include <gtest/gtest.h>

#include "foundation/app/info/Info.h"
#include "modules/screen/ScreenAdapters.h"
#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "support/EngineHarness.h"

using namespace Engine;
using namespace Orbina::Modules::Screen;

namespace {

// Puts an adapter on a camera or a canvas for a given screen and checks the size, position or
// match value it leaves. Both helpers set the resolution first, then attach the adapter to an
// inactive object, configure it and activate the object, because the adapter works from those
// settings when it wakes. The adapters share Info::ScreenSize, which the first one fills in and
// later ones use, so it has to be emptied to start a case afresh.
class ScreenAdaptersTest : public Orbina::Testing::EngineTest {
protected:
    // The recorded size is per run; each case starts a run of its own.
    void SetUp() override { Orbina::App::Info::ScreenSize = Vector2(); }

    // A camera of `size` at (0, 0, -10) with an adapter for the design resolution, added after the
    // screen is `w` x `h`.
    std::shared_ptr<Camera> AdaptedCamera(int w, int h, float size, Vector2 design = Vector2(1920, 1080)) {
        Engine::Screen::SetResolution(w, h);
        auto go = GameObject::Create("Camera").Lock();
        go->Transform().Lock()->SetPosition(Vector3(0, 0, -10));
        auto camera = go->AddComponent<Camera>().Lock();
        camera->orthographicSize = size;
        // On an inactive object the new adapter does not wake yet, which leaves time to set
        // devScreen.
        go->SetActive(false);
        go->AddComponent<CameraScreenAdapter>().Lock()->devScreen = design;
        go->SetActive(true);
        return camera;
    }

    std::shared_ptr<CanvasScaler> AdaptedCanvas(int w, int h, ScreenAdapterType type) {
        Engine::Screen::SetResolution(w, h);
        auto go = GameObject::Create("Canvas").Lock();
        auto scaler = go->AddComponent<CanvasScaler>().Lock();
        // Starts at a value that no case expects, so an adapter that did nothing would be noticed.
        scaler->matchWidthOrHeight = 0.5f;
        go->SetActive(false);
        go->AddComponent<CanvasScreenAdapter>().Lock()->ScreenAdapterType = type;
        go->SetActive(true);
        return scaler;
    }
};

TEST_F(ScreenAdaptersTest, AWideScreenKeepsTheDesignSize) {
    auto camera = AdaptedCamera(2400, 1080, 5.4f);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 5.4f);
    EXPECT_FLOAT_EQ(camera->Transform().Lock()->Position().y, 0.0f);
    EXPECT_EQ(Orbina::App::Info::ScreenSize, Vector2(2400, 1080));
}

TEST_F(ScreenAdaptersTest, ANarrowScreenWidensTheViewAndKeepsTheBottomEdge) {
    auto camera = AdaptedCamera(1024, 768, 5.4f);
    // The design ratio 1920 / 1080 = 1.778 over the screen ratio 1024 / 768 = 1.333 is 1.333, and
    // 5.4 x 1.333 = 7.2.
    EXPECT_NEAR(camera->orthographicSize, 7.2f, 1e-5f);
    // The half height grew by 7.2 - 5.4 = 1.8, so the camera rises by as much and the bottom edge
    // stays at -5.4.
    EXPECT_NEAR(camera->Transform().Lock()->Position().y, 1.8f, 1e-5f);
    EXPECT_NEAR(camera->Transform().Lock()->Position().x, 0.0f, 1e-5f);
}

TEST_F(ScreenAdaptersTest, ACameraOffTheDesignSizeKeepsItsRatio) {
    auto camera = AdaptedCamera(1024, 768, 2.7f);
    EXPECT_NEAR(camera->orthographicSize, 3.6f, 1e-5f);
}

TEST_F(ScreenAdaptersTest, TheFirstRecordedScreenSizeServesLaterAdapters) {
    AdaptedCamera(1024, 768, 5.4f);
    // Turned to portrait: the recorded landscape size still decides.
    auto second = AdaptedCamera(768, 1024, 5.4f);
    // The portrait ratio of 0.75 would have given 5.4 x 1.778 / 0.75 = 12.8.
    EXPECT_NEAR(second->orthographicSize, 7.2f, 1e-5f);
    EXPECT_EQ(Orbina::App::Info::ScreenSize, Vector2(1024, 768));
}

TEST_F(ScreenAdaptersTest, ZeroSizesAreSkippedWithAWarning) {
    auto camera = AdaptedCamera(1024, 768, 5.4f, Vector2(0, 0));
    EXPECT_FLOAT_EQ(camera->orthographicSize, 5.4f);
    EXPECT_TRUE(HasLog("no design resolution", LogType::Warning));
    auto adapter = camera->GetComponent<CameraScreenAdapter>().Lock();
    adapter->devScreen = Vector2(1920, 1080);
    // A width of 0 leaves no ratio to divide by, so the size must stay as it is.
    adapter->CheckScale(0.0f, 768.0f);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 5.4f);
    EXPECT_TRUE(HasLog("cannot be adapted to", LogType::Warning));
}

TEST_F(ScreenAdaptersTest, TheCanvasMatchesWidthOrHeightByTheRatioThreshold) {
    struct Case {
        int w, h;
        ScreenAdapterType type;
        float match;
    };
    for (const Case& c : {Case{1920, 1080, ScreenAdapterType::Adapter16x9, 1.0f},
                          Case{2048, 1536, ScreenAdapterType::Adapter16x9, 0.0f},
                          Case{2048, 1536, ScreenAdapterType::Adapter4x3, 1.0f}}) {
        // Without this the first case's 1920 x 1080 would serve the other two as well.
        Orbina::App::Info::ScreenSize = Vector2();
        auto scaler = AdaptedCanvas(c.w, c.h, c.type);
        EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight, c.match) << c.w << " x " << c.h;
        auto adapter = scaler->GetComponent<CanvasScreenAdapter>().Lock();
        // The scale is height over width: 0.5625 for the first case and 0.75 for the others, where
        // the adapter type decides the match.
        EXPECT_FLOAT_EQ(adapter->_currentScale, static_cast<float>(c.h) / static_cast<float>(c.w));
        Object::DestroyImmediate(Ref<Object>(scaler->GameObject().Lock()));
    }
}

} // namespace
