/*
 * Wraps the separate steps of building and running a clip player's graph. They are meant to be
 * taken in order: create the graph, create the player's node in it, attach an output to the
 * animator, then play the graph.
 */
#include "modules/animation/AnimationPlayableUtil.h"

namespace Orbina::Modules::AnimationPlayable {

using namespace Engine::Playables;

PlayableGraph AnimationPlayableUtil::CreateGraph(const std::string& name, DirectorUpdateMode updateMode) {
    auto graph = PlayableGraph::Create(name);
    graph.SetTimeUpdateMode(updateMode);
    return graph;
}

std::shared_ptr<PlayAnimationPlayable>
AnimationPlayableUtil::CreatePlayAnimationPlayable(const PlayableGraph& graph,
                                                   std::shared_ptr<AnimKeyDic> animKeyDic) {
    auto node = ScriptPlayable<PlayAnimationPlayable>::Create(graph);
    auto player = node.GetBehaviour();
    // The behaviour is created by its node, so it gets that node, the graph and the dictionary
    // afterwards; Initialize has to run before the player is used.
    player->Initialize(std::move(animKeyDic), node, graph);
    return player;
}

AnimationPlayableOutput AnimationPlayableUtil::CreatePlayableOutput(
    const PlayableGraph& graph, const std::shared_ptr<PlayAnimationPlayable>& player,
    const std::shared_ptr<Engine::Animator>& animator, const std::string& name) {
    auto output = AnimationPlayableOutput::Create(graph, name, Engine::Ref<Engine::Animator>(animator));
    // Reads the node from the player, which must therefore be non-null and already initialised.
    output.SetSourcePlayable(player->scriptPlayable);
    return output;
}

void AnimationPlayableUtil::PlayGraph(PlayableGraph graph) {
    graph.Play();
}

void AnimationPlayableUtil::PlayAnimation(const std::shared_ptr<PlayAnimationPlayable>& player,
                                          const std::string& clipName) {
    player->PlayAnimation(clipName, 0.0f);
}

} // namespace Orbina::Modules::AnimationPlayable
