/*
 * Runs handler chains when clip markers fire, and counts limited runs down until the component
 * destroys itself. Beside the instances there is a class-wide record of markers filled by
 * RecordAddedMarker; the first listener constructed subscribes to scene unloads, which undo those
 * additions. DoStringAction depends on Awake having fetched the animator, and without one it runs
 * nothing.
 */
#include "modules/animation/AnimationEventListener.h"

#include <algorithm>

#include "modules/animation/AnimatorExtension.h"
#include "platform/engine/JsonUtility.h"
#include "platform/engine/SceneManager.h"

namespace Orbina::Modules::Animators {

namespace {

struct AddedMarker {
    // Weak, so this record by itself does not keep a clip alive.
    std::weak_ptr<Engine::AnimationClip> clip;
    Engine::AnimationEvent marker;
};

std::vector<AddedMarker>& AddedMarkers() {
    static std::vector<AddedMarker> added;
    return added;
}

// Takes the markers this class added off their clips (one matching marker per addition), then
// forgets the clips.
void RemoveAddedMarkers() {
    auto added = std::move(AddedMarkers());
    // Needed because a moved-from vector has no guaranteed content.
    AddedMarkers().clear();
    for (const auto& entry : added) {
        auto clip = entry.clip.lock();
        if (!clip) {
            continue;
        }
        auto markers = clip->events();
        auto it = std::find_if(
            markers.begin(), markers.end(),
            [&](const std::shared_ptr<Engine::AnimationEvent>& m) { return *m == entry.marker; });
        if (it != markers.end()) {
            // Only one match goes per entry: two equal markers recorded make two entries, and each
            // takes one off.
            markers.erase(it);
            clip->Setevents(markers);
        }
    }
    AnimationEventListener::clips.clear();
}

} // namespace

AnimationEventListener::AnimationEventListener() {
    WatchSceneUnloads();
}

// Handlers and the animator are not copied; Awake fetches the copy's own animator.
AnimationEventListener::AnimationEventListener(const AnimationEventListener& other)
    : Behaviour(other), Times(other.Times), ClipNames(other.ClipNames) {
    WatchSceneUnloads();
}

void AnimationEventListener::WatchSceneUnloads() {
    // Both constructors come here, and the flag keeps it to one subscription, without which each
    // listener would add another. The handler captures no instance, so it outlives them all.
    static bool watching = false;
    if (watching) {
        return;
    }
    watching = true;
    Engine::SceneManager::SceneUnloaded().Add([](Engine::Scene) { RemoveAddedMarkers(); });
}

void AnimationEventListener::RecordAddedMarker(const std::shared_ptr<Engine::AnimationClip>& clip,
                                               const Engine::AnimationEvent& marker) {
    AddedMarkers().push_back({clip, marker});
}

void AnimationEventListener::Awake() {
    _animator = GetComponent<Engine::Animator>();
}

void AnimationEventListener::OnDestroy() {
    Action.Clear();
    StringAction.Clear();
}

void AnimationEventListener::DoAction() {
    // A call without handlers does not use up a run.
    if (Action.Empty()) {
        return;
    }
    Action.Raise();
    CountRun();
}

void AnimationEventListener::DoStringAction(const std::string& text) {
    if (StringAction.Empty()) {
        return;
    }
    const auto info = Engine::JsonUtility::FromJson<AnimationInfo>(text);
    auto animator = _animator.Lock();
    if (!animator) {
        return;
    }
    const auto all = AnimatorExtension::GetClips(animator);
    const bool has =
        std::any_of(all.begin(), all.end(), [&](const std::shared_ptr<Engine::AnimationClip>& clip) {
            return clip && clip->Name() == info.animationName;
        });
    if (!has) {
        return;
    }
    // Handlers receive the marker's whole JSON text, not just the clip name.
    StringAction.Raise(text);
    CountRun();
}

void AnimationEventListener::CountRun() {
    if (Times <= 0) {
        return;
    }
    // With Times at 2, the first run leaves 1; the second finds before equal to 1 and destroys the
    // listener.
    const int before = Times--;
    if (before == 1) {
        Engine::Object::Destroy(Engine::Ref<Engine::Object>(this));
    }
}

} // namespace Orbina::Modules::Animators
