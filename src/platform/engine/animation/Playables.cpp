/*
 * Keeps graphs of mixer, clip and script nodes and evaluates them into weighted clip samples for
 * each output. Graphs() owns the graph data, while playables, outputs and graph handles refer to
 * it weakly, with an index for a node or output. Evaluation first advances time and delivers
 * markers, then lets scripts prepare the frame, then records samples, so weights a script sets
 * count in the same frame. Handlers and scripts may change or destroy the graph at those points,
 * which is why nodes are looked up again by id.
 */
#include "platform/engine/animation/Playables.h"

#include <algorithm>
#include <functional>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/animation/AnimationSystem.h"
#include "platform/engine/animation/Animator.h"
#include "platform/engine/animation/ClipEvents.h"

namespace Engine::Playables {

namespace Detail {

// The kind decides a node's part in evaluation: clips give markers and samples, scripts get
// PrepareFrame, and mixers may normalise their input weights.
enum class NodeKind { Mixer, Clip, Script };

// A source of -1 means unconnected. The weight belongs to the port and not to the connection: it
// starts at 0, Connect leaves it alone and disconnecting keeps it.
struct Port {
    int source = -1;
    float weight = 0.0f;
};

// A node's id is its index in GraphData::nodes.
struct Node {
    NodeKind kind = NodeKind::Mixer;
    // Cleared on destruction while the node keeps its slot, so the ids of other nodes stay right
    // and an old handle cannot reach a newer node.
    bool valid = true;
    std::vector<Port> inputs;
    // The link back to the node and port this one feeds, or -1. It mirrors Port::source, so both
    // ends have to change together.
    int outputTarget = -1;
    int outputTargetPort = -1;
    double time = 0.0;
    double speed = 1.0;
    // The next advance also takes in markers exactly at the current time; set for a new node and
    // by SetTime.
    bool fresh = true;
    bool normalizeWeights = false;
    std::shared_ptr<AnimationClip> clip;
    std::shared_ptr<PlayableBehaviour> behaviour;
    // Markers passed in the current evaluation's advance.
    std::vector<AnimationEvent> passed;
};

struct Output {
    std::string name;
    Ref<Animator> target;
    int source = -1;
    // The result of the last evaluation, heaviest first; empty before the first one.
    std::vector<AnimationOutputSample> samples;
};

struct GraphData {
    std::string name;
    DirectorUpdateMode mode = DirectorUpdateMode::GameTime;
    bool playing = false;
    bool valid = true;
    // Stable addresses: behaviours may add nodes while the graph is evaluated.
    std::vector<std::unique_ptr<Node>> nodes;
    // An output's id is its index here, so entries have to keep their positions.
    std::vector<std::unique_ptr<Output>> outputs;

    // Gives null for -1, for an id out of range and for a destroyed node, so link fields can be
    // passed in unchecked.
    Node* Find(int id) {
        return id >= 0 && id < static_cast<int>(nodes.size()) && nodes[static_cast<std::size_t>(id)]->valid
                   ? nodes[static_cast<std::size_t>(id)].get()
                   : nullptr;
    }
};

} // namespace Detail

namespace {

using Detail::GraphData;
using Detail::Node;
using Detail::NodeKind;

// These are the lasting strong references to the graphs. Once a graph is erased here it lives only
// as long as a running call still holds it.
std::vector<std::shared_ptr<GraphData>>& Graphs() {
    static std::vector<std::shared_ptr<GraphData>> graphs;
    return graphs;
}

[[noreturn]] void ThrowInvalid(const char* what) {
    throw Runtime::InvalidOperationException(std::string("The ") + what +
                                             " is not valid (destroyed or never made).");
}

void CheckPort(const Node& node, int port) {
    if (port < 0 || port >= static_cast<int>(node.inputs.size())) {
        throw Runtime::ArgumentOutOfRangeException(
            "inputPort", "The input port " + std::to_string(port) + " is outside the node's " +
                             std::to_string(node.inputs.size()) + " inputs.");
    }
}

// Clears both ends of the connection and keeps the port's weight. The port must be in range
// already; an unconnected port is left as it is.
void DisconnectInput(GraphData& graph, Node& node, int port) {
    auto& input = node.inputs[static_cast<std::size_t>(port)];
    if (Node* source = graph.Find(input.source)) {
        source->outputTarget = -1;
        source->outputTargetPort = -1;
    }
    input.source = -1;
}

int AddNode(GraphData& graph, std::unique_ptr<Node> node) {
    graph.nodes.push_back(std::move(node));
    // Nodes are appended and never erased, so the last index is a lasting id.
    return static_cast<int>(graph.nodes.size()) - 1;
}

// Walks the nodes an output reaches, depth first, with the weight of the path to each; each node
// once per walk. `visit` runs before the node's inputs are read.
void Walk(GraphData& graph, int root, const std::function<void(int, Node&, float)>& visit) {
    std::vector<bool> seen(graph.nodes.size(), false);
    std::function<void(int, float)> step = [&](int id, float weight) {
        Node* node = graph.Find(id);
        if (node == nullptr) {
            return;
        }
        // The visit of an earlier node may have added this one after seen was sized.
        if (static_cast<std::size_t>(id) >= seen.size()) {
            seen.resize(graph.nodes.size(), false);
        }
        // A node reached by two paths keeps the weight of the first. This check also ends the walk
        // if the connections form a cycle.
        if (seen[static_cast<std::size_t>(id)]) {
            return;
        }
        seen[static_cast<std::size_t>(id)] = true;
        visit(id, *node, weight);
        node = graph.Find(id); // the visit may have added nodes
        if (node == nullptr) {
            return;
        }
        // Only connected ports count: weights 1 and 3 on connected ports with 4 on an unconnected
        // one sum to 4.
        float sum = 0.0f;
        for (const auto& in : node->inputs) {
            sum += in.source >= 0 ? in.weight : 0.0f;
        }
        // Normalised weights of 1 and 3 become 0.25 and 0.75; under a path weight of 0.5 the
        // inputs get 0.125 and 0.375. A sum of 0 cannot be divided by, so the weights then pass
        // through as they are.
        const bool normalize = node->kind == NodeKind::Mixer && node->normalizeWeights && sum > 0.0f;
        // A copy, because scripts visited deeper in the walk may connect, disconnect or resize
        // these inputs while the loop runs.
        const auto inputs = node->inputs;
        for (const auto& in : inputs) {
            if (in.source >= 0) {
                step(in.source, weight * (normalize ? in.weight / sum : in.weight));
            }
        }
    };
    step(root, 1.0f);
}

void EvaluateGraph(const std::shared_ptr<GraphData>& graph, float deltaTime) {
    // 1. Advance the nodes the outputs reach, once each, and deliver the markers passed.
    std::vector<bool> advanced(graph->nodes.size(), false);
    struct Delivery {
        Ref<Animator> target;
        int node;
    };
    // Deliveries are gathered first and made after the walks, so no handler can change the graph
    // while it is being advanced.
    std::vector<Delivery> deliveries;
    for (std::size_t o = 0; o < graph->outputs.size(); ++o) {
        const int source = graph->outputs[o]->source;
        const Ref<Animator> target = graph->outputs[o]->target;
        Walk(*graph, source, [&](int id, Node& node, float weight) {
            // A node shared by two outputs advances for the first only. Its passed markers stay on
            // the node, so the second output's animator receives them too.
            if (static_cast<std::size_t>(id) < advanced.size() && !advanced[static_cast<std::size_t>(id)]) {
                advanced[static_cast<std::size_t>(id)] = true;
                const double from = node.time;
                const bool includeFrom = node.fresh;
                node.time = from + static_cast<double>(deltaTime) * node.speed;
                node.fresh = false;
                node.passed.clear();
                // With a negative speed the time runs backwards and no markers are passed.
                if (node.kind == NodeKind::Clip && node.clip && node.time >= from) {
                    node.passed = node.clip->MarkersPassed(from, node.time, includeFrom);
                }
            }
            // A clip at weight 0 still keeps time but delivers nothing.
            if (node.kind == NodeKind::Clip && weight > 0.0f && !node.passed.empty()) {
                deliveries.push_back({target, id});
            }
        });
    }
    for (const auto& d : deliveries) {
        auto animator = d.target.Lock();
        // An earlier handler may have destroyed the node, so it is looked up again by id.
        Node* node = graph->Find(d.node);
        if (!animator || node == nullptr || !animator->IsActiveAndEnabled()) {
            continue;
        }
        // A copy, since a handler that evaluates this graph again would clear the list while it is
        // being delivered.
        const auto markers = node->passed;
        ClipEvents::Deliver(animator->GameObject(), markers);
        // The caller's shared pointer keeps the data readable even after a handler has destroyed
        // the graph.
        if (!graph->valid) {
            return;
        }
    }
    // 2. Prepare the frame: script nodes, parents first.
    for (std::size_t o = 0; o < graph->outputs.size() && graph->valid; ++o) {
        Walk(*graph, graph->outputs[o]->source, [&](int id, Node& node, float weight) {
            if (node.kind != NodeKind::Script || !node.behaviour) {
                return;
            }
            // Holds the behaviour through its own call, in which it may destroy its node and so
            // drop the node's reference.
            auto behaviour = node.behaviour;
            try {
                behaviour->PrepareFrame(ScriptNodes::HandleOf(graph, id), FrameData{deltaTime, weight});
            } catch (const std::exception& error) {
                // The failure stays with this script; the walk goes on to its inputs.
                Debug::LogException(error);
            }
        });
    }
    if (!graph->valid) {
        return;
    }
    // 3. Record what each output shows.
    for (auto& output : graph->outputs) {
        std::vector<AnimationOutputSample> samples;
        Walk(*graph, output->source, [&](int, Node& node, float weight) {
            if (node.kind == NodeKind::Clip && weight > 0.0f) {
                samples.push_back({node.clip, node.time, weight});
            }
        });
        // The heaviest sample goes first because ActiveClip, ActiveTime and ActiveWeight read the
        // front. Equal weights keep the order of the walk.
        std::stable_sort(samples.begin(), samples.end(),
                         [](const AnimationOutputSample& a, const AnimationOutputSample& b) {
                             return a.weight > b.weight;
                         });
        output->samples = std::move(samples);
    }
}

} // namespace

// --- Playable ----------------------------------------------------------------------------------

std::shared_ptr<GraphData> Playable::Graph() const {
    // A destroyed graph can still be locked while a running call holds it, so the flag has to be
    // checked as well.
    auto graph = graph_.lock();
    return graph && graph->valid ? graph : nullptr;
}

// The reference stays good when nodes are added, since each node has its own allocation. It does
// not keep the graph alive.
Node& Playable::NodeData() const {
    auto graph = Graph();
    Node* node = graph ? graph->Find(id_) : nullptr;
    if (node == nullptr) {
        ThrowInvalid("playable");
    }
    return *node;
}

bool Playable::IsValid() const {
    auto graph = Graph();
    return graph && graph->Find(id_) != nullptr;
}

PlayableGraph Playable::GetGraph() const {
    // Called only for its check: it throws when this playable is not valid.
    NodeData();
    return PlayableGraph(graph_);
}

int Playable::GetInputCount() const {
    return static_cast<int>(NodeData().inputs.size());
}

void Playable::SetInputCount(int count) {
    Node& node = NodeData();
    auto graph = Graph();
    count = std::max(count, 0);
    // Ports being dropped are disconnected first, or their sources would keep links to ports that
    // no longer exist. Going from 4 inputs to 2 frees the sources of ports 2 and 3; a negative
    // count acts as 0.
    for (int port = count; port < static_cast<int>(node.inputs.size()); ++port) {
        DisconnectInput(*graph, node, port);
    }
    node.inputs.resize(static_cast<std::size_t>(count));
}

Playable Playable::GetInput(int inputPort) const {
    Node& node = NodeData();
    CheckPort(node, inputPort);
    const int source = node.inputs[static_cast<std::size_t>(inputPort)].source;
    return source >= 0 ? Playable(graph_, source) : Playable();
}

float Playable::GetInputWeight(int inputPort) const {
    Node& node = NodeData();
    CheckPort(node, inputPort);
    return node.inputs[static_cast<std::size_t>(inputPort)].weight;
}

void Playable::SetInputWeight(int inputPort, float weight) {
    Node& node = NodeData();
    CheckPort(node, inputPort);
    node.inputs[static_cast<std::size_t>(inputPort)].weight = weight;
}

Playable Playable::GetOutput() const {
    Node& node = NodeData();
    return node.outputTarget >= 0 ? Playable(graph_, node.outputTarget) : Playable();
}

double Playable::GetTime() const {
    return NodeData().time;
}

void Playable::SetTime(double seconds) {
    Node& node = NodeData();
    node.time = seconds;
    // After a jump to 1.0, a marker at 1.0 fires on the next evaluation, while those jumped over
    // do not.
    node.fresh = true;
}

double Playable::GetSpeed() const {
    return NodeData().speed;
}

void Playable::SetSpeed(double speed) {
    NodeData().speed = speed;
}

// Takes out this node alone: its inputs stay in the graph, unconnected. A second call throws,
// because NodeData no longer finds the node.
void Playable::Destroy() {
    Node& node = NodeData();
    auto graph = Graph();
    for (int port = 0; port < static_cast<int>(node.inputs.size()); ++port) {
        DisconnectInput(*graph, node, port);
    }
    // The stored port is still in range here, because SetInputCount clears this link when it drops
    // a port.
    if (Node* target = graph->Find(node.outputTarget)) {
        target->inputs[static_cast<std::size_t>(node.outputTargetPort)].source = -1;
    }
    // Outputs are not recorded in outputTarget, so they have to be searched for this id.
    for (auto& output : graph->outputs) {
        if (output->source == id_) {
            output->source = -1;
        }
    }
    node.valid = false;
    // Released now, since the emptied node itself stays in the graph's list.
    node.behaviour.reset();
    node.clip.reset();
}

bool Playable::operator==(const Playable& other) const {
    // Any two invalid handles of the same graph are equal, whatever their ids. Two default handles
    // are equal as well, since both lock to null.
    return graph_.lock() == other.graph_.lock() && (id_ == other.id_ || (!IsValid() && !other.IsValid()));
}

// --- node kinds ----------------------------------------------------------------------------------

AnimationMixerPlayable::AnimationMixerPlayable(const Playable& playable) : Playable(playable) {
    // An invalid playable converts without an error and gives an invalid mixer handle; only a
    // valid node of another kind throws.
    if (playable.IsValid() && playable.NodeData().kind != NodeKind::Mixer) {
        throw Runtime::InvalidCastException("The playable is not an animation mixer.");
    }
}

AnimationMixerPlayable AnimationMixerPlayable::Create(const PlayableGraph& graph, int inputCount,
                                                      bool normalizeWeights) {
    auto data = graph.Data();
    auto node = std::make_unique<Node>();
    node->kind = NodeKind::Mixer;
    // The ports start unconnected at weight 0, so a connected input adds nothing until its weight
    // is set.
    node->inputs.resize(static_cast<std::size_t>(std::max(inputCount, 0)));
    node->normalizeWeights = normalizeWeights;
    AnimationMixerPlayable mixer;
    mixer.graph_ = data;
    mixer.id_ = AddNode(*data, std::move(node));
    return mixer;
}

AnimationClipPlayable::AnimationClipPlayable(const Playable& playable) : Playable(playable) {
    if (playable.IsValid() && playable.NodeData().kind != NodeKind::Clip) {
        throw Runtime::InvalidCastException("The playable is not an animation clip node.");
    }
}

AnimationClipPlayable AnimationClipPlayable::Create(const PlayableGraph& graph,
                                                    std::shared_ptr<AnimationClip> clip) {
    auto data = graph.Data();
    auto node = std::make_unique<Node>();
    node->kind = NodeKind::Clip;
    // A null clip is accepted: the node then keeps time but passes no markers.
    node->clip = std::move(clip);
    AnimationClipPlayable playable;
    playable.graph_ = data;
    playable.id_ = AddNode(*data, std::move(node));
    return playable;
}

std::shared_ptr<AnimationClip> AnimationClipPlayable::GetAnimationClip() const {
    return NodeData().clip;
}

Playable ScriptNodes::Create(const PlayableGraph& graph, std::shared_ptr<PlayableBehaviour> behaviour,
                             int inputCount) {
    auto data = graph.Data();
    // The graph is checked before this, so an invalid graph is reported first.
    if (!behaviour) {
        throw Runtime::ArgumentNullException("behaviour");
    }
    auto node = std::make_unique<Node>();
    node->kind = NodeKind::Script;
    node->behaviour = std::move(behaviour);
    node->inputs.resize(static_cast<std::size_t>(std::max(inputCount, 0)));
    const int id = AddNode(*data, std::move(node));
    return Playable(data, id);
}

Playable ScriptNodes::HandleOf(const std::shared_ptr<Detail::GraphData>& graph, int id) {
    return Playable(graph, id);
}

std::shared_ptr<PlayableBehaviour> ScriptNodes::BehaviourOf(const Playable& playable) {
    // Never throws: an invalid playable and a node of another kind both give null.
    if (!playable.IsValid()) {
        return nullptr;
    }
    const Node& node = playable.NodeData();
    return node.kind == NodeKind::Script ? node.behaviour : nullptr;
}

// --- outputs ---------------------------------------------------------------------------------------

Detail::Output& AnimationPlayableOutput::Data() const {
    auto graph = graph_.lock();
    if (!graph || !graph->valid || id_ < 0 || id_ >= static_cast<int>(graph->outputs.size())) {
        ThrowInvalid("playable output");
    }
    return *graph->outputs[static_cast<std::size_t>(id_)];
}

AnimationPlayableOutput AnimationPlayableOutput::Create(const PlayableGraph& graph, std::string name,
                                                        const Ref<Animator>& target) {
    auto data = graph.Data();
    auto output = std::make_unique<Detail::Output>();
    output->name = std::move(name);
    output->target = target;
    // The new output has no source, so it yields no samples until SetSourcePlayable.
    data->outputs.push_back(std::move(output));
    return AnimationPlayableOutput(data, static_cast<int>(data->outputs.size()) - 1);
}

bool AnimationPlayableOutput::IsOutputValid() const {
    auto graph = graph_.lock();
    return graph && graph->valid && id_ >= 0 && id_ < static_cast<int>(graph->outputs.size());
}

std::string AnimationPlayableOutput::GetEditorName() const {
    return Data().name;
}

Playable AnimationPlayableOutput::GetSourcePlayable() const {
    const int source = Data().source;
    return source >= 0 ? Playable(graph_, source) : Playable();
}

void AnimationPlayableOutput::SetSourcePlayable(const Playable& source, int port) {
    Detail::Output& output = Data();
    (void)port;
    // An invalid playable, such as a default one, is the way to clear the source.
    if (!source.IsValid()) {
        output.source = -1;
        return;
    }
    if (source.graph_.lock() != graph_.lock()) {
        throw Runtime::ArgumentException("The source playable belongs to another graph.");
    }
    // The node itself is not marked as connected, so several outputs may share one source and it
    // may also feed another node.
    output.source = source.id_;
}

Ref<Animator> AnimationPlayableOutput::GetTarget() const {
    return Data().target;
}

void AnimationPlayableOutput::SetTarget(const Ref<Animator>& target) {
    Data().target = target;
}

std::vector<AnimationOutputSample> AnimationPlayableOutput::Samples() const {
    return Data().samples;
}

std::shared_ptr<AnimationClip> AnimationPlayableOutput::ActiveClip() const {
    const auto& samples = Data().samples;
    return samples.empty() ? nullptr : samples.front().clip;
}

double AnimationPlayableOutput::ActiveTime() const {
    const auto& samples = Data().samples;
    return samples.empty() ? 0.0 : samples.front().time;
}

float AnimationPlayableOutput::ActiveWeight() const {
    const auto& samples = Data().samples;
    return samples.empty() ? 0.0f : samples.front().weight;
}

// --- graphs ----------------------------------------------------------------------------------------

std::shared_ptr<GraphData> PlayableGraph::Data() const {
    auto data = data_.lock();
    if (!data || !data->valid) {
        ThrowInvalid("playable graph");
    }
    return data;
}

PlayableGraph PlayableGraph::Create(std::string name) {
    // Must come before the graph is registered: for a new Player, Attach destroys every graph in
    // the list, which would include this one.
    AnimationSystem::Attach();
    auto data = std::make_shared<GraphData>();
    data->name = std::move(name);
    Graphs().push_back(data);
    return PlayableGraph(data);
}

void PlayableGraph::DestroyAll() {
    // A copy, because Destroy erases from the list being walked.
    const auto graphs = Graphs();
    for (const auto& graph : graphs) {
        PlayableGraph(graph).Destroy();
    }
}

bool PlayableGraph::IsValid() const {
    auto data = data_.lock();
    return data && data->valid;
}

void PlayableGraph::Destroy() {
    auto data = data_.lock();
    // Destroying a graph twice, or through an empty handle, does nothing.
    if (!data || !data->valid) {
        return;
    }
    // Cleared first, so an evaluation in progress stops and behaviours released below already find
    // their graph invalid.
    data->valid = false;
    data->playing = false;
    auto& graphs = Graphs();
    graphs.erase(std::remove(graphs.begin(), graphs.end(), data), graphs.end());
    // Behaviours may hold handles of their own graph; let them go with it.
    for (auto& node : data->nodes) {
        node->valid = false;
        node->behaviour.reset();
    }
}

void PlayableGraph::Play() {
    Data()->playing = true;
}

void PlayableGraph::Stop() {
    Data()->playing = false;
}

bool PlayableGraph::IsPlaying() const {
    return Data()->playing;
}

DirectorUpdateMode PlayableGraph::GetTimeUpdateMode() const {
    return Data()->mode;
}

void PlayableGraph::SetTimeUpdateMode(DirectorUpdateMode mode) {
    Data()->mode = mode;
}

std::string PlayableGraph::GetEditorName() const {
    return Data()->name;
}

int PlayableGraph::GetPlayableCount() const {
    auto data = Data();
    // Destroyed nodes keep their slots, so the size of the list would count too many.
    return static_cast<int>(
        std::count_if(data->nodes.begin(), data->nodes.end(), [](const auto& n) { return n->valid; }));
}

int PlayableGraph::GetOutputCount() const {
    return static_cast<int>(Data()->outputs.size());
}

AnimationPlayableOutput PlayableGraph::GetOutput(int index) const {
    auto data = Data();
    if (index < 0 || index >= static_cast<int>(data->outputs.size())) {
        throw Runtime::ArgumentOutOfRangeException(
            "index", "The graph has " + std::to_string(data->outputs.size()) + " outputs.");
    }
    return AnimationPlayableOutput(data, index);
}

// Refusals are logged and return false, leaving both nodes unchanged; only an invalid graph
// throws.
bool PlayableGraph::Connect(const Playable& source, int sourceOutputPort, const Playable& destination,
                            int destinationInputPort) {
    auto data = Data();
    auto fail = [](const std::string& why) {
        Debug::LogError("Cannot connect the playables: " + why + ".");
        return false;
    };
    if (!source.IsValid() || !destination.IsValid()) {
        return fail("a playable is not valid");
    }
    if (source.graph_.lock() != data || destination.graph_.lock() != data) {
        return fail("a playable belongs to another graph");
    }
    Node& from = source.NodeData();
    Node& to = destination.NodeData();
    if (sourceOutputPort != 0) {
        return fail("a node has one output port, 0");
    }
    if (destinationInputPort < 0 || destinationInputPort >= static_cast<int>(to.inputs.size())) {
        return fail("input port " + std::to_string(destinationInputPort) + " is out of range");
    }
    // A node feeds at most one input. To move it, the old connection has to be undone first.
    if (from.outputTarget >= 0) {
        return fail("the source's output is already connected");
    }
    auto& port = to.inputs[static_cast<std::size_t>(destinationInputPort)];
    if (port.source >= 0) {
        return fail("input port " + std::to_string(destinationInputPort) + " is already connected");
    }
    // Both ends are written together, after every check has passed. The port keeps the weight it
    // had before.
    port.source = source.id_;
    from.outputTarget = destination.id_;
    from.outputTargetPort = destinationInputPort;
    return true;
}

void PlayableGraph::Disconnect(const Playable& input, int inputPort) {
    auto data = Data();
    Node& node = input.NodeData();
    CheckPort(node, inputPort);
    DisconnectInput(*data, node, inputPort);
}

void PlayableGraph::Evaluate(float deltaTime) {
    // Steps the graph whether or not it is playing and whatever its update mode, which is how a
    // Manual graph moves on.
    EvaluateGraph(Data(), deltaTime);
}

void PlayableGraph::EvaluateAll(float deltaTime, float unscaledDeltaTime) {
    // Handlers and scripts may create or destroy graphs. The copy keeps the loop steady and the
    // data alive, and new graphs wait for the next frame.
    const auto graphs = Graphs();
    for (const auto& graph : graphs) {
        // Validity is checked at each turn, since an earlier graph's scripts may have destroyed
        // this one.
        if (!graph->valid || !graph->playing || graph->mode == DirectorUpdateMode::Manual) {
            continue;
        }
        EvaluateGraph(graph, graph->mode == DirectorUpdateMode::GameTime ? deltaTime : unscaledDeltaTime);
    }
}

bool PlayableGraph::Drives(const Animator& animator) {
    for (const auto& graph : Graphs()) {
        for (const auto& output : graph->outputs) {
            if (output->source >= 0 && output->target.Lock().get() == &animator) {
                return true;
            }
        }
    }
    return false;
}

int PlayableGraph::GraphCount() {
    return static_cast<int>(Graphs().size());
}

} // namespace Engine::Playables
