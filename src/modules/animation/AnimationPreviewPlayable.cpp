/*
 * Shows clips from a fixed list by giving each its own mixer input and raising the weight of one
 * at a time. PlayAnimation just notes the wanted index; PrepareFrame carries out the switch on the
 * next graph frame. Three dictionaries are filled together in the same order, so an index serves
 * both as mixer input and as entry position.
 */
#include "modules/animation/AnimationPreviewPlayable.h"

namespace Orbina::AnimationPreview {

using namespace Engine::Playables;

void AnimationPreviewPlayable::Initialize(
    const std::vector<std::shared_ptr<Engine::AnimationClip>>& clipsToPlay, Playable owner,
    PlayableGraph graph) {
    _graph = graph;
    scriptPlayable = owner;
    owner.SetInputCount(1);
    // Sized for the whole list, though nulls and repeated names take no input: Idle, null, Idle,
    // Run makes 4 inputs, with Idle on 0, Run on 1, and 2 and 3 left unconnected.
    _mixer = AnimationMixerPlayable::Create(graph, static_cast<int>(clipsToPlay.size()), false);
    graph.Connect(_mixer, 0, owner, 0);
    owner.SetInputWeight(0, 1.0f);
    for (const auto& clip : clipsToPlay) {
        AddClipPlayable(clip);
    }
}

std::shared_ptr<Engine::AnimationClip> AnimationPreviewPlayable::GetClip(const std::string& name) const {
    const auto* clip = _clipDic.Find(name);
    return clip ? *clip : nullptr;
}

int AnimationPreviewPlayable::AddClipPlayable(const std::shared_ptr<Engine::AnimationClip>& clip) {
    if (!clip) {
        return -1;
    }
    const std::string name = clip->Name();
    // Clips are told apart by name, so a second clip with a name already entered gets the first
    // one's index and is not added.
    if (const int* entered = _clipIndexDic.Find(name)) {
        return *entered;
    }
    const int index = static_cast<int>(_clipIndexDic.size());
    auto node = AnimationClipPlayable::Create(_graph, clip);
    // A new clip stands still at weight 0 until PrepareFrame selects it.
    node.SetSpeed(0.0);
    // Makes room when a clip is added beyond the inputs made in Initialize.
    if (index >= _mixer.GetInputCount()) {
        _mixer.SetInputCount(index + 1);
    }
    _graph.Connect(node, 0, _mixer, index);
    _mixer.SetInputWeight(index, 0.0f);
    _clipIndexDic.Set(name, index);
    _clipDic.Set(name, clip);
    _clipPlayableDic.Set(name, node);
    return index;
}

void AnimationPreviewPlayable::PlayAnimation(const std::string& clipName, float transitionTime) {
    (void)transitionTime;
    const int* entered = _clipIndexDic.Find(clipName);
    // An unknown name cancels a pending request, and the clip now showing carries on. Of several
    // requests before a frame, the last one wins.
    _curClipIndex = entered ? *entered : -1;
}

void AnimationPreviewPlayable::PrepareFrame(Playable playable, FrameData info) {
    (void)playable;
    (void)info;
    if (_curClipIndex < 0) {
        return;
    }
    // Asking for the same clip again skips this reset; it simply restarts from time 0 below.
    if (_lastClipIndex >= 0 && _lastClipIndex != _curClipIndex) {
        auto last = _clipPlayableDic.EntryAt(static_cast<std::size_t>(_lastClipIndex)).second;
        last.SetTime(0.0);
        last.SetSpeed(0.0);
        _mixer.SetInputWeight(_lastClipIndex, 0.0f);
    }
    auto node = _clipPlayableDic.EntryAt(static_cast<std::size_t>(_curClipIndex)).second;
    node.SetTime(0.0);
    node.SetSpeed(1.0);
    _mixer.SetInputWeight(_curClipIndex, 1.0f);
    _lastClipIndex = _curClipIndex;
    // Marks the request as done. Otherwise the clip would be set back to time 0 on each frame.
    _curClipIndex = -1;
}

PlayableGraph AnimationPreviewPlayableUtil::CreateGraph(const std::string& name,
                                                        DirectorUpdateMode updateMode) {
    auto graph = PlayableGraph::Create(name);
    graph.SetTimeUpdateMode(updateMode);
    return graph;
}

std::shared_ptr<AnimationPreviewPlayable> AnimationPreviewPlayableUtil::CreatePlayAnimationPlayable(
    const PlayableGraph& graph, const std::vector<std::shared_ptr<Engine::AnimationClip>>& clips) {
    auto node = ScriptPlayable<AnimationPreviewPlayable>::Create(graph);
    auto player = node.GetBehaviour();
    player->Initialize(clips, node, graph);
    return player;
}

AnimationPlayableOutput AnimationPreviewPlayableUtil::CreatePlayableOutput(
    const PlayableGraph& graph, const std::shared_ptr<AnimationPreviewPlayable>& player,
    const Engine::Ref<Engine::Animator>& animator, const std::string& name) {
    auto output = AnimationPlayableOutput::Create(graph, name, animator);
    output.SetSourcePlayable(player->scriptPlayable);
    return output;
}

void AnimationPreviewPlayableUtil::PlayGraph(PlayableGraph graph) {
    graph.Play();
}

void AnimationPreviewPlayableUtil::PlayAnimation(const std::shared_ptr<AnimationPreviewPlayable>& player,
                                                 const std::string& clipName) {
    player->PlayAnimation(clipName, 0.0f);
}

} // namespace Orbina::AnimationPreview
