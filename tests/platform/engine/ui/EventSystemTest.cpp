// The event system's ray casts, handler execution and the standalone module's clicks.

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "UiScene.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/ExecuteEvents.h"
#include "platform/engine/ui/Input.h"
#include "platform/engine/ui/InputModules.h"
#include "platform/runtime/Exceptions.h"
#include "support/EngineHarness.h"

namespace {

using namespace Engine;

// One list shared by all recorders, so it keeps the order of calls across objects. It is static
// and outlives a test, which is why SetUp clears it.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

// Takes pointer events through the three handler interfaces and notes each with its object's name,
// so a test can check who was called and in what order.
class Recorder : public Behaviour,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler {
public:
    bool throwOnDown = false;
    void OnPointerDown(PointerEventData&) override {
        Calls().push_back("down " + Name());
        // The call is noted before the throw, so "down" is in the list even when the handler
        // fails.
        if (throwOnDown) {
            throw Runtime::InvalidOperationException("down failed");
        }
    }
    void OnPointerUp(PointerEventData&) override { Calls().push_back("up " + Name()); }
    void OnPointerClick(PointerEventData&) override { Calls().push_back("click " + Name()); }
};

class EventSystemTest : public Orbina::Testing::EngineTest {
protected:
    void SetUp() override {
        // Input is set through static calls, so a mouse state left by one test would otherwise
        // reach the next.
        Input::Reset();
        Calls().clear();
    }
    // Returns the names in the order RaycastAll gives them. The test must have made an event
    // system first, because the current one is used without a check.
    std::vector<std::string> HitsAt(float x, float y) {
        PointerEventData data(EventSystem::current());
        data.position = Vector2(x, y);
        std::vector<RaycastResult> results;
        EventSystem::current().Lock()->RaycastAll(data, results);
        std::vector<std::string> names;
        for (const auto& r : results) {
            names.push_back(r.gameObject.Lock()->Name());
        }
        return names;
    }
};

// Images are centred on the given screen point: "first" covers 75..125 on both axes, "second"
// 85..135, "child" 105..115 and "top" 90..110. All four contain (105, 105), but only "first"
// contains (80, 80).
TEST_F(EventSystemTest, RaycastAllGivesHitsFrontToBackAcrossCanvasesAndColliders) {
    UiScene::MakeEventSystem();
    auto low = UiScene::MakeCanvas(0);
    auto high = UiScene::MakeCanvas(5);
    UiScene::MakeImage(low, "first", 100, 100, 50, 50);
    auto second = UiScene::MakeImage(low, "second", 110, 110, 50, 50);
    UiScene::MakeImage(second, "child", 110, 110, 10, 10);
    UiScene::MakeImage(high, "top", 100, 100, 20, 20);
    auto hidden = UiScene::MakeImage(low, "not a target", 100, 100, 50, 50);
    // This image covers the same area as "first" and comes later in the canvas, so it would appear
    // in the first two results if the flag were ignored.
    hidden.Lock()->GetComponent<Image>().Lock()->raycastTarget = false;
    UiScene::MakeCamera();
    // Screen centre is world (0, 0); one world unit is 60 pixels.
    UiScene::MakeBox("far", 0, 0, 5, 2, 2);
    // Made after "far" but expected before it, so the order comes from depth and not from
    // creation.
    UiScene::MakeBox("near", 0, 0, 1, 2, 2);

    // The canvas with order 5 comes first; within the lower canvas a child precedes its parent,
    // and a later sibling precedes an earlier one.
    EXPECT_EQ(HitsAt(105, 105), (std::vector<std::string>{"top", "child", "second", "first"}));
    EXPECT_EQ(HitsAt(80, 80), (std::vector<std::string>{"first"}));
    EXPECT_EQ(HitsAt(400, 300), (std::vector<std::string>{"near", "far"}));
    EXPECT_TRUE(HitsAt(700, 10).empty());
}

// Only root has a recorder. Execute looks at the given object alone and returns false for leaf,
// while ExecuteHierarchy climbs past mid and returns the object that handled the event.
TEST_F(EventSystemTest, HierarchyExecutionFindsTheNearestAncestorWithAHandler) {
    auto root = GameObject::Create("root");
    root.Lock()->AddComponent<Recorder>();
    auto mid = GameObject::Create("mid");
    mid.Lock()->Transform().Lock()->SetParent(root.Lock()->Transform());
    auto leaf = GameObject::Create("leaf");
    leaf.Lock()->Transform().Lock()->SetParent(mid.Lock()->Transform());
    PointerEventData data(nullptr);

    EXPECT_FALSE(ExecuteEvents::Execute<IPointerDownHandler>(leaf, data, &ExecuteEvents::pointerDownHandler));
    EXPECT_EQ(
        ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(leaf, data, &ExecuteEvents::pointerDownHandler),
        root);
    // A single entry also proves that the Execute on leaf called nothing.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"down root"}));
    // A record of the wrong kind is refused by the handler function and logged.
    BaseEventData base(nullptr);
    // The result is true because a handler was found, even though the call did not reach
    // OnPointerDown; the list keeps its one entry.
    EXPECT_TRUE(ExecuteEvents::Execute<IPointerDownHandler>(root, base, &ExecuteEvents::pointerDownHandler));
    EXPECT_EQ(Calls().size(), 1u);
    EXPECT_TRUE(HasLog("not of the kind"));
}

// Press and release are set in separate frames, each followed by a Step in which the module reads
// them. The click comes after the up.
TEST_F(EventSystemTest, StandaloneModuleClicksWhatWasPressedAndLogsAHandlersError) {
    auto es = UiScene::MakeEventSystem();
    es.Lock()->GameObject().Lock()->AddComponent<StandaloneInputModule>();
    auto canvas = UiScene::MakeCanvas();
    auto button = UiScene::MakeImage(canvas, "button", 100, 100, 50, 50);
    auto recorder = button.Lock()->AddComponent<Recorder>();
    Input::SetTouchSupported(false);
    Input::SetMousePosition(Vector3(100, 100, 0));
    Input::SetMouseButton(0, true, true, false);
    Step();
    Input::SetMouseButton(0, false, false, true);
    Step();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"down button", "up button", "click button"}));

    Calls().clear();
    // An exception in the down handler is logged and does not cancel the press, so the release
    // still brings up and click.
    recorder.Lock()->throwOnDown = true;
    Input::SetMouseButton(0, true, true, false);
    Step();
    Input::SetMouseButton(0, false, false, true);
    Step();
    EXPECT_TRUE(HasLog("down failed"));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"down button", "up button", "click button"}));
}

TEST_F(EventSystemTest, ScreenPointsMapIntoARectanglesLocalSpace) {
    auto canvas = UiScene::MakeCanvas();
    auto image = UiScene::MakeImage(canvas, "image", 100, 50, 40, 20);
    Vector2 local;
    // The result is relative to the image's centre at (100, 50): (90, 60) gives (-10, 10). ASSERT
    // stops the test on failure, as local would then hold nothing worth comparing.
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(
        image.Lock()->GetComponent<RectTransform>(), Vector2(90, 60), nullptr, local));
    EXPECT_FLOAT_EQ(local.x, -10.0f);
    EXPECT_FLOAT_EQ(local.y, 10.0f);
    const Rect r = image.Lock()->GetComponent<RectTransform>().Lock()->rect();
    // The rectangle is in local space too: a width of 40 around the centre starts at -20.
    EXPECT_FLOAT_EQ(r.x, -20.0f);
    EXPECT_FLOAT_EQ(r.height, 20.0f);
}

} // namespace

namespace {

using namespace Engine;

// Runs without the fixture, so it makes its own engine harness, which has to exist before the
// first object is created.
TEST(ControlsTest, ButtonToggleScrollbarAndScrollViewAnswerAsControls) {
    Orbina::Testing::EngineHarness engine;
    auto go = GameObject::Create("controls").Lock();
    auto button = go->AddComponent<Button>().Lock();
    auto toggle = go->AddComponent<Toggle>().Lock();
    int clicks = 0;
    std::vector<bool> values;
    button->onClick.Add([&] { ++clicks; });
    toggle->onValueChanged.Add([&](bool v) { values.push_back(v); });
    PointerEventData data(nullptr);
    // Both controls on the object handle the one click.
    ExecuteEvents::Execute<IPointerClickHandler>(Ref<GameObject>(go), data,
                                                 &ExecuteEvents::pointerClickHandler);
    EXPECT_EQ(clicks, 1);
    // The toggle starts off, and its listener receives the new value.
    EXPECT_EQ(values, (std::vector<bool>{true}));
    button->interactable = false;
    // Called directly, so the button itself has to check interactable, and the toggle on the same
    // object is not clicked again.
    button->OnPointerClick(data);
    EXPECT_EQ(clicks, 1);

    auto bar = go->AddComponent<Scrollbar>().Lock();
    bar->SetValue(1.7f);
    EXPECT_FLOAT_EQ(bar->value(), 1.0f);
    // NaN fails every comparison, so a plain clamp to 0..1 would let it through; the value must
    // still be 1 afterwards.
    bar->SetValue(std::nanf(""));
    EXPECT_FLOAT_EQ(bar->value(), 1.0f);
    auto view = go->AddComponent<ScrollRect>().Lock();
    view->SetVerticalNormalizedPosition(-2.0f);
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 0.0f);
}

} // namespace
