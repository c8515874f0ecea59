// Long press, flash graphic and the physics casts.

#include <gtest/gtest.h>

#include "framework/tools/PhysicsTool.h"
#include "framework/tools/TouchTools.h"
#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/Input.h"
#include "support/EngineHarness.h"

using namespace Engine;
using namespace Orbina::Framework::Tools;
using Orbina::Modules::Touch::TouchEvent;

namespace {

// Feeds touches, frames and casts to the input tools and checks what they report. The touch tests
// fetch the TouchEvent that comes with the component under test and call its began and ended
// methods directly, then step frames to let time pass. Where a fade is measured, the call is made
// through InFrame so that it lands in the input phase and the frame arithmetic stays exact. The
// cast test needs a tagged camera and a mouse position, since its pointer rays start from those.
class ToolsTest : public Orbina::Testing::EngineTest {
protected:
    std::shared_ptr<TouchEvent> Touch(const std::shared_ptr<Behaviour>& c) {
        return c->GetComponent<TouchEvent>().Lock();
    }
    // Runs `call` in the input phase of one frame of `delta` seconds, where touches arrive.
    void InFrame(const std::function<void()>& call, float delta) {
        const int id = Harness().Player().AddPhaseHook(Phase::Input, call);
        Step(delta);
        Harness().Player().RemovePhaseHook(id);
    }
};

TEST_F(ToolsTest, ALongPressFiresOncePerTouchHeldLongEnough) {
    auto press = GameObject::Create("Pad").Lock()->AddComponent<DILongPress>().Lock();
    auto touch = Touch(press);
    ASSERT_TRUE(touch);
    EXPECT_FALSE(touch->isSleep) << "the receiver is woken";
    int fired = 0;
    press->onLongPress().Add([&] { ++fired; });

    touch->OnTouchBegan(Vector2(), 0);
    // The press duration lies between 50 and 60 default frames, and the frame counts in this test
    // are chosen around that range.
    StepFrames(50);
    EXPECT_EQ(fired, 0);
    StepFrames(10);
    EXPECT_EQ(fired, 1);
    StepFrames(120);
    EXPECT_EQ(fired, 1) << "held on, it fires once";
    touch->OnTouchEnded(Vector2(), 0);

    // A tap shorter than the duration does not fire later.
    touch->OnTouchBegan(Vector2(), 0);
    StepFrames(30);
    touch->OnTouchEnded(Vector2(), 0);
    StepFrames(60);
    EXPECT_EQ(fired, 1);

    // A new touch before it fires restarts the timing.
    touch->OnTouchBegan(Vector2(), 0);
    StepFrames(40);
    // Measured from the first touch, 80 frames pass without a call. Only 40 + 20 = 60 frames after
    // the second one does it fire.
    touch->OnTouchBegan(Vector2(), 1);
    StepFrames(40);
    EXPECT_EQ(fired, 1);
    StepFrames(20);
    EXPECT_EQ(fired, 2);
}

TEST_F(ToolsTest, AFlashGraphicShowsWhileTouchedAndFadesAfter) {
    auto go = GameObject::Create("Flash").Lock();
    // The object stays inactive until Target is assigned, so the component already has its image
    // when it wakes and can hide it.
    go->SetActive(false);
    auto image = go->AddComponent<Image>().Lock();
    auto flash = go->AddComponent<DLFlashGraphic>().Lock();
    flash->Target = image;
    go->SetActive(true);
    auto touch = Touch(flash);
    EXPECT_EQ(image->canvasRendererColor(), Color(1, 1, 1, 0)) << "invisible at rest";

    InFrame([&] { touch->OnTouchBegan(Vector2(), 0); }, 0.05f);
    EXPECT_EQ(image->canvasRendererColor(), Color(1, 1, 1, 1)) << "white while touched";
    InFrame([&] { touch->OnTouchEnded(Vector2(), 0); }, 0.05f);
    // The fade starts counting in the frame after the release: 0.075 of 0.15 s leaves alpha at
    // 0.5.
    Step(0.075f);
    EXPECT_NEAR(image->canvasRendererColor().a, 0.5f, 1e-4f) << "half way through the 0.15 s fade";
    StepFrames(2, 0.075f);
    EXPECT_EQ(image->canvasRendererColor().a, 0.0f);

    InFrame([&] { flash->FlashAndHoldUntilNextPress(); }, 0.05f);
    EXPECT_EQ(image->canvasRendererColor().a, 1.0f);
    // A release alone does not end the hold. Ten frames of 0.05 s are more than three times the
    // fade, so an alpha of 1 shows that no fade has begun.
    InFrame([&] { touch->OnTouchEnded(Vector2(), 0); }, 0.05f);
    StepFrames(10, 0.05f);
    EXPECT_EQ(image->canvasRendererColor().a, 1.0f) << "held until a new touch begins";
    InFrame([&] { touch->OnTouchBegan(Vector2(), 0); }, 0.05f);
    InFrame([&] { touch->OnTouchEnded(Vector2(), 0); }, 0.05f);
    StepFrames(10, 0.05f);
    EXPECT_EQ(image->canvasRendererColor().a, 0.0f);

    // Without the hold the fade follows by itself, with no touch involved.
    InFrame([&] { flash->Flash(); }, 0.05f);
    EXPECT_EQ(image->canvasRendererColor().a, 1.0f);
    StepFrames(10, 0.05f);
    EXPECT_EQ(image->canvasRendererColor().a, 0.0f);
}

TEST_F(ToolsTest, PointerCastsUseTheLayerNumberModuloThirtyTwo) {
    Screen::SetResolution(100, 100);
    auto eye = GameObject::Create("Main Camera").Lock();
    eye->SetTag("MainCamera");
    eye->AddComponent<Camera>();
    auto boxObject = GameObject::Create("Box").Lock();
    boxObject->SetLayer(1);
    boxObject->Transform().Lock()->SetPosition(Vector3(0, 0, 5));
    auto box = boxObject->AddComponent<BoxCollider>().Lock();
    // The centre of the 100 x 100 screen, so the ray runs straight along z into the box, whose
    // near face is at 5 - 0.5 = 4.5.
    Input::SetMousePosition(Vector3(50, 50, 0));

    // 33 modulo 32 is 1, the box's layer. RayCastLayer takes a layer number, whereas RayCastLayers
    // takes a bit mask.
    auto hit = PhysicsTool::RayCastLayer(100, 33);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, box);
    EXPECT_FALSE(PhysicsTool::RayCastLayer(100, 2));
    EXPECT_FALSE(PhysicsTool::RayCastLayer(3, 1)) << "beyond the distance";
    // Mask 2 is 1 << 1 and selects layer 1; mask 1 selects layer 0 and misses the box.
    EXPECT_TRUE(PhysicsTool::RayCastLayers(100, 2));
    EXPECT_FALSE(PhysicsTool::RayCastLayers(100, 1));
    // The second point only gives the direction here. The length is 10, so the box at 4.5 is hit
    // although the point is at z = 1.
    EXPECT_TRUE(PhysicsTool::LineCastLayer(Vector3(0, 0, 0), Vector3(0, 0, 1), 10, 1));
    EXPECT_FALSE(PhysicsTool::LineCastLayers(Vector3(0, 0, 0), Vector3(0, 0, 1), 10, 1));

    RaycastHit filled;
    ASSERT_TRUE(PhysicsTool::Linecast(Vector3(0, 0, 0), Vector3(0, 0, 10), filled));
    EXPECT_EQ(filled.collider, box);
    EXPECT_FLOAT_EQ(filled.distance, 4.5f);
    // Linecast, by contrast, ends at its second point, and z = 4 falls short of the face at 4.5.
    EXPECT_FALSE(PhysicsTool::Linecast(Vector3(0, 0, 0), Vector3(0, 0, 4), filled));

    Object::DestroyImmediate(Ref<Object>(eye));
    EXPECT_FALSE(PhysicsTool::RayCastLayer(100, 1)) << "no main camera, nothing";
}

} // namespace
