// Animator helpers: clip lookup, jumps to a state's progress, start, end and timed events feeding
// AnimationEventListener, the scene unload, and the graphs of the main controller.

#include <gtest/gtest.h>

#include "AnimationModuleSupport.h"
#include "modules/animation/AnimatorExtension.h"
#include "platform/engine/SceneManager.h"

namespace AnimationModuleTests {
namespace {

using namespace Orbina::Modules::Animators;
using AnimationTests::Marker;
using Engine::LogType;

// Walk starts with a marker of its own, "Authored" at 0.5, so the tests can tell markers the
// helpers add from those the clip came with.
class AnimatorExtensionTest : public Orbina::Testing::EngineTest {
protected:
    void SetUp() override {
        walk = AnimationTests::Clip("walk", 2.0f);
        jump = AnimationTests::Clip("jump", 1.0f);
        walk->AddEvent(Marker(0.5f, "Authored"));
        hero = Engine::GameObject::Create("Hero").Lock();
        animator = hero->AddComponent<Engine::Animator>().Lock();
        animator->SetruntimeAnimatorController(AnimationTests::Controller({walk, jump}));
        // The list is static and outlives a test, so entries left by an earlier one would upset
        // the size checks.
        AnimationEventListener::clips.clear();
    }
    // Counts by function name whatever the time, which keeps "Authored" apart from the added
    // "DoAction" markers.
    int MarkersNamed(const std::shared_ptr<Engine::AnimationClip>& clip, const std::string& function) const {
        int n = 0;
        for (const auto& m : clip->Markers()) {
            n += m.functionName == function ? 1 : 0;
        }
        return n;
    }

    std::shared_ptr<Engine::AnimationClip> walk, jump;
    std::shared_ptr<Engine::GameObject> hero;
    std::shared_ptr<Engine::Animator> animator;
};

TEST_F(AnimatorExtensionTest, ClipsAreFoundByNameAmongTheControllersOrTheLayersClips) {
    EXPECT_EQ(AnimatorExtension::GetClips(animator).size(), 2u);
    EXPECT_EQ(AnimatorExtension::GetClip(animator, "jump"), jump);
    EXPECT_EQ(AnimatorExtension::GetClip(animator, "swim"), nullptr);
    EXPECT_TRUE(HasLog("找不到该动画：swim", LogType::Error));
    EXPECT_EQ(AnimatorExtension::GetClip(animator, "walk", 0), walk) << "walk plays on layer 0";
    // With a layer given, the search covers what that layer is playing, so jump is not found
    // although the controller holds it.
    EXPECT_EQ(AnimatorExtension::GetClip(animator, "jump", 0), nullptr);
    EXPECT_FLOAT_EQ(AnimatorExtension::GetAnimationLenghtByName(animator, "walk"), 2.0f);
    EXPECT_FLOAT_EQ(AnimatorExtension::GetAnimationLenghtByName(animator, "swim"), 0.0f);
    EXPECT_TRUE(AnimatorExtension::IsPlayAnimation(animator, "walk"));
    EXPECT_FALSE(AnimatorExtension::IsPlayAnimation(animator, "jump"));
    EXPECT_EQ(AnimatorExtension::GetAnimatorClipInfos(animator, 0).size(), 1u);

    // GetClips fails in three separate states: an animator without a controller, a null animator,
    // and a main controller whose graph has not been built.
    animator->SetruntimeAnimatorController(nullptr);
    EXPECT_THROW(AnimatorExtension::GetClips(animator), Runtime::NullReferenceException);
    EXPECT_THROW(AnimatorExtension::GetClips(nullptr), Runtime::NullReferenceException);
    AnimatorExtension::AddAnimationPlayableController(animator);
    EXPECT_THROW(AnimatorExtension::GetClips(animator), Runtime::NullReferenceException) << "no graph yet";
}

// A progress of 1 or more becomes 0.999, so 1.5 gives 0.999 while 0.25 is kept. GotoAndStop also
// sets the speed to 0, and GotoAndPlay sets the speed it is given.
TEST_F(AnimatorExtensionTest, JumpsClampAProgressOfOneOrMoreJustBeforeTheEnd) {
    struct Case {
        bool stop;
        float progress;
        float normalized;
        float speed;
    };
    for (const Case& c : {Case{true, 1.0f, 0.999f, 0.0f}, Case{true, 0.25f, 0.25f, 0.0f},
                          Case{false, 1.5f, 0.999f, 2.0f}, Case{false, 0.5f, 0.5f, 2.0f}}) {
        if (c.stop) {
            AnimatorExtension::GotoAndStop(animator, "jump", c.progress);
        } else {
            AnimatorExtension::GotoAndPlay(animator, "walk", c.progress, 0, 2.0f);
        }
        const auto state = animator->GetCurrentAnimatorStateInfo(0);
        EXPECT_TRUE(state.IsName(c.stop ? "jump" : "walk"));
        EXPECT_FLOAT_EQ(state.normalizedTime, c.normalized) << c.progress;
        EXPECT_FLOAT_EQ(animator->speed(), c.speed);
    }
    AnimatorExtension::GotoAndStop(animator, "jump", 1.0f);
    // At speed 0 the frames must not move the state on from 0.999.
    StepFrames(3);
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.999f) << "stopped";
}

TEST_F(AnimatorExtensionTest, AnEndEventRunsItsActionAtTheClipsEndWithOneMarkerPerTime) {
    int runs = 0;
    auto listener = AnimatorExtension::AddAnimationEndEvent(animator, "walk", [&] { ++runs; });
    ASSERT_TRUE(listener);
    EXPECT_EQ(listener->Times, -1);
    EXPECT_EQ(MarkersNamed(walk, "DoAction"), 1);
    EXPECT_FLOAT_EQ(walk->Markers().back().time, 2.0f);
    // The second call reuses the listener and the marker but replaces the handler, since
    // overwriting is the default. That is why runs reaches 1 and not 2 when the clip ends.
    EXPECT_EQ(AnimatorExtension::AddAnimationEndEvent(animator, "walk", [&] { ++runs; }), listener);
    EXPECT_EQ(MarkersNamed(walk, "DoAction"), 1) << "no second marker at the same time";
    EXPECT_EQ(AnimationEventListener::clips.size(), 2u) << "listed once per call";
    // Eight steps of 0.25 bring the 2 second clip exactly to its end, where the marker sits.
    StepFrames(8, 0.25f);
    EXPECT_EQ(runs, 1);
    StepFrames(4, 0.25f);
    EXPECT_EQ(runs, 1) << "the clip holds at its end";
}

// Handlers belong to the listener and not to a clip or time, so registering for jump also changes
// what walk's markers run.
TEST_F(AnimatorExtensionTest, OverwritingReplacesTheHandlersOfEveryClipAndAppendingKeepsThem) {
    std::vector<std::string> ran;
    AnimatorExtension::AddAnimationStartEvent(animator, "walk", [&] { ran.push_back("first"); });
    AnimatorExtension::AddAnimationEvent(animator, "jump", 0.5f, [&] { ran.push_back("second"); });
    Step(0.25f);
    EXPECT_EQ(ran, (std::vector<std::string>{"second"})) << "walk's start marker runs the newest chain";
    // The false appends, so the chain is now second, third. The marker at 0.75 runs both, which
    // gives the list second, second, third.
    AnimatorExtension::AddAnimationEvent(
        animator, "walk", 0.75f, [&] { ran.push_back("third"); }, -1, false);
    StepFrames(2, 0.25f);
    EXPECT_EQ(ran, (std::vector<std::string>{"second", "second", "third"}));
}

// Follows a listener through its run limit: it is destroyed once the limit is used up, and its
// markers remain on the clip without it.
TEST_F(AnimatorExtensionTest, ALimitedListenerGoesAfterItsLastRunAndANewRegistrationMakesAFreshOne) {
    int runs = 0;
    auto listener = AnimatorExtension::AddAnimationEvent(
        animator, "walk", 0.25f, [&] { ++runs; }, 1);
    EXPECT_EQ(listener->Times, 1);
    Step(0.25f);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(listener->IsDestroyed()) << "destroyed at the end of the frame";
    EXPECT_FALSE(hero->GetComponent<AnimationEventListener>());
    // The first listener is gone from the object, so this call has to make a new one instead of
    // reviving the old.
    auto again = AnimatorExtension::AddAnimationEvent(
        animator, "walk", 0.75f, [&] { runs += 10; }, 2);
    EXPECT_NE(again, listener);
    // Once cuts the limit of 2 down to a single run. The marker at 0.75 then adds 10 to the
    // earlier 1, and the listener is destroyed although one run of the original limit was left.
    again->Once();
    StepFrames(2, 0.25f);
    EXPECT_EQ(runs, 11);
    EXPECT_TRUE(again->IsDestroyed());
    EXPECT_EQ(MarkersNamed(walk, "DoAction"), 2) << "the markers stay on the clip";
}

TEST_F(AnimatorExtensionTest, TextActionsRunOnlyForAClipTheAnimatorHasAndGetTheMarkersText) {
    std::vector<std::string> texts;
    // This handler sits on the listener and faces the texts of all three markers. The clip named
    // in the text has to be one the animator has, not the one playing: jump passes while walk
    // plays, and swim is dropped without a call.
    AnimatorExtension::AddAnimationEvent(
        animator, "walk", 0.25f, [&](std::string text) { texts.push_back(text); },
        R"({"animationName": "jump"})");
    AnimatorExtension::AddAnimationEvent(animator, "walk", "DoStringAction", 0.5f,
                                         R"({"animationName": "swim"})");
    // Text that is not JSON fails when the marker fires, not when it is added. The error ends up
    // in the engine's log and the handler is not called.
    AnimatorExtension::AddAnimationEvent(animator, "walk", "DoStringAction", 0.75f, "not json");
    StepFrames(4, 0.25f);
    EXPECT_EQ(texts, (std::vector<std::string>{R"({"animationName": "jump"})"}));
    EXPECT_TRUE(HasLog("Invalid JSON", LogType::Exception)) << "the reader's error reaches the engine";
}

TEST_F(AnimatorExtensionTest, AnUnknownClipAddsNoMarkerAndListsNothingButTheActionFormStillAnswers) {
    // The listener comes back with its handler and limit set even though the clip lookup failed,
    // so a non-null result does not prove that a marker was added.
    auto listener = AnimatorExtension::AddAnimationStartEvent(
        animator, "swim", [] {}, 3);
    ASSERT_TRUE(listener);
    EXPECT_EQ(listener->Times, 3);
    EXPECT_FALSE(listener->Action.Empty());
    EXPECT_TRUE(HasLog("找不到该动画：swim", LogType::Error));
    EXPECT_TRUE(AnimationEventListener::clips.empty());
    AnimatorExtension::AddAnimationEvent(animator, "swim", "DoAction");
    EXPECT_TRUE(AnimationEventListener::clips.empty());
    // The one marker left is the "Authored" one from SetUp.
    EXPECT_EQ(walk->Markers().size(), 1u);
}

TEST_F(AnimatorExtensionTest, ASceneUnloadTakesOffOnlyTheMarkersAddedHere) {
    AnimatorExtension::AddAnimationEvent(animator, "walk", "DoAction", 1.0f);
    AnimatorExtension::AddAnimationStartEvent(animator, "jump", [] {});
    // Same time and function as the added marker, so the unload cannot take off every match: of
    // the two at 1.0, one must remain.
    walk->AddEvent(Marker(1.0f, "DoAction")); // an authored twin of the added marker
    EXPECT_TRUE(AnimatorExtension::hasEventInClipNameAndTime(walk, 1.0f, "DoAction"));
    EXPECT_FALSE(AnimatorExtension::hasEventInClipNameAndTime(walk, 1.5f, "DoAction"));
    EXPECT_EQ(walk->Markers().size(), 3u);
    Engine::SceneManager::RegisterScene("Next", [](Engine::Scene&) {});
    // Loading the next scene unloads the current one, which is what triggers the clean-up. Walk
    // goes from three markers to two, and the static list is emptied.
    Engine::SceneManager::LoadScene("Next");
    EXPECT_EQ(walk->Markers().size(), 2u) << "the authored markers stay";
    EXPECT_EQ(MarkersNamed(walk, "Authored"), 1);
    EXPECT_EQ(MarkersNamed(walk, "DoAction"), 1);
    EXPECT_TRUE(jump->Markers().empty());
    EXPECT_TRUE(AnimationEventListener::clips.empty());
    // Unlike the unload, this clears the clip completely, authored markers included. A null clip
    // is accepted.
    AnimatorExtension::UnSubscription(walk);
    AnimatorExtension::UnSubscription(nullptr);
    EXPECT_TRUE(walk->Markers().empty());
}

TEST_F(AnimatorExtensionTest, InitGraphBuildsTheMainControllersGraphAndTheGraphOperationsReachEveryGraph) {
    AnimatorExtension::GraphStop(animator); // nothing without a main controller
    EXPECT_EQ(AnimatorExtension::GetAnimationPlayableController(animator), nullptr);
    AnimatorExtension::InitGraph(animator);
    auto main = AnimatorExtension::GetAnimationPlayableController(animator);
    ASSERT_TRUE(main);
    // Asking again returns the existing main controller and does not add a second.
    EXPECT_EQ(AnimatorExtension::AddAnimationPlayableController(animator), main);
    EXPECT_TRUE(main->graph.IsPlaying());
    // Once a main controller exists, GetClips reads its graph and no longer the animator's own
    // controller, which still holds walk and jump.
    EXPECT_TRUE(AnimatorExtension::GetClips(animator).empty()) << "the graph's clips, none loaded";
    // The child and its animator are in place before InitSubPlayableControllers runs, so that
    // there is a sub-controller at index 0 to look at.
    auto variant = Engine::GameObject::Create("LegVariant").Lock();
    variant->Transform()->SetParent(hero->Transform());
    variant->AddComponent<Engine::Animator>();
    main->InitSubPlayableControllers();
    main->CreatePlayableGraph();
    auto sub = main->SubPlayableControllers().at(0);
    // Called with the hero's animator alone, stop and play must both reach the child's graph as
    // well as the main one.
    AnimatorExtension::GraphStop(animator);
    EXPECT_FALSE(main->graph.IsPlaying());
    EXPECT_FALSE(sub->graph.IsPlaying());
    AnimatorExtension::GraphPlay(animator);
    EXPECT_TRUE(main->graph.IsPlaying());
    EXPECT_TRUE(sub->graph.IsPlaying());
}

} // namespace
} // namespace AnimationModuleTests
