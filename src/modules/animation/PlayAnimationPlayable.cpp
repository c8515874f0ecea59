/*
 * Plays one clip at a time through a mixer, loading clips by name when first asked for.
 * PlayAnimation only records the mixer input wanted; PrepareFrame later makes the switch and
 * clears the request. The three clip dictionaries are filled together, so an entry's position in
 * each is also its mixer input. Initialize has to run first, since it creates the mixer and stores
 * the graph used by the rest.
 */
#include "modules/animation/PlayAnimationPlayable.h"

#include <typeindex>

#include "framework/resources/AddressablesManager.h"
#include "platform/engine/Debug.h"

namespace Orbina::Modules::AnimationPlayable {

namespace {

void WarnLoadFailed(const std::string& name) {
    Engine::Debug::LogWarning("加载AnimationClip失败, " + name);
}

} // namespace

void PlayAnimationPlayable::Initialize(std::shared_ptr<AnimKeyDic> animKeyDic,
                                       Engine::Playables::Playable owner,
                                       Engine::Playables::PlayableGraph graph) {
    _graph = graph;
    _animKeyDic = animKeyDic ? std::move(animKeyDic) : std::make_shared<AnimKeyDic>();
    scriptPlayable = owner;
    owner.SetInputCount(1);
    _mixer = Engine::Playables::AnimationMixerPlayable::Create(graph, 1, false);
    graph.Connect(_mixer, 0, owner, 0);
    owner.SetInputWeight(0, 1.0f);
    // The first clip gets its node here but no request is recorded, so nothing plays until
    // PlayAnimation is called.
    if (!_animKeyDic->empty()) {
        currentClip = GetClip(_animKeyDic->EntryAt(0).first);
        AddClipPlayable(currentClip);
    }
}

std::shared_ptr<Engine::AnimationClip> PlayAnimationPlayable::GetClip(const std::string& name) {
    if (name.empty()) {
        return nullptr;
    }
    // Only AddClipPlayable fills this dictionary, so a clip fetched through GetClip alone is
    // loaded again on the next call.
    if (const auto* loaded = _clipDic.Find(name)) {
        return *loaded;
    }
    const std::string* key = _animKeyDic->Find(name);
    if (key == nullptr) {
        // A name without a key is a clip that cannot be loaded.
        WarnLoadFailed(name);
        return nullptr;
    }
    auto asset = Addressable::AddressablesManager::LoadAsset(*key, typeid(Engine::AnimationClip),
                                                             Addressable::LoadType::Follow);
    auto clip = std::dynamic_pointer_cast<Engine::AnimationClip>(asset);
    if (!clip) {
        WarnLoadFailed(name);
    }
    return clip;
}

int PlayAnimationPlayable::AddClipPlayable(const std::shared_ptr<Engine::AnimationClip>& clip) {
    if (!clip) {
        return -1;
    }
    const std::string name = clip->Name();
    if (const int* entered = _clipIndexDic.Find(name)) {
        // One node per name keeps the n-th node the one of mixer input n.
        return *entered;
    }
    // The mixer starts with one input: the first clip takes index 0 without growing it, the second
    // takes index 1 and raises the count to 2.
    const int index = static_cast<int>(_clipIndexDic.size());
    auto node = Engine::Playables::AnimationClipPlayable::Create(_graph, clip);
    node.SetSpeed(0.0);
    if (index >= _mixer.GetInputCount()) {
        _mixer.SetInputCount(index + 1);
    }
    _mixer.SetInputWeight(index, 0.0f);
    _clipIndexDic.Set(name, index);
    _clipDic.Set(name, clip);
    _clipPlayableDic.Set(name, node);
    return index;
}

void PlayAnimationPlayable::PlayAnimation(const std::string& clipName, float transitionTime) {
    (void)transitionTime;
    int index = -1;
    if (const int* entered = _clipIndexDic.Find(clipName)) {
        index = *entered;
        currentClip = _clipDic.At(clipName);
    } else {
        // Clips are entered under their own name, which may differ from the requested one; the
        // lookup above then misses, and AddClipPlayable returns the input already held.
        currentClip = GetClip(clipName);
        index = currentClip ? AddClipPlayable(currentClip) : -1;
    }
    // When no clip was found this is -1, which also drops a request still pending; PrepareFrame
    // then leaves the graph as it is.
    _curClipIndex = index;
}

void PlayAnimationPlayable::PrepareFrame(Engine::Playables::Playable playable,
                                         Engine::Playables::FrameData info) {
    (void)playable;
    (void)info;
    if (_curClipIndex < 0) {
        return;
    }
    // With input 0 playing and 1 requested, 0 is reset and disconnected, then 1 is connected. A
    // repeated request for 0 skips both steps and only rewinds the node, while the first play has
    // no earlier input (-1) to release.
    if (_lastClipIndex >= 0 && _lastClipIndex != _curClipIndex) {
        // The node is read from the mixer before the disconnect below, after which that input no
        // longer leads to it.
        Engine::Playables::AnimationClipPlayable last(_mixer.GetInput(_lastClipIndex));
        if (last.IsValid()) {
            last.SetTime(0.0);
            last.SetSpeed(0.0);
        }
        _mixer.SetInputWeight(_lastClipIndex, 0.0f);
        _graph.Disconnect(_mixer, _lastClipIndex);
    }
    auto node = _clipPlayableDic.EntryAt(static_cast<std::size_t>(_curClipIndex)).second;
    node.SetTime(0.0);
    if (_lastClipIndex != _curClipIndex) {
        _graph.Connect(node, 0, _mixer, _curClipIndex);
    }
    node.SetSpeed(1.0);
    _mixer.SetInputWeight(_curClipIndex, 1.0f);
    _lastClipIndex = _curClipIndex;
    _curClipIndex = -1;
}

} // namespace Orbina::Modules::AnimationPlayable
