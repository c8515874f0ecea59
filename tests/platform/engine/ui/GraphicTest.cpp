// Graphics: materials and textures they show, and the colour cross-fade.

#include <gtest/gtest.h>

#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "platform/engine/Time.h"
#include "platform/engine/ui/RectTransform.h"
#include "support/EngineHarness.h"

using namespace Engine;

namespace {

// The image stands alone without a canvas; these tests read its colours and materials and draw
// nothing.
class GraphicTest : public Orbina::Testing::EngineTest {
protected:
    void SetUp() override {
        auto go = GameObject::Create("Image");
        image = go.Lock()->AddComponent<Image>().Lock();
    }
    // Runs `call` in the input phase of one frame, as touch handlers do.
    void InFrame(const std::function<void()>& call) {
        const int id = Harness().Player().AddPhaseHook(Phase::Input, call);
        Step(0.05f);
        // Left in place, the hook would run in every later frame and start the fade again each
        // time.
        Harness().Player().RemovePhaseHook(id);
    }
    std::shared_ptr<Image> image;
};

// With the time scale at 0, only a fade that ignores it can move. The frame that starts the fade
// does not count: alpha is still 0 after it, then one step of 0.05 out of 0.2 gives 0.25 and three
// give 0.75.
TEST_F(GraphicTest, ACrossFadeRunsOnUnscaledTimeWhenAskedAndLeavesColorAlone) {
    image->color = Color(1, 0, 0, 1);
    Time::SetTimeScale(0.0f);
    // A duration of 0 sets the colour at once, without waiting for a frame.
    image->CrossFadeColor(Color(1, 1, 1, 0), 0.0f, true, true);
    EXPECT_EQ(image->canvasRendererColor(), Color(1, 1, 1, 0));
    InFrame([&] { image->CrossFadeColor(Color(1, 1, 1, 1), 0.2f, true, true); });
    EXPECT_EQ(image->canvasRendererColor().a, 0.0f);
    StepFrames(1, 0.05f);
    EXPECT_NEAR(image->canvasRendererColor().a, 0.25f, 1e-5f);
    StepFrames(2, 0.05f);
    EXPECT_NEAR(image->canvasRendererColor().a, 0.75f, 1e-5f);
    EXPECT_EQ(image->color, Color(1, 0, 0, 1));
    // The shown alpha combines both colours: 1 from color times 0.75 from the fade.
    EXPECT_NEAR(image->shownColor().a, 0.75f, 1e-5f);
    // Five steps make 0.25, past the duration of 0.2, and the colour stops exactly at its target.
    StepFrames(2, 0.05f);
    EXPECT_EQ(image->canvasRendererColor(), Color(1, 1, 1, 1));

    // On scaled time with the clock stopped nothing moves; a new fade replaces the running one.
    InFrame([&] { image->CrossFadeColor(Color(0, 0, 0, 1), 1.0f, false, true); });
    StepFrames(3, 0.05f);
    EXPECT_EQ(image->canvasRendererColor(), Color(1, 1, 1, 1));
    image->CrossFadeColor(Color(0, 0, 1, 0), 0.0f, false, false);
    StepFrames(3, 0.05f);
    EXPECT_EQ(image->canvasRendererColor(), Color(0, 0, 1, 1)) << "without useAlpha the alpha stays";
}

// No frame is stepped, so the five-second fade must have been applied inside the call.
TEST_F(GraphicTest, AnInactiveGraphicTakesTheColourAtOnce) {
    image->GameObject().Lock()->SetActive(false);
    image->CrossFadeColor(Color(0, 1, 0, 1), 5.0f, true, true);
    EXPECT_EQ(image->canvasRendererColor(), Color(0, 1, 0, 1));
}

TEST_F(GraphicTest, MaterialsAndTexturesOfGraphics) {
    EXPECT_EQ(image->material(), Graphic::defaultGraphicMaterial());
    EXPECT_EQ(image->material()->shader()->Name(), "UI/Default");
    auto texture = std::make_shared<Texture2D>(2, 2);
    image->sprite = Sprite::Create(texture);
    EXPECT_EQ(image->mainTexture(), texture);
    // The default material is shared between graphics, so the texture is set on a copy; the check
    // below shows that the default did not take it over.
    auto copy = std::make_shared<Material>(image->material());
    copy->SetMainTexture(std::make_shared<Texture2D>(4, 4));
    image->SetMaterial(copy);
    EXPECT_EQ(image->material(), copy);
    EXPECT_NE(Graphic::defaultGraphicMaterial()->mainTexture(), copy->mainTexture());
    auto raw = image->GameObject().Lock()->AddComponent<RawImage>().Lock();
    EXPECT_EQ(raw->mainTexture(), nullptr);
    raw->texture = texture;
    EXPECT_EQ(raw->mainTexture(), texture);
}

} // namespace
