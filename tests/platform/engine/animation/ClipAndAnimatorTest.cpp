// Clips and their markers, the animator's states and the delivery of markers to handlers by name.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AnimationTestSupport.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/animation/Animator.h"
#include "platform/engine/animation/ClipEvents.h"
#include "support/EngineHarness.h"

namespace AnimationTests {
namespace {

using Engine::Animator;
using Engine::LogType;

// Reduces markers to their string parameters, which the tests use as labels because the markers
// share one function name.
std::vector<std::string> Names(const std::vector<Engine::AnimationEvent>& markers) {
    std::vector<std::string> names;
    for (const auto& m : markers) {
        names.push_back(m.stringParameter);
    }
    return names;
}

// AddEvent inserts by time and ignores null, so four calls leave three markers. The events getter
// returns fresh objects, so changing one leaves the clip alone, while Setevents replaces the whole
// list and drops nulls too.
TEST(AnimationClipTest, MarkersStayInTimeOrderAndAreHandedOutAsCopies) {
    auto clip = Clip("walk", 2.0f);
    clip->AddEvent(Marker(1.5f, "DoAction", "late"));
    clip->AddEvent(Marker(0.5f, "DoAction", "early"));
    clip->AddEvent(Marker(1.5f, "DoAction", "late2"));
    clip->AddEvent(nullptr);
    auto copies = clip->events();
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(copies[0]->stringParameter, "early");
    EXPECT_EQ(copies[1]->stringParameter, "late");
    EXPECT_EQ(copies[2]->stringParameter, "late2") << "equal times keep the order added";
    copies[0]->time = 9.0f;
    EXPECT_FLOAT_EQ(clip->Markers()[0].time, 0.5f) << "a copy does not write back";
    clip->Setevents({Marker(0.1f, "DoAction"), nullptr});
    EXPECT_EQ(clip->Markers().size(), 1u);
    clip->Setevents({});
    EXPECT_TRUE(clip->Markers().empty());
}

TEST(AnimationClipTest, MarkersPassedBetweenTwoTimes) {
    auto once = Clip("once", 2.0f);
    auto loop = Clip("loop", 2.0f, true);
    for (auto& clip : {once, loop}) {
        clip->Setevents({Marker(0.0f, "f", "start"), Marker(1.0f, "f", "mid"), Marker(2.0f, "f", "end")});
    }
    // The times run on without wrapping, so a looping clip of length 2 asked about 3.5 to 5.0 is
    // in its second and third passes.
    struct Case {
        std::shared_ptr<Engine::AnimationClip> clip;
        double from, to;
        bool includeFrom;
        std::vector<std::string> expected;
    };
    // The range excludes its start unless includeFrom is set and includes its end, so adjoining
    // frames never report a marker twice. For the loop, 1.5 to 4.0 passes 2.0 (end, then start of
    // the next pass), 3.0 (mid) and 4.0 (end and start again). A clip that doesn't loop is held at
    // its end, which is why 2.5 to 3.5 still gives "end" when the start is included. A range that
    // runs backwards gives nothing.
    const std::vector<Case> cases = {
        {once, 0.0, 0.5, true, {"start"}},
        {once, 0.0, 0.5, false, {}},
        {once, 0.5, 1.0, false, {"mid"}},
        {once, 1.0, 1.5, false, {}},
        {once, 1.5, 2.5, false, {"end"}},
        {once, 2.5, 3.5, false, {}},
        {once, 2.5, 3.5, true, {"end"}},
        {once, 0.5, 0.5, true, {}},
        {once, 1.0, 1.0, true, {"mid"}},
        {once, 1.0, 0.5, true, {}},
        {loop, 1.5, 2.5, false, {"end", "start"}},
        {loop, 1.5, 4.0, false, {"end", "start", "mid", "end", "start"}},
        {loop, 2.0, 2.5, false, {}},
        {loop, 3.5, 5.0, false, {"end", "start", "mid"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Names(c.clip->MarkersPassed(c.from, c.to, c.includeFrom)), c.expected)
            << c.clip->Name() << " " << c.from << " -> " << c.to << (c.includeFrom ? " from included" : "");
    }
}

TEST(AnimationClipTest, DescriptionsAreReadStrictly) {
    auto clip = Engine::AnimationClip::FromJson(
        R"({"length": 2.5, "loop": true, "events": [{"time": 1, "functionName": "DoAction", "stringParameter": "x"}]})");
    EXPECT_FLOAT_EQ(clip->length(), 2.5f);
    EXPECT_TRUE(clip->isLooping());
    ASSERT_EQ(clip->Markers().size(), 1u);
    EXPECT_EQ(clip->Markers()[0].functionName, "DoAction");
    // The bad inputs cover a root that is not an object, a negative length, strings where numbers
    // belong and a trailing comma; they must end in the same exception type.
    for (const char* bad : {"[]", R"({"length": -1})", R"({"length": "2"})", R"({"events": [{"time": "a"}]})",
                            R"({"length": 1,})"}) {
        EXPECT_THROW(Engine::AnimationClip::FromJson(bad), Runtime::FormatException) << bad;
    }
}

// Puts a receiver and an animator on one object, since markers are delivered to components of the
// animator's object. The idle clip lasts 1 second, so its normalised time equals seconds played,
// while jump lasts 2 seconds and advances half as fast.
class AnimatorTest : public Orbina::Testing::EngineTest {
protected:
    void SetUp() override {
        idle = Clip("idle", 1.0f, true);
        jump = Clip("jump", 2.0f);
        object = Engine::GameObject::Create("hero");
        receiver = object->AddComponent<ClipReceiver>().Lock();
        animator = object->AddComponent<Animator>().Lock();
        // Idle comes first in the list and so is the state that plays without any call to Play.
        animator->SetruntimeAnimatorController(Controller({idle, jump}));
    }
    float Normalized() const { return animator->GetCurrentAnimatorStateInfo(0).normalizedTime; }

    std::shared_ptr<Engine::AnimationClip> idle, jump;
    Engine::Ref<Engine::GameObject> object;
    std::shared_ptr<ClipReceiver> receiver;
    std::shared_ptr<Animator> animator;
};

TEST_F(AnimatorTest, TheFirstStatePlaysAndTimeAdvancesByFrameTimeTimesSpeed) {
    auto infos = animator->GetCurrentAnimatorClipInfo(0);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].clip, idle);
    EXPECT_FLOAT_EQ(infos[0].weight, 1.0f);
    Step(0.25f);
    EXPECT_FLOAT_EQ(Normalized(), 0.25f);
    // At speed 2 a 0.25 second frame adds 0.5, taking the time from 0.25 to 0.75.
    animator->Setspeed(2.0f);
    Step(0.25f);
    EXPECT_FLOAT_EQ(Normalized(), 0.75f);
    animator->Setspeed(0.0f);
    Step(0.25f);
    EXPECT_FLOAT_EQ(Normalized(), 0.75f);
    animator->SetEnabled(false);
    // Speed goes back to 1 so that only the disabled flag can be what stops playback.
    animator->Setspeed(1.0f);
    Step(0.25f);
    EXPECT_FLOAT_EQ(Normalized(), 0.75f) << "a disabled animator does not play";
}

TEST_F(AnimatorTest, PlayJumpsToAStateAtANormalisedTime) {
    animator->Play("jump", -1, 0.5f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("jump"));
    EXPECT_FLOAT_EQ(Normalized(), 0.5f);
    // Two frames of 0.25 make half a second, a quarter of the 2 second clip, so 0.5 becomes 0.75.
    StepFrames(2, 0.25f);
    EXPECT_FLOAT_EQ(Normalized(), 0.75f);
    animator->Play("jump");
    EXPECT_FLOAT_EQ(Normalized(), 0.75f) << "the default time leaves a playing state alone";
    animator->Play("idle");
    EXPECT_FLOAT_EQ(Normalized(), 0.0f) << "and starts another at 0";
    EXPECT_EQ(animator->GetCurrentAnimatorClipInfo(0)[0].clip, idle);

    // An unknown state or layer only logs a warning, and idle, started just before, goes on
    // playing.
    animator->Play("swim", -1, 0.0f);
    animator->Play("jump", 3, 0.0f);
    EXPECT_TRUE(HasLog("has no state \"swim\"", LogType::Warning));
    EXPECT_TRUE(HasLog("has no state \"jump\" in layer 3", LogType::Warning));
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("idle"));
    EXPECT_TRUE(animator->GetCurrentAnimatorClipInfo(5).empty());
    EXPECT_TRUE(HasLog("has no layer 5", LogType::Error));
}

TEST_F(AnimatorTest, MarkersReachHandlersByNameOncePerCrossing) {
    jump->Setevents({Marker(0.0f, "DoAction"), Marker(0.5f, "DoStringAction", "half"),
                     Marker(1.0f, "OnAnimEvent", "one"), Marker(2.0f, "DoAction")});
    animator->Play("jump", 0, 0.0f);
    // Starting at 0 includes the marker at 0 on the first frame. The second frame ends exactly on
    // 0.5 and fires that marker, and the third must not repeat it.
    Step(0.25f);
    EXPECT_EQ(receiver->calls, (std::vector<std::string>{"DoAction"})) << "the marker at the start";
    Step(0.25f);
    Step(0.25f);
    EXPECT_EQ(receiver->calls, (std::vector<std::string>{"DoAction", "DoStringAction:half"}));
    Step(0.25f);
    // Three thirds after 1.0 land at about 2.0, so the fourth carries the time past the end
    // whichever way rounding fell. The end marker must still fire just once.
    Step(1.0f / 3.0f);
    Step(1.0f / 3.0f);
    Step(1.0f / 3.0f);
    Step(1.0f / 3.0f);
    EXPECT_EQ(receiver->calls,
              (std::vector<std::string>{"DoAction", "DoStringAction:half", "OnAnimEvent:one", "DoAction"}))
        << "the end marker once, then the clip holds";
}

// Both animators share the idle clip, but keep their own time and deliver to their own object.
// Three frames reach 0.75 and cross 0.5 once; four more reach 1.75 and cross it again at 1.5.
TEST_F(AnimatorTest, EveryAnimatorPlayingTheClipFiresItsMarkers) {
    idle->AddEvent(Marker(0.5f, "DoAction"));
    auto other = Engine::GameObject::Create("twin");
    auto otherReceiver = other->AddComponent<ClipReceiver>().Lock();
    other->AddComponent<Animator>().Lock()->SetruntimeAnimatorController(Controller({idle}));
    StepFrames(3, 0.25f);
    EXPECT_EQ(receiver->calls.size(), 1u);
    EXPECT_EQ(otherReceiver->calls.size(), 1u);
    StepFrames(4, 0.25f);
    EXPECT_EQ(receiver->calls.size(), 2u) << "a looping clip fires again on its next pass";
}

TEST_F(AnimatorTest, AMarkerWithoutHandlerWarnsAndAFailingHandlerEndsOnlyItsOwnDelivery) {
    idle->Setevents({Marker(0.1f, "Nobody"), Marker(0.2f, "Boom"), Marker(0.3f, "DoAction")});
    // The first frame covers the markers at 0.1 and 0.2, one with no handler and one that throws.
    // The exception is logged rather than leaving Step, and the second frame still delivers the
    // marker at 0.3.
    Step(0.25f);
    Step(0.25f);
    EXPECT_TRUE(HasLog("The clip event \"Nobody\" found no handler on \"hero\"", LogType::Warning));
    EXPECT_TRUE(HasLog("handler failed", LogType::Exception));
    EXPECT_EQ(receiver->calls, (std::vector<std::string>{"DoAction"}));
}

// Sends a marker directly, without an animator or a frame. The result tells whether a handler was
// found, and an empty function name matches none.
TEST_F(AnimatorTest, HandlersAreCalledOnEveryComponentOfTheObject) {
    auto second = object->AddComponent<ClipReceiver>().Lock();
    Engine::AnimationEvent marker;
    marker.functionName = "DoStringAction";
    marker.stringParameter = "both";
    EXPECT_TRUE(Engine::ClipEvents::Send(*object.Lock(), marker));
    EXPECT_EQ(receiver->calls, (std::vector<std::string>{"DoStringAction:both"}));
    EXPECT_EQ(second->calls, (std::vector<std::string>{"DoStringAction:both"}));
    marker.functionName = "";
    EXPECT_FALSE(Engine::ClipEvents::Send(*object.Lock(), marker));
}

} // namespace
} // namespace AnimationTests
