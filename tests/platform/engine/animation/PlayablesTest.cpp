// Playable graphs: wiring, weights and speeds, script-node preparation, outputs driving animators,
// and clip markers fired from a graph.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnimationTestSupport.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/animation/Animator.h"
#include "platform/engine/animation/Playables.h"
#include "support/EngineHarness.h"

namespace AnimationTests {
namespace {

using namespace Engine::Playables;
using Engine::Animator;

// Records each preparation with the inputs it found.
class Recorder : public PlayableBehaviour {
public:
    // Holds one entry for each PrepareFrame call, so its size also tells how many times the node
    // was prepared.
    std::vector<std::string> seen;
    std::function<void(Playable)> onPrepare;
    void PrepareFrame(Playable playable, FrameData info) override {
        // std::to_string writes six decimals, so a step of 0.25 reads "dt=0.250000"; the script
        // test compares that exact text.
        seen.push_back("prepare " + std::to_string(playable.GetInputCount()) +
                       " dt=" + std::to_string(info.deltaTime));
        // The hook is optional; calling an empty std::function would throw std::bad_function_call.
        if (onPrepare) {
            onPrepare(playable);
        }
    }
};

// Gives each test a graph that is not yet playing, whose output reads from a two-input mixer. The
// clip nodes exist but are left unconnected and without weights, so every test does its own
// wiring.
class PlayablesTest : public Orbina::Testing::EngineTest {
protected:
    void SetUp() override {
        object = Engine::GameObject::Create("hero");
        receiver = object->AddComponent<ClipReceiver>().Lock();
        animator = object->AddComponent<Animator>().Lock();
        a = Clip("a", 1.0f);
        b = Clip("b", 2.0f, true);
        graph = PlayableGraph::Create("g");
        // With GameTime a playing graph moves with the harness's Step; in Manual mode only
        // Evaluate moves it.
        graph.SetTimeUpdateMode(DirectorUpdateMode::GameTime);
        mixer = AnimationMixerPlayable::Create(graph, 2);
        nodeA = AnimationClipPlayable::Create(graph, a);
        nodeB = AnimationClipPlayable::Create(graph, b);
        output = AnimationPlayableOutput::Create(graph, "Animation", Engine::Ref<Animator>(animator));
        // A test that puts another node at the root has to call SetSourcePlayable again, as the
        // output would otherwise go on reading this mixer.
        output.SetSourcePlayable(mixer);
    }

    Engine::Ref<Engine::GameObject> object;
    std::shared_ptr<ClipReceiver> receiver;
    std::shared_ptr<Animator> animator;
    std::shared_ptr<Engine::AnimationClip> a, b;
    PlayableGraph graph;
    AnimationMixerPlayable mixer;
    AnimationClipPlayable nodeA, nodeB;
    AnimationPlayableOutput output;
};

// Times add up over the whole test, so adding or removing a Step shifts the later numbers. nodeB
// runs at speed 2 and gains 0.2 in each playing step of 0.1.
TEST_F(PlayablesTest, ConnectedClipNodesAdvanceByFrameTimeTimesSpeedAndTheOutputRecordsTheHeaviest) {
    ASSERT_TRUE(graph.Connect(nodeA, 0, mixer, 0));
    ASSERT_TRUE(graph.Connect(nodeB, 0, mixer, 1));
    mixer.SetInputWeight(0, 0.25f);
    mixer.SetInputWeight(1, 0.75f);
    nodeB.SetSpeed(2.0);
    Step(0.1f);
    EXPECT_DOUBLE_EQ(nodeA.GetTime(), 0.0) << "a graph that does not play stands still";
    graph.Play();
    Step(0.1f);
    EXPECT_NEAR(nodeA.GetTime(), 0.1, 1e-6);
    EXPECT_NEAR(nodeB.GetTime(), 0.2, 1e-6);
    EXPECT_EQ(output.ActiveClip(), b);
    EXPECT_FLOAT_EQ(output.ActiveWeight(), 0.75f);
    EXPECT_NEAR(output.ActiveTime(), 0.2, 1e-6);
    ASSERT_EQ(output.Samples().size(), 2u);
    // a sits on input 0 yet comes second, so samples are not listed in input order.
    EXPECT_EQ(output.Samples()[1].clip, a);

    // Weight 0 takes b out of the samples but does not halt its node: nodeB goes on from 0.2 to
    // 0.4 here and to 0.6 in the step after the disconnect.
    mixer.SetInputWeight(1, 0.0f);
    Step(0.1f);
    EXPECT_EQ(output.ActiveClip(), a) << "a weight of 0 shows nothing";
    EXPECT_EQ(output.Samples().size(), 1u);
    graph.Disconnect(mixer, 0);
    Step(0.1f);
    EXPECT_NEAR(nodeA.GetTime(), 0.2, 1e-6) << "a disconnected node stands still";
    // Only nodeB is still connected, at weight 0, so no clip is active.
    EXPECT_EQ(output.ActiveClip(), nullptr);
    EXPECT_TRUE(mixer.GetInput(0).IsNull());
    EXPECT_EQ(mixer.GetInput(1), nodeB);

    graph.Stop();
    Step(0.1f);
    EXPECT_NEAR(nodeB.GetTime(), 0.6, 1e-6);
    graph.SetTimeUpdateMode(DirectorUpdateMode::Manual);
    graph.Play();
    Step(0.1f);
    EXPECT_NEAR(nodeB.GetTime(), 0.6, 1e-6) << "manual graphs wait for Evaluate";
    // Evaluate applies the node's speed as well: 0.6 + 0.5 * 2 = 1.6.
    graph.Evaluate(0.5f);
    EXPECT_NEAR(nodeB.GetTime(), 1.6, 1e-6);
}

// The weights 1 and 3 add up to 4, so b shows with 3 / 4 = 0.75. Evaluate(0) refreshes the output
// without moving time, and works although Play was never called.
TEST_F(PlayablesTest, NormalisedMixersDivideByTheSumOfTheirWeights) {
    auto normalised = AnimationMixerPlayable::Create(graph, 2, true);
    output.SetSourcePlayable(normalised);
    graph.Connect(nodeA, 0, normalised, 0);
    graph.Connect(nodeB, 0, normalised, 1);
    normalised.SetInputWeight(0, 1.0f);
    normalised.SetInputWeight(1, 3.0f);
    graph.Evaluate(0.0f);
    EXPECT_FLOAT_EQ(output.ActiveWeight(), 0.75f);
}

TEST_F(PlayablesTest, BadConnectionsAreRefusedAndInvalidHandlesThrow) {
    auto other = PlayableGraph::Create("other");
    auto foreign = AnimationClipPlayable::Create(other, a);
    // The first three refusals are tried while nodeA and the mixer's input 0 are still free, so
    // each has a single cause: a node of another graph, an input past the last index 1, and an
    // output the clip node does not have.
    EXPECT_FALSE(graph.Connect(foreign, 0, mixer, 0));
    EXPECT_FALSE(graph.Connect(nodeA, 0, mixer, 2));
    EXPECT_FALSE(graph.Connect(nodeA, 1, mixer, 0));
    EXPECT_TRUE(graph.Connect(nodeA, 0, mixer, 0));
    EXPECT_FALSE(graph.Connect(nodeB, 0, mixer, 0)) << "the input is taken";
    EXPECT_FALSE(graph.Connect(nodeA, 0, mixer, 1)) << "the output is taken";
    EXPECT_TRUE(HasLog("Cannot connect the playables", Engine::LogType::Error));
    EXPECT_THROW(mixer.SetInputWeight(2, 1.0f), Runtime::ArgumentOutOfRangeException);
    // The typed constructor checks the kind of node behind the generic handle; a handle to a clip
    // node converts back, as the next line shows.
    EXPECT_THROW(AnimationClipPlayable(static_cast<Playable>(mixer)), Runtime::InvalidCastException);
    EXPECT_EQ(AnimationClipPlayable(mixer.GetInput(0)), nodeA);

    // Shrinking first and growing afterwards shows that added inputs start with weight 0.
    mixer.SetInputCount(1);
    EXPECT_EQ(mixer.GetInputCount(), 1);
    mixer.SetInputCount(3);
    EXPECT_FLOAT_EQ(mixer.GetInputWeight(2), 0.0f);

    nodeB.Destroy();
    EXPECT_FALSE(nodeB.IsValid());
    EXPECT_THROW(nodeB.GetTime(), Runtime::InvalidOperationException);
    // Of the three nodes made in SetUp the mixer and nodeA are left; foreign belongs to the other
    // graph and is not counted.
    EXPECT_EQ(graph.GetPlayableCount(), 2);
    EXPECT_EQ(PlayableGraph::GraphCount(), 2);
    other.Destroy();
    // Destroying a graph twice is allowed, while Play on the destroyed handle throws. Its nodes go
    // with it, so foreign turns invalid too.
    other.Destroy();
    EXPECT_FALSE(other.IsValid());
    EXPECT_FALSE(foreign.IsValid());
    EXPECT_THROW(other.Play(), Runtime::InvalidOperationException);
    EXPECT_EQ(PlayableGraph::GraphCount(), 1);
    EXPECT_EQ(graph.GetEditorName(), "g");
}

// The chain is output, script, mixer, clip node. The hook rewires the mixer while the script node
// is being prepared, which works only if the inputs are read afterwards.
TEST_F(PlayablesTest, ScriptNodesArePreparedBeforeTheirInputsAreRead) {
    auto script = ScriptPlayable<Recorder>::Create(graph, 1);
    auto recorder = script.GetBehaviour();
    ASSERT_TRUE(recorder);
    output.SetSourcePlayable(script);
    graph.Connect(mixer, 0, script, 0);
    script.SetInputWeight(0, 1.0f);
    graph.Connect(nodeA, 0, mixer, 0);
    // The first preparation switches the mixer from a to b: what the output shows is b at once.
    recorder->onPrepare = [&](Playable) {
        // True in the first frame only. Without this check nodeB would be set back to 0 in every
        // frame and the second step could not reach 0.25.
        if (mixer.GetInput(0) == nodeA) {
            // The old node has to leave first, since Connect refuses an input that is taken.
            graph.Disconnect(mixer, 0);
            graph.Connect(nodeB, 0, mixer, 0);
            mixer.SetInputWeight(0, 1.0f);
            nodeB.SetTime(0.0);
        }
    };
    graph.Play();
    Step(0.25f);
    EXPECT_EQ(recorder->seen, (std::vector<std::string>{"prepare 1 dt=0.250000"}));
    EXPECT_EQ(output.ActiveClip(), b);
    // The time set during preparation is what this frame shows: 0, not the 0.25 of the step.
    EXPECT_DOUBLE_EQ(output.ActiveTime(), 0.0);
    Step(0.25f);
    EXPECT_NEAR(output.ActiveTime(), 0.25, 1e-6);
    EXPECT_EQ(recorder->seen.size(), 2u);
    EXPECT_THROW(ScriptPlayable<Recorder>(static_cast<Playable>(mixer)), Runtime::InvalidCastException);
}

// The steps take nodeA to 0.25, 0.5 and 0.75, so the marker at 0 fires at the start and the one at
// 0.5 fires once, although a step ends exactly on it.
TEST_F(PlayablesTest, AGraphFiresMarkersOfWeightedClipsOnTheAnimatedObjectAndStopsItsOwnStates) {
    auto own = Clip("own", 1.0f, true);
    own->AddEvent(Marker(0.1f, "DoStringAction", "own"));
    animator->SetruntimeAnimatorController(Controller({own}));
    a->Setevents({Marker(0.0f, "DoStringAction", "a0"), Marker(0.5f, "OnAnimEvent", "a.5")});
    b->AddEvent(Marker(0.1f, "DoAction"));
    graph.Connect(nodeA, 0, mixer, 0);
    graph.Connect(nodeB, 0, mixer, 1);
    mixer.SetInputWeight(0, 1.0f);
    // The output bound in SetUp is enough to take over the animator; the graph does not have to
    // play yet.
    EXPECT_TRUE(animator->IsDrivenByGraph());
    graph.Play();
    StepFrames(3, 0.25f);
    EXPECT_EQ(receiver->calls, (std::vector<std::string>{"DoStringAction:a0", "OnAnimEvent:a.5"}))
        << "b has weight 0; the animator's own clip does not play";
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);

    nodeA.SetTime(0.0);
    Step(0.25f);
    EXPECT_EQ(receiver->calls.back(), "DoStringAction:a0") << "setting the time starts the node there again";

    // Without the graph the animator returns to its controller. Its state stood at 0, so one step
    // of 0.25 passes the marker at 0.1.
    graph.Destroy();
    EXPECT_FALSE(animator->IsDrivenByGraph());
    receiver->calls.clear();
    Step(0.25f);
    EXPECT_EQ(receiver->calls, (std::vector<std::string>{"DoStringAction:own"}));
}

} // namespace
} // namespace AnimationTests
