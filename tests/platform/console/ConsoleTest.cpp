// The console's controls under the standard pointer events and its options registry.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/ConsoleControls.h"
#include "platform/console/ConsoleOptions.h"
#include "platform/engine/GameObject.h"
#include "support/EngineHarness.h"

namespace {

using namespace Console;

class ConsoleTest : public Orbina::Testing::EngineTest {};

TEST_F(ConsoleTest, LongPressFiresOnceAfterTheHoldAndSwallowsTheClick) {
    auto button = Engine::GameObject::Create("b").Lock()->AddComponent<LongPressButton>().Lock();
    int longPresses = 0;
    int clicks = 0;
    button->onLongPress.Add([&] { ++longPresses; });
    button->onClick.Add([&] { ++clicks; });
    Engine::PointerEventData data(nullptr);
    button->OnPointerDown(data);
    // Two frames of 0.2 s make a hold of 0.4 s, too short for a long press, so the click that
    // follows counts as usual.
    StepFrames(2, 0.2f);
    button->OnPointerClick(data);
    EXPECT_EQ(longPresses, 0);
    EXPECT_EQ(clicks, 1);
    button->OnPointerDown(data);
    // Six frames make 1.2 s, enough for the long press. It fires during the hold, and holding on
    // doesn't fire it again.
    StepFrames(6, 0.2f);
    button->OnPointerUp(data);
    // This click belongs to the press that already fired, so clicks stays at 1.
    button->OnPointerClick(data);
    EXPECT_EQ(longPresses, 1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ConsoleTest, MultiTapFiresOnTheThirdQuickTap) {
    auto button = Engine::GameObject::Create("b").Lock()->AddComponent<MultiTapButton>().Lock();
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });
    Engine::PointerEventData data(nullptr);
    button->OnPointerClick(data);
    button->OnPointerClick(data);
    // A gap of 0.6 s ends the series: the two taps before it no longer count. If they did, the
    // next tap would be the third and fire.
    StepFrames(1, 0.6f);
    button->OnPointerClick(data);
    button->OnPointerClick(data);
    EXPECT_EQ(clicks, 0);
    // No frame has passed since the two taps before, so this is the third of one series.
    button->OnPointerClick(data);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ConsoleTest, OptionsAreGroupedByCategoryAndActionsOrderedByPriority) {
    bool on = false;
    int pressed = 0;
    ConsoleOptions::AddAction({"late", "Tools", 5, "Go", [&] {
                                   ++pressed;
                               }});
    // An action without a callback can be registered; it is listed like the others.
    ConsoleOptions::AddAction({"early", "Tools", 1, "Go", nullptr});
    ConsoleOptions::AddSwitch({"flag", "Debug", [&] { return on; },
                               [&](bool v) {
                                   on = v;
                               }});
    // Categories come in the order they were first used, not by name: Debug would otherwise stand
    // before Tools.
    EXPECT_EQ(ConsoleOptions::Categories(), (std::vector<std::string>{"Tools", "Debug"}));
    const auto actions = ConsoleOptions::Actions("Tools");
    ASSERT_EQ(actions.size(), 2u);
    // The lower priority number comes first, so 1 precedes 5 although "late" was added earlier.
    EXPECT_EQ(actions[0].label, "early");
    EXPECT_TRUE(ConsoleOptions::Press("Tools", "late"));
    EXPECT_FALSE(ConsoleOptions::Press("Tools", "none"));
    // Toggle reads the state through the getter and hands the opposite to the setter: on goes from
    // false to true.
    EXPECT_TRUE(ConsoleOptions::Toggle("Debug", "flag"));
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(on);
    EXPECT_TRUE(ConsoleOptions::Remove("Tools", "late"));
    EXPECT_EQ(ConsoleOptions::Actions("Tools").size(), 1u);
}

} // namespace
