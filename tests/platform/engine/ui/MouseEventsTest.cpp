// The mouse messages of 2D colliders, driven by injected mouse input frame by frame.

#include <gtest/gtest.h>

#include <string>

#include "UiScene.h"
#include "platform/engine/Collider.h"
#include "platform/engine/ui/Input.h"
#include "support/EngineHarness.h"

namespace {

// Every handler appends its object's name and one word to a string shared by all boxes, so a test
// sees the order of messages across objects as well as within one. The string belongs to the
// fixture; the component only keeps a pointer to it.
class MouseLog : public Engine::Behaviour, public Engine::IMouseHandler {
public:
    explicit MouseLog(std::string* log) : log_(log) {}
    void OnMouseDown() override { *log_ += Name() + ".down "; }
    void OnMouseDrag() override { *log_ += Name() + ".drag "; }
    void OnMouseEnter() override { *log_ += Name() + ".enter "; }
    void OnMouseExit() override { *log_ += Name() + ".exit "; }
    void OnMouseOver() override { *log_ += Name() + ".over "; }
    void OnMouseUp() override { *log_ += Name() + ".up "; }
    void OnMouseUpAsButton() override { *log_ += Name() + ".click "; }

private:
    std::string* log_;
};

class MouseEventsTest : public Orbina::Testing::EngineTest {
protected:
    void SetUp() override {
        // The camera sits at z -10, so "front" at z 0 is nearer than "back" at z 1 where the two
        // overlap.
        UiScene::MakeCamera();
        // Screen (400, 300) is world (0, 0); one world unit is 60 pixels.
        UiScene::MakeBox("back", 0, 0, 1, 2, 2).Lock()->AddComponent<MouseLog>(&log);
        UiScene::MakeBox("front", 0, 0, 0, 1, 1).Lock()->AddComponent<MouseLog>(&log);
        UiScene::MakeBox("side", 3, 0, 0, 1, 1).Lock()->AddComponent<MouseLog>(&log);
        Engine::Input::Reset();
    }
    // `held` is the state of the button, while `down` and `up` mark the frame on which it changes.
    // The log is cleared just before the step, so it holds the messages of this one frame.
    void Frame(float x, float y, bool held, bool down = false, bool up = false) {
        Engine::Input::SetMousePosition(Engine::Vector3(x, y, 0));
        Engine::Input::SetMouseButton(0, held, down, up);
        log.clear();
        Step();
    }
    std::string log;
};

TEST_F(MouseEventsTest, TheNearestColliderUnderTheMouseGetsEnterOverAndExit) {
    Frame(400, 300, false);
    EXPECT_EQ(log, "front.enter front.over ");
    Frame(405, 300, false);
    EXPECT_EQ(log, "front.over ");
    // 48 pixels are 0.8 world units: past the front box's half width of 0.5, within the back box's
    // 1.
    Frame(400 + 60 * 0.8f, 300, false); // beside the front box, inside the back one
    EXPECT_EQ(log, "front.exit back.enter back.over ");
    Frame(10, 10, false);
    EXPECT_EQ(log, "back.exit ");
}

TEST_F(MouseEventsTest, PressDragAndReleaseReachThePressedColliderAndAClickNeedsTheSameOne) {
    Frame(400, 300, true, true);
    // The press is reported ahead of the enter and over of the same frame.
    EXPECT_EQ(log, "front.down front.enter front.over ");
    Frame(400, 300, true);
    EXPECT_EQ(log, "front.drag front.over ");
    Frame(400, 300, false, false, true);
    EXPECT_EQ(log, "front.up front.click front.over ");
    // Released elsewhere: up without the click, still on the pressed object.
    Frame(400, 300, true, true);
    // 180 pixels are 3 world units, the centre of "side". Hovering moves there, but the drag stays
    // with the box that was pressed.
    Frame(400 + 180, 300, true);
    EXPECT_EQ(log, "front.drag front.exit side.enter side.over ");
    Frame(400 + 180, 300, false, false, true);
    EXPECT_EQ(log, "front.up side.over ");
}

} // namespace
