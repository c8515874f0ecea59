// The safe-area container, the banner limit and the toast.

#include <gtest/gtest.h>

#include "framework/app/SceneInit.h"
#include "framework/tools/ScreenTools.h"
#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/Collider2D.h"
#include "support/EngineHarness.h"

using namespace Engine;
using namespace Orbina::Framework::Tools;
using Orbina::Framework::App::SceneInit;

namespace {

// Drives the screen-layout tools in a simulated engine and checks the exact numbers they produce.
// The mover tests call Landscape first, which fixes the scale between pixels and world units.
// Where areas are wanted, they then set SceneInit::hasAd, call Init, step some frames and only
// then try SetPosition. The flag is static and shapes the areas, so a test whose result depends on
// it sets its own value before Init. The safe-area and toast tests build canvases instead and need
// no camera.
class ScreenToolsTest : public Orbina::Testing::EngineTest {
protected:
    // A 1200 x 600 screen under an orthographic camera of size 3 at the origin: 100 pixels per unit,
    // the screen spanning x -6..6 and y -3..3; s = 1 pixel per margin unit.
    void Landscape() {
        Screen::SetResolution(1200, 600);
        auto go = GameObject::Create("Main Camera").Lock();
        go->SetTag("MainCamera");
        go->Transform().Lock()->SetPosition(Vector3(0, 0, -10));
        // Orthographic size is half the visible height: 2 * 3 = 6 units over 600 pixels gives the
        // 100 pixels per unit that the expected values below rest on.
        go->AddComponent<Camera>().Lock()->orthographicSize = 3.0f;
    }
    // Builds a mover without a collider, so its bounds are the default 1 x 1 size, half a unit on
    // each side. isLimitRect is set before Init because it decides how many areas are built under
    // a banner: one when true, three when false. The frames are stepped so that the areas exist
    // when the caller reads them.
    std::shared_ptr<AdMoveLimit> Limited(bool limitRect = true) {
        auto limit = GameObject::Create("Mover").Lock()->AddComponent<AdMoveLimit>().Lock();
        limit->isLimitRect = limitRect;
        limit->Init(false);
        StepFrames(4);
        return limit;
    }
    static Vector3 At(const std::shared_ptr<AdMoveLimit>& l) { return l->Transform().Lock()->Position(); }
};

// The static function takes the screen size, the reference size and a flag that is true for
// portrait, so no scene is needed.
TEST_F(ScreenToolsTest, TheSafeAreaInsetsOnlyExtremeAspectRatios) {
    const Vector2 reference(1080, 1920);
    // 2400 / 1080 is about 2.22, which is long enough to be inset: 33 pixels go at both ends,
    // leaving 2400 - 66 = 2334.
    EXPECT_EQ(SafeAreaContainer::SafeArea(1080, 2400, reference, true), Rect(0, 33, 1080, 2334));
    EXPECT_EQ(SafeAreaContainer::SafeArea(1080, 2160, reference, true), Rect(0, 0, 1080, 2160)) << "r = 2";
    // In landscape the inset moves to the left and right and is 66 a side: 2400 - 132 = 2268, with
    // the height untouched.
    EXPECT_EQ(SafeAreaContainer::SafeArea(2400, 1080, Vector2(1920, 1080), false), Rect(66, 0, 2268, 1080));
}

TEST_F(ScreenToolsTest, TheContainerTakesTheAreaOverTheCanvasScale) {
    Screen::SetResolution(1080, 2400);
    Screen::SetOrientation(ScreenOrientation::Portrait);
    auto canvas = GameObject::Create("Canvas").Lock();
    auto scaler = canvas->AddComponent<CanvasScaler>().Lock();
    scaler->referenceResolution = Vector2(1080, 1920);
    // Matching by width alone gives a scale of 1080 / 1080 = 1, so the area's pixels carry over to
    // canvas units unchanged.
    scaler->matchWidthOrHeight = 0.0f;
    auto child = GameObject::Create("Safe").Lock();
    child->Transform().Lock()->SetParent(canvas->Transform(), false);
    // Kept inactive while components are added, so the container first runs at SetActive(true),
    // with its RectTransform and parent canvas already in place.
    child->SetActive(false);
    auto rect = child->AddComponent<RectTransform>().Lock();
    child->AddComponent<SafeAreaContainer>();
    child->SetActive(true);
    EXPECT_EQ(rect->sizeDelta, Vector2(1080, 2334));
    // The anchored position is the centre of the safe area, not its corner: 33 + 2334 / 2 = 1200
    // up from the bottom.
    EXPECT_EQ(rect->anchoredPosition(), Vector2(540, 33 + 1167));

    // Any mode but matching width or height is refused with an error log, and the rectangle keeps
    // its default 100 x 100.
    scaler->screenMatchMode = CanvasScaler::ScreenMatchMode::Expand;
    auto other = GameObject::Create("Other").Lock();
    other->Transform().Lock()->SetParent(canvas->Transform(), false);
    other->SetActive(false);
    auto untouched = other->AddComponent<RectTransform>().Lock();
    other->AddComponent<SafeAreaContainer>();
    other->SetActive(true);
    EXPECT_TRUE(HasLog("SafeAreaContainer仅支持MatchWidthOrHeight模式的Canvas", LogType::Error));
    EXPECT_EQ(untouched->sizeDelta, Vector2(100, 100));
}

TEST_F(ScreenToolsTest, WithoutABannerAPositionOffScreenComesBackToTheNearestFit) {
    Landscape();
    SceneInit::hasAd = false;
    auto limit = Limited();
    ASSERT_TRUE(limit->_hasInit);
    ASSERT_EQ(limit->limitArea.size(), 1u);
    // The screen edge less half the object: 6 - 0.5 = 5.5 across and 3 - 0.5 = 2.5 up. The areas
    // hold allowed positions of the object's origin, not of its edges.
    EXPECT_EQ(limit->limitArea[0].Min(), Vector3(-5.5f, -2.5f, 0));
    EXPECT_EQ(limit->limitArea[0].Max(), Vector3(5.5f, 2.5f, 0));
    // Only the axis that is out of range changes: x goes from 9 to 5.5 while y stays 1.
    limit->SetPosition(9, 1);
    EXPECT_EQ(At(limit), Vector3(5.5f, 1, 0));
    limit->SetPosition(-1, -1);
    EXPECT_EQ(At(limit), Vector3(-1, -1, 0)) << "inside: not moved";
}

TEST_F(ScreenToolsTest, TheBannerTakesTheTopAndMayLeaveRoomBesideIt) {
    Landscape();
    SceneInit::hasAd = true;
    // The banner: 84 pixels high, ceil(7.64 * 84) = 642 wide, centred at the top.
    auto limited = Limited(true);
    ASSERT_EQ(limited->limitArea.size(), 1u);
    // The full strip under the banner is barred here: 3 less 0.84 of banner and 0.5 of half height
    // gives 1.66.
    EXPECT_NEAR(limited->limitArea[0].Max().y, 3.0f - 0.84f - 0.5f, 1e-4f);
    EXPECT_NEAR(limited->_bannerBounds.Min().x, -3.21f, 1e-4f);
    limited->SetPosition(5, 2.9f);
    EXPECT_NEAR(At(limited).y, 1.66f, 1e-4f) << "kept below the banner";

    auto beside = Limited(false);
    // Without the single rectangle there is one area below the banner and one on either side of
    // it.
    ASSERT_EQ(beside->limitArea.size(), 3u);
    // The right-hand area starts at 3.21 + 0.5 = 3.71, so x = 5 fits there and only y is lowered,
    // from 2.9 to 2.5.
    beside->SetPosition(5, 2.9f);
    EXPECT_NEAR(At(beside).x, 5.0f, 1e-4f);
    EXPECT_NEAR(At(beside).y, 2.5f, 1e-4f) << "beside the banner, up to the top";
    // From the middle, going down to 1.66 is a move of 1.24, shorter than going sideways to x =
    // 3.71, so the lower area wins.
    beside->SetPosition(0, 2.9f);
    EXPECT_NEAR(At(beside).y, 1.66f, 1e-4f) << "not under it";
}

// The mover is not told about the banner. SetPosition notices the changed flag itself, so the same
// call with y = 2.4 gives 2.4 before and 1.66 after.
TEST_F(ScreenToolsTest, ABannerShownLaterMovesTheObjectOnTheNextSet) {
    Landscape();
    SceneInit::hasAd = false;
    auto limit = Limited();
    limit->SetPosition(0, 2.4f);
    EXPECT_NEAR(At(limit).y, 2.4f, 1e-4f);
    SceneInit::hasAd = true;
    limit->SetPosition(0, 2.4f);
    EXPECT_TRUE(limit->isAddAD);
    EXPECT_NEAR(At(limit).y, 1.66f, 1e-4f);
}

TEST_F(ScreenToolsTest, AnObjectLargerThanTheRoomSitsAtItsMiddle) {
    Landscape();
    SceneInit::hasAd = false;
    auto limit = GameObject::Create("Wide").Lock()->AddComponent<AdMoveLimit>().Lock();
    // 20 units cannot fit into a width of 12, so no x is valid and the middle, 0, is used. The
    // size is set before Init, which reads it.
    limit->size = Vector2(20, 1);
    limit->Init(true);
    StepFrames(4);
    limit->SetPosition(4, 0);
    EXPECT_NEAR(At(limit).x, 0.0f, 1e-4f);
    EXPECT_NEAR(At(limit).y, 0.0f, 1e-4f);
}

TEST_F(ScreenToolsTest, ABoxColliderGivesTheBoundingRectangle) {
    Landscape();
    SceneInit::hasAd = false;
    auto go = GameObject::Create("Boxed").Lock();
    auto box = go->AddComponent<BoxCollider2D>().Lock();
    box->size = Vector2(2, 1);
    box->offset = Vector2(1, 0);
    auto limit = go->AddComponent<AdMoveLimit>().Lock();
    // Passing false lets the collider supply both size and offset; passing true, further down,
    // falls back to the mover's own 1 x 1 size.
    limit->Init(false);
    StepFrames(4);
    EXPECT_EQ(limit->boundingOffset, Vector2(1, 0));
    EXPECT_EQ(limit->boundingRect.Size(), Vector2(2, 1));
    // The box spans x - 0..2 around the position, so the position stays within -6..4.
    limit->SetPosition(9, 0);
    EXPECT_NEAR(At(limit).x, 4.0f, 1e-4f);
    limit->SetPosition(-9, 0);
    EXPECT_NEAR(At(limit).x, -6.0f, 1e-4f);
    limit->Init(true);
    StepFrames(4);
    EXPECT_EQ(limit->boundingRect.Size(), Vector2(1, 1)) << "the collider ignored";
}

TEST_F(ScreenToolsTest, AToastRisesAboveEveryCanvasAndGoes) {
    auto canvasObject = GameObject::Create("Canvas").Lock();
    auto canvas = canvasObject->AddComponent<Canvas>().Lock();
    // A non-zero order shows that the toast's own canvas is placed relative to the existing ones.
    canvas->sortingOrder = 7;
    ToastSystem::Show("saved", 9.0f);
    auto toast = GameObject::Find("ToastSystem").Lock();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->Transform().Lock()->Parent().Lock(), canvasObject->Transform().Lock());
    EXPECT_EQ(toast->GetComponent<RectTransform>().Lock()->sizeDelta, Vector2(900, 120));
    EXPECT_EQ(toast->GetComponent<Image>().Lock()->color, Color(0, 0, 0, 0.5f));
    EXPECT_GT(toast->GetComponent<Canvas>().Lock()->sortingOrder, 7);
    auto label = toast->Transform().Lock()->Find("Text").Lock();
    ASSERT_TRUE(label);
    auto text = label->GetComponent<Text>().Lock();
    EXPECT_EQ(text->text, "saved");
    EXPECT_TRUE(text->font);
    EXPECT_EQ(label->GetComponent<RectTransform>().Lock()->anchorMax, Vector2(1, 1));

    EXPECT_FLOAT_EQ(toast->Transform().Lock()->LocalPosition().y, 50.0f);
    // 34 steps of 0.25 s make 8.5 s, still within the 9 s duration. The three steps after that
    // reach 9.25 s and pass it.
    StepFrames(34, 0.25f);
    ASSERT_TRUE(GameObject::Find("ToastSystem").Lock());
    EXPECT_FLOAT_EQ(toast->Transform().Lock()->LocalPosition().y, 500.0f) << "at 8.5 s";
    StepFrames(3, 0.25f);
    // The test still holds a shared pointer to the toast, so its removal is checked by searching
    // for the name.
    EXPECT_FALSE(GameObject::Find("ToastSystem").Lock()) << "gone after its duration";
}

TEST_F(ScreenToolsTest, InitOnAnInactiveObjectDoesNothing) {
    Landscape();
    auto go = GameObject::Create("Off").Lock();
    auto limit = go->AddComponent<AdMoveLimit>().Lock();
    go->SetActive(false);
    limit->Init(false);
    StepFrames(3);
    EXPECT_FALSE(limit->_hasInit);
    // As Init was ignored there are no areas, and the position is applied as given even though it
    // lies far off screen.
    limit->SetPosition(50, 50);
    EXPECT_EQ(At(limit), Vector3(50, 50, 0)) << "no clamp before the areas exist";
}

} // namespace
