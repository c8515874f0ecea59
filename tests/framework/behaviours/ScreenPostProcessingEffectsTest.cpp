// The post-processing component with real Lua: a script's "onRenderImage" gets the camera's image
// and draws the shown image, only while the component is enabled, and a failing one is logged.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "LuaHostFixture.h"
#include "framework/behaviours/ScreenPostProcessingEffects.h"
#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Graphics.h"
#include "platform/engine/Material.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"

using Orbina::Framework::Lunexs::Views::ScreenPostProcessingEffects;

namespace {

const Engine::Color32 kRed(255, 0, 0, 255);
const Engine::Color32 kDimRed(128, 0, 0, 255);

// An 8 x 4 screen that the camera clears to red; the script's effect blits its source into the
// destination through a material of half grey, so an effect that ran shows dim red.
class ScreenPostProcessingEffectsTest : public LuaHostTests::LuaHostTest {
protected:
    void SetUp() override {
        LuaHostTest::SetUp();
        Engine::Screen::SetResolution(8, 4);
        auto go = Engine::GameObject::Create("Camera");
        camera = go->AddComponent<Engine::Camera>().Lock();
        camera->clearFlags = Engine::CameraClearFlags::SolidColor;
        camera->backgroundColor = Engine::Color::red;
        effects = go->AddComponent<ScreenPostProcessingEffects>().Lock();
        auto dim = std::make_shared<Engine::Material>(Engine::Shader::Find("Hidden/Dim"));
        dim->SetColor(Engine::Color(0.5f, 0.5f, 0.5f, 1.0f));
        Env()->Global().Set("effects", effects);
        Env()->Global().Set("dim", dim);
        Env()->DoString(R"(
            calls = 0
            effect = {}
            function effect.onRenderImage(self, source, destination)
                calls = calls + 1
                if self.fail then error('effect broke') end
                CS.Vireo.Graphics.Blit(source, destination, dim)
            end
        )");
    }
    int Calls() { return Env()->Global().Get<int>("calls"); }
    static Engine::Color32 Shown() { return Engine::RenderTexture::ScreenTarget()->PixelAt(3, 2); }

    std::shared_ptr<Engine::Camera> camera;
    std::shared_ptr<ScreenPostProcessingEffects> effects;
};

TEST_F(ScreenPostProcessingEffectsTest, TheScriptDrawsTheShownImageFromTheCamerasImage) {
    // The source is a copy of the camera's image; the destination is the camera's target.
    bool apart = false;
    camera->AddImageHandler([&](const std::shared_ptr<Engine::RenderTexture>& source,
                                const std::shared_ptr<Engine::RenderTexture>& destination) {
        apart = source != destination && destination == Engine::RenderTexture::ScreenTarget() &&
                source->PixelAt(0, 0) == destination->PixelAt(0, 0);
    });
    StepFrames(1);
    EXPECT_TRUE(apart);
    EXPECT_EQ(Shown(), kRed) << "no table yet";
    Env()->DoString("effects:Init(effect)");
    StepFrames(1);
    EXPECT_EQ(Calls(), 1);
    EXPECT_EQ(Shown(), kDimRed);
    EXPECT_EQ(Engine::RenderTexture::TemporariesInUse(), 0);
    // A table without the function, a disabled component, a failing function: the camera's image
    // is shown as it was drawn.
    struct Case {
        const char* what;
        const char* script;
        std::function<void()> change;
        int calls;
    };
    const std::vector<Case> cases = {
        {"no function", "effects:Init({})", [] {}, 1},
        {"disabled", "effects:Init(effect)", [&] { effects->SetEnabled(false); }, 1},
        {"failing", "effect.fail = true", [&] { effects->SetEnabled(true); }, 2},
    };
    for (const Case& c : cases) {
        Env()->DoString(c.script);
        c.change();
        StepFrames(1);
        EXPECT_EQ(Calls(), c.calls) << c.what;
        EXPECT_EQ(Shown(), kRed) << c.what;
    }
    EXPECT_TRUE(HasLog("effect broke"));
    EXPECT_EQ(Engine::RenderTexture::TemporariesInUse(), 0);
}

TEST_F(ScreenPostProcessingEffectsTest, DestroyingTheComponentForgetsTheFunction) {
    Env()->DoString("effects:Init(effect)");
    StepFrames(1);
    EXPECT_EQ(Calls(), 1);
    Engine::Object::DestroyImmediate(effects);
    EXPECT_FALSE(effects->onRenderImage);
    StepFrames(1);
    EXPECT_EQ(Calls(), 1);
    EXPECT_EQ(Shown(), kRed);
}

} // namespace
