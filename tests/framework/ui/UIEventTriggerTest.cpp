// The UI event trigger's listeners and pass modes over stacked images on an overlay canvas.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../platform/engine/ui/UiScene.h"
#include "framework/ui/SceneManager.h"
#include "framework/ui/UIEventTrigger.h"
#include "platform/engine/ui/Input.h"
#include "platform/runtime/Exceptions.h"
#include "support/EngineHarness.h"

namespace {

using namespace Engine;
using Orbina::Framework::UIEvent::PassEventType;
using Orbina::Framework::UIEvent::UIEventTrigger;

// Checks who hears a pointer press, and in which order, under each pass mode of the trigger.
// Listeners added by Trigger and the plain DownRecorder handlers both append to the one static
// list returned here, so a single comparison covers recipients and order. The fixture clears the
// list before each test, and tests with several presses clear it in between where they need a
// fresh start. Presses are made by calling OnPointerDown directly, so the mouse position affects
// only the modes that search under the pointer.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

// A handler that is not a trigger. It records the press and passes nothing on, so it marks the end
// of a chain.
class DownRecorder : public Behaviour, public IPointerDownHandler {
public:
    void OnPointerDown(PointerEventData&) override { Calls().push_back("handler " + Name()); }
};

class UIEventTriggerTest : public Orbina::Testing::EngineTest {
protected:
    // The order matters: the event system has to exist before the event data is made from
    // EventSystem::current(). Input and the call list are static and would otherwise carry over
    // from an earlier test.
    void SetUp() override {
        Input::Reset();
        Calls().clear();
        UiScene::MakeEventSystem();
        canvas = UiScene::MakeCanvas();
        Input::SetMousePosition(Vector3(100, 100, 0));
        data = std::make_shared<PointerEventData>(EventSystem::current());
    }
    // The listener captures the name by value because it outlives this function.
    std::shared_ptr<UIEventTrigger> Trigger(const Ref<GameObject>& go, PassEventType type) {
        auto t = UIEventTrigger::Get(go.Lock());
        t->SetPassType(type);
        const std::string name = go.Lock()->Name();
        t->onDown.Add([name](std::shared_ptr<GameObject>, std::shared_ptr<PointerEventData>) {
            Calls().push_back("trigger " + name);
        });
        return t;
    }
    Ref<GameObject> Image(const std::string& name, const Ref<GameObject>& parent = nullptr) {
        // Every image gets the same numbers, so images with the same parent overlap and the later
        // one lies in front. Without a parent they go straight onto the canvas.
        return UiScene::MakeImage(parent ? parent : canvas, name, 100, 100, 50, 50);
    }
    Ref<GameObject> canvas;
    std::shared_ptr<PointerEventData> data;
};

TEST_F(UIEventTriggerTest, GetAddsOnceAndPointerDownAndUpSetTheTouchLock) {
    EXPECT_EQ(UIEventTrigger::Get(nullptr), nullptr);
    auto go = Image("a");
    auto t = UIEventTrigger::Get(go.Lock());
    EXPECT_EQ(UIEventTrigger::Get(go.Lock()), t);
    // A release on a fresh trigger is harmless and leaves the lock off.
    t->OnPointerUp(*data);
    EXPECT_FALSE(t->touchLock);
    // Setting the lock beforehand shows that a press sets it rather than toggling it.
    t->touchLock = true;
    t->OnPointerDown(*data);
    EXPECT_TRUE(t->touchLock);
    t->OnPointerUp(*data);
    EXPECT_FALSE(t->touchLock);
}

TEST_F(UIEventTriggerTest, NoneAndHierarchyModes) {
    auto root = Image("root");
    root.Lock()->AddComponent<DownRecorder>();
    auto mid = Image("mid", root);
    auto leaf = Image("leaf", mid);
    // Root has a handler, yet hears nothing, because None keeps the event with the leaf's own
    // listeners.
    auto t = Trigger(leaf, PassEventType::None);
    t->OnPointerDown(*data);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"trigger leaf"}));
    Calls().clear();
    t->SetPassType(PassEventType::Hierarchy);
    t->OnPointerDown(*data);
    // The trigger's listeners run first, then the nearest ancestor with a handler. Mid has none
    // and is skipped.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"trigger leaf", "handler root"}));
    Calls().clear();
    // The canvas above the root has no handler: nothing more.
    auto rootTrigger = Trigger(root, PassEventType::Hierarchy);
    rootTrigger->OnPointerDown(*data);
    // The search starts above the trigger's own object, so the DownRecorder sitting on root itself
    // is not called.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"trigger root"}));
}

TEST_F(UIEventTriggerTest, PointSkipsItselfAndWarnsAboutOtherPointTriggers) {
    auto below = Image("below");
    below.Lock()->AddComponent<DownRecorder>();
    auto middle = Image("middle");
    auto top = Image("top");
    // A second trigger in Point mode could hand the event back and forth, so it is passed over
    // with a warning and the search goes on to the image below.
    Trigger(middle, PassEventType::Point);
    auto t = Trigger(top, PassEventType::Point);
    t->OnPointerDown(*data);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"trigger top", "handler below"}));
    EXPECT_TRUE(HasLog("点击可能发生死锁， 忽略事件发送: 穿透事件 Pointmiddle", LogType::Warning));
}

TEST_F(UIEventTriggerTest, PointOneByOneHandsTheEventDownTheStackOfTriggers) {
    auto a = Image("a");
    Image("plain");
    auto b = Image("b");
    auto c = Image("c");
    Trigger(a, PassEventType::PointOneByOne);
    Trigger(b, PassEventType::PointOneByOne);
    auto t = Trigger(c, PassEventType::PointOneByOne);
    // One call reaches all three: c passes to b and b to a. The image without a trigger between
    // them does not break the chain.
    t->OnPointerDown(*data);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"trigger c", "trigger b", "trigger a"}));
    // Not under the pointer: nothing passed.
    Calls().clear();
    Input::SetMousePosition(Vector3(500, 500, 0));
    // The direct call still runs c's own listener; only the search under the pointer comes up
    // empty.
    t->OnPointerDown(*data);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"trigger c"}));
}

TEST_F(UIEventTriggerTest, PassModesThatLeadBackToATriggerDoNotRecurse) {
    auto parent = Image("parent");
    auto child = Image("child", parent);
    // The child passes up to the parent, which passes at the point back to the child; the child,
    // still passing, hears it once more and passes nothing.
    Trigger(parent, PassEventType::Point);
    auto t = Trigger(child, PassEventType::Hierarchy);
    t->OnPointerDown(*data);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"trigger child", "trigger parent", "trigger child"}));
}

} // namespace

namespace {

// Reuses the fixture for cases where a pass ends early: at the trigger's own child, or because a
// listener throws.
class UIEventTriggerEdgeTest : public UIEventTriggerTest {};

TEST_F(UIEventTriggerEdgeTest, PointStopsAtItsOwnChildAndAnEmptyChainStillPasses) {
    auto below = Image("below");
    below.Lock()->AddComponent<DownRecorder>();
    auto owner = Image("owner");
    // A child is drawn in front of its parent, so it is the first hit under the pointer, ahead of
    // owner and below.
    Image("child", owner);
    auto t = UIEventTrigger::Get(owner.Lock());
    t->SetPassType(PassEventType::Point);
    // The child in front has no handler: the walk ends there.
    t->OnPointerDown(*data);
    // Below does have a handler, so an empty list means it was not reached. The owner has no
    // listener that could record anything.
    EXPECT_TRUE(Calls().empty());
    // Hierarchy without listeners: the ancestor with a handler still gets it.
    auto leaf = Image("leaf", below);
    auto plain = UIEventTrigger::Get(leaf.Lock());
    plain->SetPassType(PassEventType::Hierarchy);
    plain->OnPointerDown(*data);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"handler below"}));
}

TEST_F(UIEventTriggerEdgeTest, AListenersErrorEndsTheOperationBeforeThePass) {
    auto root = Image("root");
    root.Lock()->AddComponent<DownRecorder>();
    auto leaf = Image("leaf", root);
    auto t = Trigger(leaf, PassEventType::Hierarchy);
    // Added after the recording listener, so that one has already run when this one throws, and
    // the pass to root is then skipped.
    t->onDown.Add([](std::shared_ptr<GameObject>, std::shared_ptr<PointerEventData>) {
        throw Runtime::InvalidOperationException("listener failed");
    });
    EXPECT_THROW(t->OnPointerDown(*data), Runtime::InvalidOperationException);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"trigger leaf"}));
    // The failed pass leaves the trigger able to pass again.
    t->onDown.Clear();
    t->OnPointerDown(*data);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"trigger leaf", "handler root"}));
}

} // namespace
