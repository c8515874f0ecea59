// Named clip events: names, shared events, handler precedence, removal by clip and time, and
// clips that the animator lacks.

#include <gtest/gtest.h>

#include "AnimationModuleSupport.h"
#include "modules/animation/AnimEventListener.h"

namespace AnimationModuleTests {
namespace {

using namespace Orbina::Modules::Animators;
using Engine::LogType;

// Gives the hero an animator with one 20 second clip, long enough to hold the latest marker used
// here, at 10 seconds.
class AnimEventListenerTest : public Orbina::Testing::EngineTest {
protected:
    void SetUp() override {
        walk = AnimationTests::Clip("walk", 20.0f);
        hero = Engine::GameObject::Create("Hero").Lock();
        animator = hero->AddComponent<Engine::Animator>().Lock();
        animator->SetruntimeAnimatorController(AnimationTests::Controller({walk}));
        listener = AnimEventListener::Get(hero);
    }
    // The markers of `walk` that name events.
    std::size_t EventMarkers() const { return walk->Markers().size(); }

    std::shared_ptr<Engine::AnimationClip> walk;
    std::shared_ptr<Engine::GameObject> hero;
    std::shared_ptr<Engine::Animator> animator;
    std::shared_ptr<AnimEventListener> listener;
};

// A name is clip, time and argument id joined by underscores. The time drops trailing zeros, so
// 2.0 gives walk_2_0. Id 0 means no argument; "a" then gets 1 and 7 gets 2. Boxing "a" a second
// time still gives 1, so ids follow the value and not the box.
TEST_F(AnimEventListenerTest, NamesJoinClipShortestTimeAndAStableArgumentId) {
    EXPECT_EQ(listener->GetAnimEventName("walk", 1.5f), "walk_1.5_0");
    EXPECT_EQ(listener->GetAnimEventName("walk", 0.1f), "walk_0.1_0");
    EXPECT_EQ(listener->GetAnimEventName("walk", 2.0f), "walk_2_0");
    const auto a = Runtime::Box(std::string("a"));
    const auto b = Runtime::Box(7);
    EXPECT_EQ(listener->GetAnimEventName("walk", 1.0f, a), "walk_1_1");
    EXPECT_EQ(listener->GetAnimEventName("walk", 1.0f, b), "walk_1_2");
    EXPECT_EQ(listener->GetAnimEventName("walk", 1.0f, Runtime::Box(std::string("a"))), "walk_1_1")
        << "stable";
    EXPECT_EQ(AnimEventListener::Get(hero), listener);
    EXPECT_EQ(AnimEventListener::Get(nullptr), nullptr);
}

TEST_F(AnimEventListenerTest, TwoHandlersAtOneClipAndTimeShareOneEventAndRunInOrder) {
    std::vector<std::string> ran;
    EXPECT_TRUE(listener->AddEvent1("walk", 0.5f, [&] { ran.push_back("one"); }));
    EXPECT_TRUE(listener->AddEvent1("walk", 0.5f, [&] { ran.push_back("two"); }));
    // Both handlers fall under walk_0.5_0, so the clip needs one marker. A second marker would run
    // the pair twice.
    EXPECT_EQ(EventMarkers(), 1u);
    EXPECT_EQ(listener->eventsMap.size(), 1u);
    StepFrames(3, 0.25f);
    EXPECT_EQ(ran, (std::vector<std::string>{"one", "two"}));
    listener->Print();
    EXPECT_TRUE(HasLog("eventName:walk_0.5_0", LogType::Log));
}

// A null argument has id 0, so it shares walk_0.5_0 with the handler that takes none, and the
// argument 3 makes a second event. Three registrations therefore leave two events, and in the
// shared one the argument handler runs instead of the plain one.
TEST_F(AnimEventListenerTest, ArgumentHandlersTakePrecedenceOverThoseWithout) {
    std::vector<std::string> ran;
    listener->AddEvent1("walk", 0.5f, [&] { ran.push_back("void"); });
    listener->AddEvent2(
        "walk", 0.5f, [&](Runtime::Boxed arg) { ran.push_back(arg.IsNull() ? "null" : arg.ToString()); },
        Runtime::Boxed());
    listener->AddEvent2(
        "walk", 0.5f, [&](Runtime::Boxed arg) { ran.push_back(arg.ToString()); }, Runtime::Box(3));
    EXPECT_EQ(listener->eventsMap.size(), 2u);
    StepFrames(3, 0.25f);
    EXPECT_EQ(ran, (std::vector<std::string>{"null", "3"}));
}

TEST_F(AnimEventListenerTest, RemovingByTimeTakesOnlyThatClipAndTime) {
    int runs = 0;
    // The times are picked so that the text walk_1 also begins walk_10_0 and walk_1.5_0. Removal
    // by a bare name prefix would take all three.
    for (float time : {1.0f, 10.0f, 1.5f}) {
        listener->AddEvent1("walk", time, [&] { ++runs; });
    }
    listener->RemoveEvent("walk", 1.0f);
    EXPECT_EQ(listener->eventsMap.size(), 2u);
    EXPECT_TRUE(listener->eventsMap.ContainsKey("walk_10_0"));
    EXPECT_TRUE(listener->eventsMap.ContainsKey("walk_1.5_0"));
    EXPECT_EQ(EventMarkers(), 3u) << "markers stay";
    // Passes the marker in directly instead of playing up to it. Its event has left the map, so
    // the call must do nothing, just as a null event must.
    listener->OnAnimEvent(std::make_shared<Engine::AnimationEvent>(walk->Markers()[0]));
    EXPECT_EQ(runs, 0) << "the marker at 1 finds no event";
    listener->OnAnimEvent(nullptr);
    listener->RemoveEvent("walk");
    EXPECT_TRUE(listener->eventsMap.empty());
}

TEST_F(AnimEventListenerTest, AClipTheAnimatorLacksIsAWarningAndNoEvent) {
    EXPECT_FALSE(listener->AddEvent1("swim", 1.0f, [] {}));
    EXPECT_TRUE(HasLog("not found animation clip #swim# on GameObject #Hero#", LogType::Warning));
    EXPECT_TRUE(listener->eventsMap.empty());
    EXPECT_FALSE(listener->AddEvent2(
        "swim", 1.0f, [](Runtime::Boxed) {}, Runtime::Box(1)));
}

TEST_F(AnimEventListenerTest, DestroyingTheListenerEmptiesTheHandlersButKeepsTheNames) {
    int runs = 0;
    listener->AddEvent1("walk", 0.5f, [&] { ++runs; });
    // Keeps its own hold on the event so that its handlers can be inspected after the listener is
    // destroyed.
    auto event = *listener->eventsMap.Find("walk_0.5_0");
    Engine::Object::DestroyImmediate(Engine::Ref<Engine::Object>(listener));
    EXPECT_FALSE(event->HasVoidListeners());
    EXPECT_EQ(listener->eventsMap.size(), 1u);
    // Plays past the marker at 0.5, which is still on the clip; no handler may run from the
    // destroyed listener.
    StepFrames(3, 0.25f);
    EXPECT_EQ(runs, 0);
}

} // namespace
} // namespace AnimationModuleTests
