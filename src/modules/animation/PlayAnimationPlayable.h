#pragma once
// The clip player: the behaviour of a script node. It owns a mixer node feeding its node's input
// 0, and one clip node per clip it has loaded (by name, through the addressable-content store,
// with the keys of the controller's dictionary). A play request takes effect at the next frame
// preparation, as a cut: the clip asked for is connected to its mixer input at time 0, speed 1
// and weight 1, the one before is disconnected at time 0, speed 0 and weight 0. Asking for the
// clip that plays restarts it at 0; a second request before the preparation replaces the first.

#include <memory>
#include <string>

#include "platform/engine/animation/AnimationClip.h"
#include "platform/engine/animation/Playables.h"
#include "platform/runtime/BoxedDictionary.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Modules::AnimationPlayable {

// Clip name to addressable key; shared between a controller and its player.
using AnimKeyDic = Runtime::OrderedDictionary<std::string, std::string>;

class PlayAnimationPlayable : public Engine::Playables::PlayableBehaviour {
public:
    Engine::Playables::Playable scriptPlayable;
    std::shared_ptr<Engine::AnimationClip> currentClip;

    // Wires the player into the graph under `owner` and loads the first keyed clip (not played).
    void Initialize(std::shared_ptr<AnimKeyDic> animKeyDic, Engine::Playables::Playable owner,
                    Engine::Playables::PlayableGraph graph);
    // The loaded clip of that name, else a load of its key; null (with a warning when the name
    // has no key or the load gives no clip) otherwise, and for an empty name.
    std::shared_ptr<Engine::AnimationClip> GetClip(const std::string& name);
    // Enters the clip under its own name with a new clip node (speed 0, not connected) at the next
    // mixer input; returns the input, -1 for a null clip. A clip whose name is entered already
    // keeps its input.
    int AddClipPlayable(const std::shared_ptr<Engine::AnimationClip>& clip);
    // Requests a switch at the next frame preparation; transitionTime is accepted and ignored.
    void PlayAnimation(const std::string& clipName, float transitionTime = 0.0f);
    std::shared_ptr<Engine::AnimationClip> getCurrentRunClip() const { return currentClip; }

    void PrepareFrame(Engine::Playables::Playable playable, Engine::Playables::FrameData info) override;

    const Runtime::OrderedDictionary<std::string, std::shared_ptr<Engine::AnimationClip>>& clipDic() const {
        return _clipDic;
    }
    const Runtime::OrderedDictionary<std::string, Engine::Playables::AnimationClipPlayable>&
    clipPlayableDic() const {
        return _clipPlayableDic;
    }
    Engine::Playables::AnimationMixerPlayable mixer() const { return _mixer; }
    const Runtime::OrderedDictionary<std::string, int>& clipIndexDic() const { return _clipIndexDic; }
    // The input playing now and the one asked for the next preparation (-1: none).
    int LastClipIndex() const { return _lastClipIndex; }
    int CurClipIndex() const { return _curClipIndex; }

private:
    Engine::Playables::PlayableGraph _graph;
    Engine::Playables::AnimationMixerPlayable _mixer;
    Runtime::OrderedDictionary<std::string, int> _clipIndexDic;
    int _lastClipIndex = -1;
    int _curClipIndex = -1;
    std::shared_ptr<AnimKeyDic> _animKeyDic = std::make_shared<AnimKeyDic>();
    Runtime::OrderedDictionary<std::string, std::shared_ptr<Engine::AnimationClip>> _clipDic;
    Runtime::OrderedDictionary<std::string, Engine::Playables::AnimationClipPlayable> _clipPlayableDic;
};

ORBINA_TYPE(PlayAnimationPlayable, "Orbina.Modules.AnimationPlayable.PlayAnimationPlayable",
            "orbina_modules_animation") {
    using P = PlayAnimationPlayable;
    ORBINA_FIELD(scriptPlayable);
    ORBINA_FIELD(currentClip);
    ORBINA_METHOD(Initialize);
    ORBINA_METHOD(GetClip);
    ORBINA_METHOD(AddClipPlayable);
    t.Method<&P::PlayAnimation>("PlayAnimation").Defaults({Runtime::Box(0.0f)});
    ORBINA_METHOD(getCurrentRunClip);
    t.Property<&P::clipDic>("clipDic");
    t.Property<&P::clipPlayableDic>("clipPlayableDic");
    t.Property<&P::mixer>("mixer");
    t.Property<&P::clipIndexDic>("clipIndexDic");
}

} // namespace Orbina::Modules::AnimationPlayable
