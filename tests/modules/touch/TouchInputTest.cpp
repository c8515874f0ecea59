// The touch module driven by injected touches over stacked receivers on an overlay canvas.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "../../platform/engine/ui/UiScene.h"
#include "framework/ui/SceneManager.h"
#include "modules/touch/OrbinaInputModule.h"
#include "modules/touch/TouchEvent.h"
#include "modules/touch/TouchMerge.h"
#include "support/EngineHarness.h"

namespace {

using namespace Engine;
using Orbina::Modules::Touch::OrbinaInputModule;
using Orbina::Modules::Touch::TouchEvent;
using Orbina::Modules::Touch::TouchManager;

// Stacks two receivers at the same place and logs the handlers they run, in order, as short
// strings. A case feeds touches frame by frame and compares the whole log, so a missing, extra or
// misplaced call fails it.
class TouchInputTest : public Orbina::Testing::EngineTest {
protected:
    void SetUp() override {
        // Injected input is static and would otherwise carry over from the case before.
        Input::Reset();
        auto es = UiScene::MakeEventSystem();
        module = es.Lock()->GameObject().Lock()->AddComponent<OrbinaInputModule>().Lock();
        canvas = UiScene::MakeCanvas();
        // Order matters: the receiver made later lies on top, and the expected logs count on
        // "front" being reached first.
        back = Receiver("back");
        front = Receiver("front");
        Step();
    }
    // A receiver at (100, 100) that records its calls and answers began with `code`.
    std::shared_ptr<TouchEvent> Receiver(const std::string& name, int code = 1) {
        auto go = UiScene::MakeImage(canvas, name, 100, 100, 50, 50);
        auto r = TouchManager::AwakeTouch(go.Lock());
        // The code is looked up in the map at call time, so a case can change codes["front"] after
        // the handler has been added.
        codes[name] = code;
        // The name is captured by value because the handler outlives this call.
        r->callbackBegan.Add([this, name](Vector2, int) {
            calls.push_back("began " + name);
            return codes[name];
        });
        // push_back returns nothing; the comma expression supplies the 0 that the handler has to
        // return.
        r->callbackMoved.Add([this, name](Vector2, int) { return calls.push_back("moved " + name), 0; });
        r->callbackEnded.Add([this, name](Vector2 p, int) {
            // Logs x cut to a whole number, which lets a case tell at which position the touch was
            // ended, such as "ended front 101".
            calls.push_back("ended " + name + " " + std::to_string(static_cast<int>(p.x)));
            return 0;
        });
        return r;
    }
    // Makes the given list the complete set of touches for one frame. An empty list therefore
    // means that no finger is reported.
    void Touches(std::vector<Touch> touches) {
        Input::SetTouches(std::move(touches));
        Step();
    }
    static Touch T(int finger, TouchPhase phase, float x = 100) {
        return Touch{finger, Vector2(x, 100), {}, phase};
    }
    // Plays a full touch over four frames and returns just its own log. The finger moves one pixel
    // to 101, so a correct end reports 101 and not the 100 it began at.
    std::vector<std::string> Tap() {
        calls.clear();
        Touches({T(0, TouchPhase::Began)});
        Touches({T(0, TouchPhase::Moved, 101)});
        Touches({T(0, TouchPhase::Ended, 101)});
        Touches({});
        return calls;
    }

    std::shared_ptr<OrbinaInputModule> module;
    Ref<GameObject> canvas;
    std::shared_ptr<TouchEvent> back, front;
    std::map<std::string, int> codes;
    std::vector<std::string> calls;
};

// In the expected lists, moved and ended lines of front show whether it keeps the touch, and lines
// of back show whether the touch goes on to the receiver below. Code 3 does both, code 4 neither:
// front hears the began and the touch then ends for both.
TEST_F(TouchInputTest, TheFrontReceiversBeganCodeDecidesWhoElseHearsTheTouch) {
    struct Case {
        int code;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {0, {"began front", "moved front", "ended front 101"}},
        {1, {"began front", "moved front", "ended front 101"}},
        {2, {"began front", "began back", "moved back", "ended back 101"}},
        {3, {"began front", "began back", "moved front", "moved back", "ended front 101", "ended back 101"}},
        {4, {"began front"}},
        {-7, {"began front", "moved front", "ended front 101"}},
    };
    for (const auto& c : cases) {
        // A code writes these flags and they stay written, so they are set again before each tap.
        // Without this the unknown code -7, which leaves the flags as they are, would inherit the
        // state left by code 4 and log a lone "began front".
        front->isPassEvent = front->isSwallowTouch = true;
        codes["front"] = c.code;
        EXPECT_EQ(Tap(), c.expected) << "code " << c.code;
    }
}

TEST_F(TouchInputTest, SleepingAndHandlerlessReceivers) {
    // A sleeping receiver is passed over as if it were absent, so back gets the complete touch.
    front->isSleep = true;
    EXPECT_EQ(Tap(), (std::vector<std::string>{"began back", "moved back", "ended back 101"}));
    front->isSleep = false;
    front->SetBeganCallback(nullptr);
    // Without a began handler it keeps its flags and swallows.
    EXPECT_EQ(Tap(), (std::vector<std::string>{"moved front", "ended front 101"}));
}

TEST_F(TouchInputTest, LostFingersFocusLossAndASecondBeganEndTheOldList) {
    Touches({T(0, TouchPhase::Began)});
    // The finger vanishes without an Ended phase; the receiver is ended at the last known
    // position, 100.
    Touches({});
    EXPECT_EQ(calls, (std::vector<std::string>{"began front", "ended front 100"}));
    calls.clear();
    // The list went with the first end, so a further frame without touches must not end front
    // again.
    Touches({});
    EXPECT_TRUE(calls.empty());

    Touches({T(0, TouchPhase::Began)});
    // A second began for a finger that is still down closes the old list first, at the new
    // position 102, and then starts afresh. Receivers thus see a matching end for the first began.
    Touches({T(0, TouchPhase::Began, 102)});
    EXPECT_EQ(calls, (std::vector<std::string>{"began front", "ended front 102", "began front"}));
    calls.clear();
    Harness().Player().SetFocus(false);
    // The finger is still reported as resting on the screen, yet the loss of focus alone has to
    // end it.
    Touches({T(0, TouchPhase::Stationary, 102)});
    EXPECT_EQ(calls, (std::vector<std::string>{"ended front 102"}));
    // An empty optional means that no receiver list is kept for the finger, as opposed to a kept
    // list with nothing in it.
    EXPECT_FALSE(module->FingerReceivers(0).has_value());
}

TEST_F(TouchInputTest, FingersBeyondTheServedOnesAreSkippedAlone) {
    // The two unserved ids come first on purpose: skipping them must not stop the loop before it
    // reaches finger 0.
    Touches({T(3, TouchPhase::Began), T(-1, TouchPhase::Began), T(0, TouchPhase::Began)});
    EXPECT_EQ(calls, (std::vector<std::string>{"began front"}));
    // A finger that met no receiver is ended once, not again in every frame.
    front->isSleep = back->isSleep = true;
    Touches({T(0, TouchPhase::Ended)});
    // Throws away whatever ending the first touch logged, so the final check covers just the touch
    // that met sleeping receivers.
    calls.clear();
    Touches({T(0, TouchPhase::Began)});
    Touches({T(0, TouchPhase::Ended)});
    Touches({});
    EXPECT_TRUE(calls.empty());
}

TEST_F(TouchInputTest, ABeganHandlerThatThrowsEndsTheWalkAndLeavesTheFingerWithoutAList) {
    codes["front"] = 3;
    Touches({T(0, TouchPhase::Began)});
    // Added after the recording handler, so "began front" is still logged before the exception
    // leaves the front receiver.
    front->callbackBegan.Add([](Vector2, int) -> int { throw std::runtime_error("began failed"); });
    Touches({T(0, TouchPhase::Began)});
    // The exception ends up in the log and does not escape the frame.
    EXPECT_TRUE(HasLog("began failed"));
    EXPECT_FALSE(module->FingerReceivers(0).has_value());
    // With no list for the finger, the move and the end find nobody to call, not even back, which
    // the broken walk never reached.
    Touches({T(0, TouchPhase::Moved, 120)});
    Touches({T(0, TouchPhase::Ended, 120)});
    // The second began ended the first list, then the walk stopped at the front receiver.
    EXPECT_EQ(calls, (std::vector<std::string>{"began front", "began back", "ended front 100",
                                               "ended back 100", "began front"}));
}

TEST_F(TouchInputTest, ForceEndTouchEndsOneOfTwoReceivers) {
    codes["front"] = 3;
    Touches({T(0, TouchPhase::Began)});
    // Takes front out of the finger's list and ends it at 100, while back stays and hears the
    // rest. The ids 5 and -1 hold no touch, and the two calls must add nothing to the log.
    front->ForceEndTouch(0);
    front->ForceEndTouch(5);
    front->ForceEndTouch(-1);
    Touches({T(0, TouchPhase::Moved, 120)});
    Touches({T(0, TouchPhase::Ended, 120)});
    EXPECT_EQ(calls, (std::vector<std::string>{"began front", "began back", "ended front 100", "moved back",
                                               "ended back 120"}));
}

// Five frames: press, hold, move to 110, hold, release. The two holds at an unchanged position log
// nothing, which leaves one began, one moved and one ended.
TEST_F(TouchInputTest, MouseEmulationMovesOnlyWhenThePositionChanged) {
    Input::SetTouchSupported(false);
    Input::SetMousePosition(Vector3(100, 100, 0));
    // The three flags after the button are held, pressed in this frame and released in this frame,
    // as the later calls in this case show.
    Input::SetMouseButton(0, true, true);
    Step();
    Input::SetMouseButton(0, true);
    Step();
    Input::SetMousePosition(Vector3(110, 100, 0));
    Step();
    Step();
    Input::SetMouseButton(0, false, false, true);
    Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"began front", "moved front", "ended front 110"}));
    // rfind with start 0 can match at the beginning alone, so this is a test for the prefix.
    EXPECT_EQ(module->ToString().rfind("Input: Faked", 0), 0u);
}

TEST_F(TouchInputTest, TheSceneExitLocksTheModuleAndEndsTouches) {
    Touches({T(0, TouchPhase::Began)});
    // Called directly, without a real scene change. From then on touchLock keeps the module from
    // taking the next began, which is why the log holds a single one.
    Orbina::Framework::App::SceneManager::OnExitTransitionStart();
    EXPECT_TRUE(module->touchLock);
    Touches({T(0, TouchPhase::Began)});
    EXPECT_EQ(calls, (std::vector<std::string>{"began front", "ended front 100"}));
    EXPECT_TRUE(HasLog("=====OnExitTransitionStart======"));
}

// The box spans -1 to 1 on both axes; the circles have radius 0.5 at (3, 1) and (-4, 1). Together
// x runs from -4.5 to 3.5, which gives width 8 and centre -0.5, and y from -1 to 1.5, which gives
// height 2.5.
TEST_F(TouchInputTest, TouchMergeLeavesOneBoxOverEveryCollider) {
    auto go = UiScene::MakeBox("merged", 0, 0, 0, 2, 2);
    for (float x : {3.0f, -4.0f}) {
        auto child = GameObject::Create("circle");
        child.Lock()->Transform().Lock()->SetParent(go.Lock()->Transform());
        child.Lock()->Transform().Lock()->SetPosition(Vector3(x, 1, 0));
        child.Lock()->AddComponent<CircleCollider2D>();
    }
    go.Lock()->AddComponent<Orbina::Modules::Touch::TouchMerge>();
    // An object with no collider at all: the merge must leave it without one and not add an empty
    // box.
    auto empty = GameObject::Create("nothing");
    empty.Lock()->AddComponent<Orbina::Modules::Touch::TouchMerge>();
    StepFrames(2);
    const auto all = go.Lock()->GetComponentsInChildren<Collider2D>();
    ASSERT_EQ(all.size(), 1u);
    const auto box = go.Lock()->GetComponent<BoxCollider2D>().Lock();
    EXPECT_FLOAT_EQ(box->size.x, 8.0f);
    EXPECT_FLOAT_EQ(box->size.y, 2.5f);
    EXPECT_FLOAT_EQ(box->offset.x, -0.5f);
    EXPECT_FALSE(empty.Lock()->GetComponent<Collider2D>());
}

// The circles at 0 and 3 cover x from -0.5 to 3.5, so the new box is 4 wide with its centre at
// 1.5. Had the hidden circle at -5 been counted, the left edge would lie at -5.5 and the width
// would be 9.
TEST_F(TouchInputTest, TouchMergeWithoutABoxAddsOneAndLeavesInactiveChildrenAlone) {
    auto go = GameObject::Create("merged");
    go.Lock()->AddComponent<CircleCollider2D>();
    auto addChild = [&](float x, bool active) {
        auto child = GameObject::Create("circle");
        child.Lock()->Transform().Lock()->SetParent(go.Lock()->Transform());
        child.Lock()->Transform().Lock()->SetPosition(Vector3(x, 0, 0));
        child.Lock()->AddComponent<CircleCollider2D>();
        child.Lock()->SetActive(active);
        return child;
    };
    addChild(3.0f, true);
    auto hidden = addChild(-5.0f, false);
    go.Lock()->AddComponent<Orbina::Modules::Touch::TouchMerge>();
    StepFrames(2);
    // This search passes over inactive children, so the hidden circle is not counted here and
    // needs its own check at the end.
    EXPECT_EQ(go.Lock()->GetComponentsInChildren<Collider2D>().size(), 1u);
    const auto box = go.Lock()->GetComponent<BoxCollider2D>().Lock();
    ASSERT_TRUE(box);
    EXPECT_FLOAT_EQ(box->size.x, 4.0f);
    EXPECT_FLOAT_EQ(box->size.y, 1.0f);
    EXPECT_FLOAT_EQ(box->offset.x, 1.5f);
    EXPECT_TRUE(hidden.Lock()->GetComponent<CircleCollider2D>()) << "an inactive child keeps its collider";
}

// The same stack under a module serving two fingers.
class TwoFingerTouchTest : public TouchInputTest {
protected:
    // Repeats the steps of the base fixture instead of calling it, so that maxFinger is already 2
    // when the module runs its first frame.
    void SetUp() override {
        Input::Reset();
        auto es = UiScene::MakeEventSystem();
        module = es.Lock()->GameObject().Lock()->AddComponent<OrbinaInputModule>().Lock();
        module->maxFinger = 2;
        canvas = UiScene::MakeCanvas();
        back = Receiver("back");
        front = Receiver("front");
        Step();
    }
};

// Finger 1 went down last, at 110, and is ended first, then finger 0 at 100. The second frame
// without focus repeats the same touches and must add nothing.
TEST_F(TwoFingerTouchTest, LosingFocusEndsEveryFingerOnceFromTheLastFingerDown) {
    Touches({T(0, TouchPhase::Began, 100), T(1, TouchPhase::Began, 110)});
    Harness().Player().SetFocus(false);
    Touches({T(0, TouchPhase::Stationary, 100), T(1, TouchPhase::Stationary, 110)});
    Touches({T(0, TouchPhase::Stationary, 100), T(1, TouchPhase::Stationary, 110)});
    EXPECT_EQ(calls,
              (std::vector<std::string>{"began front", "began front", "ended front 110", "ended front 100"}));
    EXPECT_FALSE(module->FingerReceivers(0).has_value());
    EXPECT_FALSE(module->FingerReceivers(1).has_value());
}

} // namespace
