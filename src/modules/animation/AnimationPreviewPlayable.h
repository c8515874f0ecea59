#pragma once
// The authoring tool's twin of the clip player, for showing clips in the editor: it takes the
// clips as a list, gives each its own mixer input and connects them all for good at once; a
// switch only changes times, speeds and weights. Nothing at run time uses it.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/animation/AnimationClip.h"
#include "platform/engine/animation/Animator.h"
#include "platform/engine/animation/Playables.h"
#include "platform/runtime/BoxedDictionary.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::AnimationPreview {

class AnimationPreviewPlayable : public Engine::Playables::PlayableBehaviour {
public:
    Engine::Playables::Playable scriptPlayable;

    void Initialize(const std::vector<std::shared_ptr<Engine::AnimationClip>>& clipsToPlay,
                    Engine::Playables::Playable owner, Engine::Playables::PlayableGraph graph);
    // An entered clip of that name, or null.
    std::shared_ptr<Engine::AnimationClip> GetClip(const std::string& name) const;
    // Enters the clip with a clip node connected to the next mixer input at weight 0; -1 for null.
    int AddClipPlayable(const std::shared_ptr<Engine::AnimationClip>& clip);
    void PlayAnimation(const std::string& clipName, float transitionTime = 0.0f);
    Engine::Playables::AnimationMixerPlayable GetMixPlayable() const { return _mixer; }

    void PrepareFrame(Engine::Playables::Playable playable, Engine::Playables::FrameData info) override;

private:
    Engine::Playables::PlayableGraph _graph;
    Engine::Playables::AnimationMixerPlayable _mixer;
    Runtime::OrderedDictionary<std::string, int> _clipIndexDic;
    int _lastClipIndex = -1;
    int _curClipIndex = -1;
    Runtime::OrderedDictionary<std::string, std::shared_ptr<Engine::AnimationClip>> _clipDic;
    Runtime::OrderedDictionary<std::string, Engine::Playables::AnimationClipPlayable> _clipPlayableDic;
};

class AnimationPreviewPlayableUtil {
public:
    AnimationPreviewPlayableUtil() = delete;

    static Engine::Playables::PlayableGraph CreateGraph(
        const std::string& name = "AnimationPlayableGraph",
        Engine::Playables::DirectorUpdateMode updateMode = Engine::Playables::DirectorUpdateMode::GameTime);
    static std::shared_ptr<AnimationPreviewPlayable>
    CreatePlayAnimationPlayable(const Engine::Playables::PlayableGraph& graph,
                                const std::vector<std::shared_ptr<Engine::AnimationClip>>& clips);
    static Engine::Playables::AnimationPlayableOutput
    CreatePlayableOutput(const Engine::Playables::PlayableGraph& graph,
                         const std::shared_ptr<AnimationPreviewPlayable>& player,
                         const Engine::Ref<Engine::Animator>& animator,
                         const std::string& name = "Animation");
    static void PlayGraph(Engine::Playables::PlayableGraph graph);
    static void PlayAnimation(const std::shared_ptr<AnimationPreviewPlayable>& player,
                              const std::string& clipName);
};

} // namespace Orbina::AnimationPreview
