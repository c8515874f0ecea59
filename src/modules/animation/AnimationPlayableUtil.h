#pragma once
// The pieces of a controller's graph: the graph, the player's script node, the animation output
// and the play calls.

#include <memory>
#include <string>

#include "modules/animation/PlayAnimationPlayable.h"
#include "platform/engine/animation/Animator.h"
#include "platform/engine/animation/Playables.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Modules::AnimationPlayable {

class AnimationPlayableUtil {
public:
    AnimationPlayableUtil() = delete;

    static Engine::Playables::PlayableGraph CreateGraph(
        const std::string& name = "AnimationPlayableGraph",
        Engine::Playables::DirectorUpdateMode updateMode = Engine::Playables::DirectorUpdateMode::GameTime);
    // A script node of a new player in the graph, initialised with the key dictionary.
    static std::shared_ptr<PlayAnimationPlayable>
    CreatePlayAnimationPlayable(const Engine::Playables::PlayableGraph& graph,
                                std::shared_ptr<AnimKeyDic> animKeyDic);
    // An animation output on the animator whose source is the player's node.
    static Engine::Playables::AnimationPlayableOutput CreatePlayableOutput(
        const Engine::Playables::PlayableGraph& graph, const std::shared_ptr<PlayAnimationPlayable>& player,
        const std::shared_ptr<Engine::Animator>& animator, const std::string& name = "Animation");
    static void PlayGraph(Engine::Playables::PlayableGraph graph);
    static void PlayAnimation(const std::shared_ptr<PlayAnimationPlayable>& player,
                              const std::string& clipName);
};

ORBINA_TYPE(AnimationPlayableUtil, "Orbina.Modules.AnimationPlayable.AnimationPlayableUtil",
            "orbina_modules_animation") {
    using U = AnimationPlayableUtil;
    t.Method<&U::CreateGraph>("CreateGraph")
        .Defaults({Runtime::Box(std::string("AnimationPlayableGraph")),
                   Runtime::Box(Engine::Playables::DirectorUpdateMode::GameTime)});
    ORBINA_METHOD(CreatePlayAnimationPlayable);
    t.Method<&U::CreatePlayableOutput>("CreatePlayableOutput")
        .Defaults({Runtime::Box(std::string("Animation"))});
    ORBINA_METHOD(PlayGraph);
    ORBINA_METHOD(PlayAnimation);
}

} // namespace Orbina::Modules::AnimationPlayable
