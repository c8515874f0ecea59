#pragma once
// Playable graphs: nodes (mixers, clip nodes and script nodes) wired output to input, and
// animation outputs that take a node as their source and drive an animator.
//
// Handles (PlayableGraph, Playable and its kinds, AnimationPlayableOutput) are small values that
// name a graph's parts; a handle of a destroyed graph or node is invalid, and using it is an
// InvalidOperationException (an input port out of range an ArgumentOutOfRangeException).
//
// Each frame, in the animation phase, every valid graph that plays and whose time update mode is
// not Manual is evaluated with the frame time (scaled for GameTime, unscaled otherwise):
//   1. every node reached from an output advances its time by the frame time times its speed,
//      and the markers that a clip node's time passes while its weight (the product of the input
//      weights on the path from the output) is above 0 go to the output's animator's object
//      (ClipEvents.h), when that animator is active and enabled;
//   2. the behaviour of every script node reached from an output gets PrepareFrame, parents
//      before their inputs (inputs are read after the parent's preparation);
//   3. each output records what it shows: the clip nodes it reaches with a weight above 0, with
//      their time and weight, heaviest first (there is no pose evaluation).
// Setting a node's time (and making one) starts it there: the markers at that very time fire on
// its next advance. An animator that a valid graph's output drives stops playing its own states.
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/engine/animation/AnimationClip.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/TypeRegistry.h"

namespace Engine {
class Animator;
}

namespace Engine::Playables {

enum class DirectorUpdateMode { DSPClock = 0, GameTime = 1, UnscaledGameTime = 2, Manual = 3 };

namespace Detail {
struct GraphData;
struct Node;
struct Output;
} // namespace Detail

class PlayableGraph;

// What a behaviour's PrepareFrame is told: the frame time and the node's weight.
struct FrameData {
    float deltaTime = 0.0f;
    float weight = 1.0f;
};

class Playable {
public:
    // The null playable: invalid.
    Playable() = default;
    static Playable Null() { return Playable(); }

    bool IsValid() const;
    bool IsNull() const { return !IsValid(); }
    PlayableGraph GetGraph() const;

    int GetInputCount() const;
    // Inputs beyond a smaller count are disconnected and dropped; new ones start unconnected at
    // weight 0.
    void SetInputCount(int count);
    // The node connected to the input, or the null playable.
    Playable GetInput(int inputPort) const;
    float GetInputWeight(int inputPort) const;
    void SetInputWeight(int inputPort, float weight);
    // The node this one's output is connected to, or the null playable.
    Playable GetOutput() const;

    double GetTime() const;
    void SetTime(double seconds);
    double GetSpeed() const;
    void SetSpeed(double speed);

    // Disconnects the node from everything and makes its handles invalid.
    void Destroy();

    bool operator==(const Playable& other) const;

protected:
    Playable(std::weak_ptr<Detail::GraphData> graph, int id) : graph_(std::move(graph)), id_(id) {}
    // The node, or InvalidOperationException for an invalid handle.
    Detail::Node& NodeData() const;
    std::shared_ptr<Detail::GraphData> Graph() const;

    std::weak_ptr<Detail::GraphData> graph_;
    int id_ = -1;

    friend class PlayableGraph;
    friend class AnimationMixerPlayable;
    friend class AnimationClipPlayable;
    friend class AnimationPlayableOutput;
    friend class ScriptNodes;
};

// A node that weighs its inputs. With normalised weights the weights of its inputs are divided by
// their sum when they are passed down (when the sum is above 0).
class AnimationMixerPlayable : public Playable {
public:
    AnimationMixerPlayable() = default;
    // InvalidCastException unless `playable` is a mixer (or null).
    explicit AnimationMixerPlayable(const Playable& playable);
    static AnimationMixerPlayable Create(const PlayableGraph& graph, int inputCount = 0,
                                         bool normalizeWeights = false);
};

// A node that plays one clip.
class AnimationClipPlayable : public Playable {
public:
    AnimationClipPlayable() = default;
    // InvalidCastException unless `playable` is a clip node (or null).
    explicit AnimationClipPlayable(const Playable& playable);
    static AnimationClipPlayable Create(const PlayableGraph& graph, std::shared_ptr<AnimationClip> clip);
    std::shared_ptr<AnimationClip> GetAnimationClip() const;
};

// The behaviour of a script node.
class PlayableBehaviour {
public:
    virtual ~PlayableBehaviour() = default;
    virtual void PrepareFrame(Playable playable, FrameData info) {
        (void)playable;
        (void)info;
    }
};

class ScriptNodes {
public:
    ScriptNodes() = delete;
    static Playable Create(const PlayableGraph& graph, std::shared_ptr<PlayableBehaviour> behaviour,
                           int inputCount);
    // The behaviour of a script node; null for another kind or a null playable.
    static std::shared_ptr<PlayableBehaviour> BehaviourOf(const Playable& playable);
    // Engine-internal: the handle of a node.
    static Playable HandleOf(const std::shared_ptr<Detail::GraphData>& graph, int id);
};

// A script node whose behaviour is a T.
template <class T>
class ScriptPlayable : public Playable {
    static_assert(std::is_base_of_v<PlayableBehaviour, T>);

public:
    ScriptPlayable() = default;
    // InvalidCastException unless `playable` is a script node with a T (or null).
    explicit ScriptPlayable(const Playable& playable) : Playable(playable) {
        if (playable.IsValid() && !std::dynamic_pointer_cast<T>(ScriptNodes::BehaviourOf(playable))) {
            throw Runtime::InvalidCastException(
                "The playable is not a script node of the requested behaviour.");
        }
    }
    // A new T made with its default constructor.
    static ScriptPlayable Create(const PlayableGraph& graph, int inputCount = 0) {
        return ScriptPlayable(ScriptNodes::Create(graph, std::make_shared<T>(), inputCount));
    }
    std::shared_ptr<T> GetBehaviour() const {
        return std::dynamic_pointer_cast<T>(ScriptNodes::BehaviourOf(*this));
    }
};

// One clip an output shows: the clip, its node's time and its weight.
struct AnimationOutputSample {
    std::shared_ptr<AnimationClip> clip;
    double time = 0.0;
    float weight = 0.0f;
};

class AnimationPlayableOutput {
public:
    AnimationPlayableOutput() = default;
    static AnimationPlayableOutput Create(const PlayableGraph& graph, std::string name,
                                          const Ref<Animator>& target);

    bool IsOutputValid() const;
    std::string GetEditorName() const;
    Playable GetSourcePlayable() const;
    void SetSourcePlayable(const Playable& source, int port = 0);
    Ref<Animator> GetTarget() const;
    void SetTarget(const Ref<Animator>& target);

    // What the output showed at its graph's latest evaluation, heaviest first.
    std::vector<AnimationOutputSample> Samples() const;
    // The heaviest sample's clip, time and weight (null, 0, 0 when it shows nothing).
    std::shared_ptr<AnimationClip> ActiveClip() const;
    double ActiveTime() const;
    float ActiveWeight() const;

private:
    AnimationPlayableOutput(std::weak_ptr<Detail::GraphData> graph, int id)
        : graph_(std::move(graph)), id_(id) {}
    // The output, or InvalidOperationException for an invalid handle.
    Detail::Output& Data() const;

    std::weak_ptr<Detail::GraphData> graph_;
    int id_ = -1;

    friend class PlayableGraph;
};

class PlayableGraph {
public:
    // An invalid graph.
    PlayableGraph() = default;
    static PlayableGraph Create(std::string name = "");

    bool IsValid() const;
    // Makes the graph and all its handles invalid; nothing for an invalid graph.
    void Destroy();
    void Play();
    void Stop();
    bool IsPlaying() const;
    DirectorUpdateMode GetTimeUpdateMode() const;
    void SetTimeUpdateMode(DirectorUpdateMode mode);
    std::string GetEditorName() const;
    int GetPlayableCount() const;
    int GetOutputCount() const;
    // ArgumentOutOfRangeException outside 0..GetOutputCount()-1.
    AnimationPlayableOutput GetOutput(int index) const;

    // Connects the source's output to the destination's input. False (with an error logged) when
    // either is invalid or of another graph, the port is out of range or either side is already
    // connected.
    bool Connect(const Playable& source, int sourceOutputPort, const Playable& destination,
                 int destinationInputPort);
    // Leaves the input unconnected (its weight stays).
    void Disconnect(const Playable& input, int inputPort);

    // One evaluation now with this frame time, playing or not, whatever the update mode.
    void Evaluate(float deltaTime = 0.0f);

    bool operator==(const PlayableGraph& other) const { return data_.lock() == other.data_.lock(); }

    // Engine-internal: the frame's evaluation of every playing graph.
    static void EvaluateAll(float deltaTime, float unscaledDeltaTime);
    // Whether an output of a valid graph drives the animator.
    static bool Drives(const Animator& animator);
    // The number of valid graphs.
    static int GraphCount();
    // Destroys every graph.
    static void DestroyAll();

private:
    explicit PlayableGraph(std::weak_ptr<Detail::GraphData> data) : data_(std::move(data)) {}
    std::shared_ptr<Detail::GraphData> Data() const;

    std::weak_ptr<Detail::GraphData> data_;

    friend class Playable;
    friend class AnimationMixerPlayable;
    friend class AnimationClipPlayable;
    friend class AnimationPlayableOutput;
    friend class ScriptNodes;
};

ORBINA_TYPE(DirectorUpdateMode, "Vireo.Playables.DirectorUpdateMode", "Vireo.DirectorModule") {
    t.Value("DSPClock", DirectorUpdateMode::DSPClock);
    t.Value("GameTime", DirectorUpdateMode::GameTime);
    t.Value("UnscaledGameTime", DirectorUpdateMode::UnscaledGameTime);
    t.Value("Manual", DirectorUpdateMode::Manual);
}

ORBINA_TYPE(Playable, "Vireo.Playables.Playable", "Vireo.DirectorModule") {
    t.ValueType();
    ORBINA_METHOD(IsValid);
    ORBINA_METHOD(IsNull);
    ORBINA_METHOD(GetGraph);
    ORBINA_METHOD(GetInputCount);
    ORBINA_METHOD(SetInputCount);
    ORBINA_METHOD(GetInput);
    ORBINA_METHOD(GetInputWeight);
    ORBINA_METHOD(SetInputWeight);
    ORBINA_METHOD(GetOutput);
    ORBINA_METHOD(GetTime);
    ORBINA_METHOD(SetTime);
    ORBINA_METHOD(GetSpeed);
    ORBINA_METHOD(SetSpeed);
    ORBINA_METHOD(Destroy);
}

ORBINA_TYPE(AnimationMixerPlayable, "Vireo.Animations.AnimationMixerPlayable", "Vireo.AnimationModule") {
    t.ValueType();
    t.Base<Playable>();
}

ORBINA_TYPE(AnimationClipPlayable, "Vireo.Animations.AnimationClipPlayable", "Vireo.AnimationModule") {
    t.ValueType();
    t.Base<Playable>();
    ORBINA_METHOD(GetAnimationClip);
}

ORBINA_TYPE(AnimationPlayableOutput, "Vireo.Animations.AnimationPlayableOutput", "Vireo.AnimationModule") {
    t.ValueType();
    ORBINA_METHOD(IsOutputValid);
    ORBINA_METHOD(GetEditorName);
    ORBINA_METHOD(GetSourcePlayable);
    ORBINA_METHOD(ActiveClip);
    ORBINA_METHOD(ActiveTime);
    ORBINA_METHOD(ActiveWeight);
}

ORBINA_TYPE(PlayableGraph, "Vireo.Playables.PlayableGraph", "Vireo.DirectorModule") {
    t.ValueType();
    ORBINA_METHOD(IsValid);
    ORBINA_METHOD(Destroy);
    ORBINA_METHOD(Play);
    ORBINA_METHOD(Stop);
    ORBINA_METHOD(IsPlaying);
    ORBINA_METHOD(GetTimeUpdateMode);
    ORBINA_METHOD(SetTimeUpdateMode);
    ORBINA_METHOD(GetEditorName);
    ORBINA_METHOD(GetPlayableCount);
    ORBINA_METHOD(GetOutputCount);
    ORBINA_METHOD(GetOutput);
    t.Method<&PlayableGraph::Evaluate>("Evaluate").Defaults({Runtime::Box(0.0f)});
}

} // namespace Engine::Playables
