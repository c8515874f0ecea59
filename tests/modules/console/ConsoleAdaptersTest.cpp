// The console's controls answering injected touches through the system's touch module, and the
// triggers that swap the input module.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../platform/engine/ui/UiScene.h"
#include "modules/console/TInputModuleTrigger.h"
#include "modules/console/TouchAdapters.h"
#include "modules/touch/TouchEvent.h"
#include "support/EngineHarness.h"

namespace {

using namespace Engine;
using namespace Orbina::Modules::DVDebugger;
using Orbina::Modules::Touch::OrbinaInputModule;

// Feeds made-up touches to console widgets and checks the state they end in. The fixture builds a
// canvas and an event system whose object carries OrbinaInputModule; Control puts a widget and its
// adapter on one image, and Drag plays a touch at one frame per point. Two cases bypass the screen
// and call the adapter's touchEvent receiver directly, which needs no frame in between. The
// touches are static state in Input, so SetUp resets them first.
class ConsoleAdaptersTest : public Orbina::Testing::EngineTest {
protected:
    void SetUp() override {
        Input::Reset();
        es = UiScene::MakeEventSystem();
        es.Lock()->GameObject().Lock()->AddComponent<OrbinaInputModule>();
        canvas = UiScene::MakeCanvas();
        Step();
    }
    // A control with an image at (100, 100), 100 by 90 pixels, pivot at the top left corner.
    template <class C, class A>
    std::pair<std::shared_ptr<C>, std::shared_ptr<A>> Control() {
        auto go = UiScene::MakeImage(canvas, "control", 100, 100, 100, 90).Lock();
        // The pivot makes the image hang right and down from (100, 100), so it covers x 100 to 200
        // and y 10 to 100. The point (120, 80) used by the cases lies inside.
        go->GetComponent<RectTransform>().Lock()->pivot = Vector2(0.0f, 1.0f);
        auto control = go->AddComponent<C>().Lock();
        auto adapter = go->AddComponent<A>().Lock();
        Step();
        return {control, adapter};
    }
    // The first point is Began, the last Ended and those between Moved, each seen for one frame.
    // Pass at least two points: a single one is sent as Began and then vanishes without an Ended.
    void Drag(std::vector<Vector2> points) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            const auto phase = i == 0                   ? TouchPhase::Began
                               : i + 1 == points.size() ? TouchPhase::Ended
                                                        : TouchPhase::Moved;
            Input::SetTouches({Touch{0, points[i], {}, phase}});
            Step();
        }
        // Without this the Ended touch would still be reported on later frames.
        Input::SetTouches({});
        Step();
    }
    Ref<EventSystem> es;
    Ref<GameObject> canvas;
};

TEST_F(ConsoleAdaptersTest, ATapOnAButtonClicksItOnce) {
    auto go = UiScene::MakeImage(canvas, "button", 100, 100, 50, 50).Lock();
    auto button = go->AddComponent<Button>().Lock();
    button->targetGraphic = go->GetComponent<Graphic>();
    go->AddComponent<TEButton>();
    Step();
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });
    // The finger lifts one pixel from where it landed, so a small slip still has to count as a
    // click.
    Drag({{110, 90}, {111, 90}});
    EXPECT_EQ(clicks, 1);
}

TEST_F(ConsoleAdaptersTest, PressControlsToggleAndInputField) {
    auto [longPress, a1] = Control<Console::LongPressButton, TELongPressButton>();
    int clicks = 0;
    longPress->onClick.Add([&] { ++clicks; });
    // The phases are sent by hand because IsPressed has to be read between Began and Ended, which
    // Drag leaves no room for.
    Input::SetTouches({Touch{0, {120, 80}, {}, TouchPhase::Began}});
    Step();
    EXPECT_TRUE(longPress->IsPressed());
    Input::SetTouches({Touch{0, {120, 80}, {}, TouchPhase::Ended}});
    Step();
    EXPECT_FALSE(longPress->IsPressed());
    EXPECT_EQ(clicks, 1);
    // The toggle made next lies on the same rectangle, so the first control's touch handling is
    // put to sleep before the same point is tapped again.
    Orbina::Modules::Touch::TouchManager::SleepTouch(longPress->GameObject().Lock());

    auto [toggle, a2] = Control<Toggle, TEToggle>();
    Drag({{120, 80}, {120, 80}});
    EXPECT_TRUE(toggle->isOn());
}

TEST_F(ConsoleAdaptersTest, AScrollViewMovesAHundredthPerPixel) {
    auto [view, adapter] = Control<ScrollRect, TEScrollRect>();
    // Starting in the middle leaves room to move either way without reaching the 0 or 1 end.
    view->SetVerticalNormalizedPosition(0.5f);
    view->SetHorizontalNormalizedPosition(0.5f);
    // The finger goes 10 pixels right and 10 down: vertical becomes 0.5 + 10/100 = 0.6 and
    // horizontal 0.5 - 10/100 = 0.4. The last point repeats the second, so lifting adds no
    // movement.
    Drag({{120, 80}, {130, 70}, {130, 70}});
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 0.6f);
    EXPECT_FLOAT_EQ(view->horizontalNormalizedPosition(), 0.4f);
}

TEST_F(ConsoleAdaptersTest, AScrollBarFollowsTheTouchAndAZeroSizeBarKeepsItsValue) {
    UiScene::MakeCamera();
    auto [bar, adapter] = Control<Scrollbar, TEScrollBar>();
    // The camera shows world units; the bar's rectangle is in those units here: put it at the
    // world origin, 2 units wide.
    auto rect = bar->GetComponent<RectTransform>().Lock();
    rect->sizeDelta = Vector2(2.0f, 2.0f);
    rect->pivot = Vector2(0.0f, 0.0f);
    // With its pivot on the left edge, the bar now spans world x -1 to 1, and a value of 0.5
    // stands for world x 0.
    bar->Transform().Lock()->SetPosition(Vector3(-1.0f, -5.0f, 0.0f));
    // Touches land on the image only in screen pixels; drive the receiver directly.
    auto receiver = adapter->touchEvent.Lock();
    receiver->OnTouchBegan(Vector2(400.0f, 300.0f), 0);
    EXPECT_FLOAT_EQ(bar->value(), 0.5f);
    // A bar without width gives nothing to divide the touch's offset by, so the move to x 460 has
    // to leave the 0.5 in place.
    rect->sizeDelta = Vector2(0.0f, 0.0f);
    receiver->OnTouchMoved(Vector2(460.0f, 300.0f), 0);
    EXPECT_FLOAT_EQ(bar->value(), 0.5f);
}

TEST_F(ConsoleAdaptersTest, TouchingARowSelectsItAndBelowTheLastRowClearsTheSelection) {
    auto [list, adapter] = Control<Console::VirtualVerticalLayoutGroup, TEVirtualVerticalLayoutGroup>();
    list->EnableSelection = true;
    list->AddItem(Runtime::Boxed(std::string("first")));
    list->AddItem(Runtime::Boxed(std::string("second")));
    auto receiver = adapter->touchEvent.Lock();
    // Rows go down from the list's origin at y 100, 30 pixels each.
    receiver->OnTouchEnded(Vector2(110.0f, 65.0f), 0);
    EXPECT_EQ(list->SelectedItem().StringView(), "second");
    receiver->OnTouchEnded(Vector2(110.0f, 20.0f), 0);
    EXPECT_TRUE(list->SelectedItem().IsNull());
    list->SetItemHeight(0.0f);
    // Something is selected first, so that the null afterwards shows the touch cleared it. With a
    // row height of 0 no row can be worked out.
    list->SetSelectedItem(Runtime::Boxed(std::string("first")));
    receiver->OnTouchEnded(Vector2(110.0f, 95.0f), 0);
    EXPECT_TRUE(list->SelectedItem().IsNull());
    list->EnableSelection = false;
    list->SetItemHeight(30.0f);
    // With a height of 30 this touch is 5 pixels down, in row 0, so only the switched-off
    // selection keeps "first" from being picked.
    receiver->OnTouchEnded(Vector2(110.0f, 95.0f), 0);
    EXPECT_TRUE(list->SelectedItem().IsNull());
}

TEST_F(ConsoleAdaptersTest, TriggersSwapTheInputModuleAndOtherValuesDoNothing) {
    auto go = GameObject::Create("switch").Lock();
    auto button = go->AddComponent<Button>().Lock();
    auto trigger = go->AddComponent<IMButton>().Lock();
    Step();
    const auto esObject = es.Lock()->GameObject().Lock();
    trigger->ImInputMoudle = IMInputMoudle::StandaloneInputModule;
    button->onClick.Raise();
    // The frame lets the swap finish before the object's components are looked up.
    Step();
    EXPECT_TRUE(esObject->GetComponent<StandaloneInputModule>());
    EXPECT_FALSE(esObject->GetComponent<OrbinaInputModule>());
    // The cast makes a value that is neither of the two modules swapped here; the click must leave
    // the current module alone.
    trigger->ImInputMoudle = static_cast<IMInputMoudle>(7);
    button->onClick.Raise();
    Step();
    EXPECT_TRUE(esObject->GetComponent<StandaloneInputModule>());
    trigger->ImInputMoudle = IMInputMoudle::OrbinaInputModule;
    button->onClick.Raise();
    Step();
    EXPECT_FALSE(esObject->GetComponent<StandaloneInputModule>());
    const auto module = esObject->GetComponent<OrbinaInputModule>().Lock();
    ASSERT_TRUE(module);
    EXPECT_TRUE(module->Enabled());
    // Having the component is not enough: the event system must also have made it the current
    // module.
    EXPECT_EQ(es.Lock()->currentInputModule().Lock(), module);
}

} // namespace
