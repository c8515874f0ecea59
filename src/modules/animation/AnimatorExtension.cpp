/*
 * Adds clip lookup, state control, timed callbacks and graph control to an animator. Where the
 * object has a main playable controller, clips come from its player; otherwise they come from the
 * animator's controller asset. A callback takes two parts: a handler on the object's
 * AnimationEventListener, and a marker on the clip that names the listener function. The graph
 * calls reach the main controller and its variants together. A null or destroyed animator raises
 * NullReferenceException.
 */
#include "modules/animation/AnimatorExtension.h"

#include <algorithm>

#include "foundation/logging/LogManager.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Modules::Animators {

namespace {

const AnimatorPtr& Need(const AnimatorPtr& animator) {
    // A shared pointer can be non-null although the engine object behind it has been destroyed, so
    // both are tested.
    if (!animator || animator->IsDestroyed()) {
        throw Runtime::NullReferenceException("The animator is null or destroyed.");
    }
    return animator;
}

void LogMissingClip(const std::string& clipName) {
    Engine::Debug::LogError("找不到该动画：" + clipName);
}

// Null clips are skipped, and the first of several clips with the same name is taken.
ClipPtr FirstNamed(const std::vector<ClipPtr>& clips, const std::string& name) {
    for (const auto& clip : clips) {
        if (clip && clip->Name() == name) {
            return clip;
        }
    }
    return nullptr;
}

// The action forms: the listener with its count and chain, then the marker.
template <class Chain, class Handler>
std::shared_ptr<AnimationEventListener> SetUp(const AnimatorPtr& animator,
                                              Chain AnimationEventListener::*chain, Handler action, int times,
                                              bool overwriteAction) {
    // The chain argument is a member pointer that picks the Action or StringAction chain, so both
    // event forms share this code.
    auto listener = AnimatorExtension::GetListener(animator, times);
    // The object has one listener for all its clips, so clearing also drops handlers added for
    // other clips; the other chain is kept.
    if (overwriteAction) {
        (listener.get()->*chain).Clear();
    }
    (listener.get()->*chain).Add(std::move(action));
    return listener;
}

// The built graphs of the object's main controller, then of each variant controller in list order.
template <class Fn>
void ForEachGraph(const AnimatorPtr& animator, Fn fn) {
    auto main = AnimatorExtension::GetAnimationPlayableController(animator);
    if (!main) {
        return;
    }
    // A controller whose graph is not built is passed over, while the remaining ones are still
    // handled.
    if (main->graph.IsValid()) {
        fn(main->graph);
    }
    for (const auto& sub : main->SubPlayableControllers()) {
        if (sub->graph.IsValid()) {
            fn(sub->graph);
        }
    }
}

} // namespace

const std::shared_ptr<Log::ILog>& AnimatorExtension::Logger() {
    // The logger is fetched once, on first use, and kept for later calls.
    static const std::shared_ptr<Log::ILog> logger = Log::LogManager::GetLogger<AnimatorExtension>();
    return logger;
}

std::vector<ClipPtr> AnimatorExtension::GetClips(const AnimatorPtr& animator) {
    Need(animator);
    if (auto main = GetAnimationPlayableController(animator)) {
        // With a main controller present there is no falling back to the asset: if its graph is
        // not built yet, animationClipsArray throws.
        return main->animationClipsArray();
    }
    auto controller = animator->runtimeAnimatorController();
    if (!controller) {
        throw Runtime::NullReferenceException("The animator of \"" + animator->Name() +
                                              "\" has no controller asset.");
    }
    return controller->animationClips();
}

ClipPtr AnimatorExtension::GetClip(const AnimatorPtr& animator, const std::string& clipName) {
    if (auto clip = FirstNamed(GetClips(animator), clipName)) {
        return clip;
    }
    LogMissingClip(clipName);
    return nullptr;
}

ClipPtr AnimatorExtension::GetClip(const AnimatorPtr& animator, const std::string& clipName, int layerIndex) {
    std::vector<ClipPtr> playing;
    // This overload searches the clips playing on the layer at this moment, so a clip the animator
    // owns but is not playing counts as missing.
    for (const auto& info : Need(animator)->GetCurrentAnimatorClipInfo(layerIndex)) {
        playing.push_back(info.clip);
    }
    if (auto clip = FirstNamed(playing, clipName)) {
        return clip;
    }
    LogMissingClip(clipName);
    return nullptr;
}

std::vector<Engine::AnimatorClipInfo> AnimatorExtension::GetAnimatorClipInfos(const AnimatorPtr& animator,
                                                                              int layerIndex) {
    return Need(animator)->GetCurrentAnimatorClipInfo(layerIndex);
}

float AnimatorExtension::GetAnimationLenghtByName(const AnimatorPtr& animator, const std::string& name) {
    // Uses FirstNamed rather than GetClip, so an unknown name gives 0 without an error in the log.
    auto clip = FirstNamed(GetClips(animator), name);
    return clip ? clip->length() : 0.0f;
}

bool AnimatorExtension::IsPlayAnimation(const AnimatorPtr& animator, const std::string& animationName,
                                        int layerIndex) {
    const auto infos = Need(animator)->GetCurrentAnimatorClipInfo(layerIndex);
    // Compares clip names, not state names. During a blend, several clips can be current and any
    // one of them is enough.
    return std::any_of(infos.begin(), infos.end(), [&](const Engine::AnimatorClipInfo& info) {
        return info.clip && info.clip->Name() == animationName;
    });
}

void AnimatorExtension::GotoAndStop(const AnimatorPtr& animator, const std::string& stateName, float progress,
                                    int layer) {
    // Speed 0 holds the pose that the Play call below selects.
    Need(animator)->Setspeed(0.0f);
    // A normalized time of 1 counts as a completed loop, which on a looping state shows the first
    // frame again. Hence 1.0 and 2.5 both become 0.999, just short of the end, while 0.4 passes
    // unchanged.
    animator->Play(stateName, layer, progress >= 1.0f ? 0.999f : progress);
}

void AnimatorExtension::GotoAndPlay(const AnimatorPtr& animator, const std::string& stateName, float progress,
                                    int layer, float speed) {
    // The speed belongs to the animator as a whole, so it stays in force for later states too, and
    // it undoes the 0 left by GotoAndStop.
    Need(animator)->Setspeed(speed);
    animator->Play(stateName, layer, progress >= 1.0f ? 0.999f : progress);
}

std::shared_ptr<AnimationEventListener>
AnimatorExtension::AddAnimationEvent(const AnimatorPtr& animator, const std::string& clipName, float time,
                                     Action action, int times, bool overwriteAction) {
    // The handler is installed before the clip is looked up, so the listener is returned with its
    // handler even when the clip is missing and no marker is added.
    auto listener =
        SetUp(animator, &AnimationEventListener::Action, std::move(action), times, overwriteAction);
    AddAnimationEvent(animator, clipName, "DoAction", time, std::string());
    return listener;
}

std::shared_ptr<AnimationEventListener> AnimatorExtension::AddAnimationStartEvent(const AnimatorPtr& animator,
                                                                                  const std::string& clipName,
                                                                                  Action action, int times,
                                                                                  bool overwriteAction) {
    return AddAnimationEvent(animator, clipName, 0.0f, std::move(action), times, overwriteAction);
}

std::shared_ptr<AnimationEventListener> AnimatorExtension::AddAnimationEndEvent(const AnimatorPtr& animator,
                                                                                const std::string& clipName,
                                                                                Action action, int times,
                                                                                bool overwriteAction) {
    // For an unknown clip the length is 0, but no marker lands at the start: the call looks the
    // clip up again, logs it as missing and stops there.
    return AddAnimationEvent(animator, clipName, GetAnimationLenghtByName(animator, clipName),
                             std::move(action), times, overwriteAction);
}

std::shared_ptr<AnimationEventListener>
AnimatorExtension::AddAnimationEvent(const AnimatorPtr& animator, const std::string& clipName, float time,
                                     StringAction action, const std::string& stringParameter, int times,
                                     bool overwriteAction) {
    auto listener =
        SetUp(animator, &AnimationEventListener::StringAction, std::move(action), times, overwriteAction);
    // The string travels on the marker, not with the handler, so one chain can serve markers with
    // different strings.
    AddAnimationEvent(animator, clipName, "DoStringAction", time, stringParameter);
    return listener;
}

std::shared_ptr<AnimationEventListener>
AnimatorExtension::AddAnimationStartEvent(const AnimatorPtr& animator, const std::string& clipName,
                                          StringAction action, const std::string& stringParameter, int times,
                                          bool overwriteAction) {
    return AddAnimationEvent(animator, clipName, 0.0f, std::move(action), stringParameter, times,
                             overwriteAction);
}

std::shared_ptr<AnimationEventListener>
AnimatorExtension::AddAnimationEndEvent(const AnimatorPtr& animator, const std::string& clipName,
                                        StringAction action, const std::string& stringParameter, int times,
                                        bool overwriteAction) {
    return AddAnimationEvent(animator, clipName, GetAnimationLenghtByName(animator, clipName),
                             std::move(action), stringParameter, times, overwriteAction);
}

void AnimatorExtension::AddAnimationEvent(const AnimatorPtr& animator, const std::string& clipName,
                                          const std::string& functionName, float time,
                                          const std::string& stringParameter) {
    auto clip = GetClip(animator, clipName);
    if (!clip) {
        // GetClip has logged the missing clip; nothing is listed and no marker added.
        return;
    }
    // The clip is listed before the duplicate test, so a clip that already has the marker is still
    // listed, and repeated calls list it repeatedly.
    AnimationEventListener::clips.push_back(clip);
    // Time and function name identify a marker; the string does not. After "a" at 0.5, a second
    // request with "b" at 0.5 for the same function adds nothing and the marker keeps "a".
    if (hasEventInClipNameAndTime(clip, time, functionName)) {
        return;
    }
    Engine::AnimationEvent marker;
    marker.time = time;
    marker.functionName = functionName;
    marker.stringParameter = stringParameter;
    clip->AddEvent(std::make_shared<Engine::AnimationEvent>(marker));
    AnimationEventListener::RecordAddedMarker(clip, marker);
}

std::shared_ptr<AnimationEventListener> AnimatorExtension::GetListener(const AnimatorPtr& animator,
                                                                       int times) {
    auto go = Need(animator)->GameObject().Lock();
    if (!go) {
        throw Runtime::NullReferenceException("The animator belongs to no object.");
    }
    // An existing listener is reused, which lets handlers from separate calls gather in the same
    // chains.
    auto listener = go->GetComponent<AnimationEventListener>().Lock();
    if (!listener) {
        listener = go->AddComponent<AnimationEventListener>().Lock();
    }
    // The count belongs to the listener, so the latest call sets it for handlers added earlier as
    // well.
    listener->Times = times;
    return listener;
}

bool AnimatorExtension::hasEventInClipNameAndTime(const ClipPtr& clip, float eventInTime,
                                                  const std::string& eventName) {
    if (!clip) {
        throw Runtime::NullReferenceException("The clip is null.");
    }
    const auto& markers = clip->Markers();
    return std::any_of(markers.begin(), markers.end(), [&](const Engine::AnimationEvent& m) {
        // Times are compared exactly: 0.5 matches 0.5, while 0.5001 counts as another marker.
        return m.time == eventInTime && m.functionName == eventName;
    });
}

void AnimatorExtension::UnSubscription(const ClipPtr& clip) {
    if (clip) {
        // Replaces the whole event list, so markers set by others on this clip go too. Handlers on
        // listeners are not removed.
        clip->Setevents({});
    }
}

void AnimatorExtension::InitGraph(const AnimatorPtr& animator) {
    // Builds graphs only; finding variants and filling the dictionaries is the job of the
    // controller's Init, a separate step.
    AddAnimationPlayableController(animator)->CreatePlayableGraph();
}

std::shared_ptr<MainController>
AnimatorExtension::AddAnimationPlayableController(const AnimatorPtr& animator) {
    // Also checks the animator for null, which the direct use of it below relies on.
    if (auto main = GetAnimationPlayableController(animator)) {
        return main;
    }
    auto go = animator->GameObject().Lock();
    if (!go) {
        throw Runtime::NullReferenceException("The animator belongs to no object.");
    }
    return go->AddComponent<MainController>().Lock();
}

std::shared_ptr<MainController>
AnimatorExtension::GetAnimationPlayableController(const AnimatorPtr& animator) {
    return Need(animator)->GetComponent<MainController>().Lock();
}

void AnimatorExtension::GraphStop(const AnimatorPtr& animator) {
    // Stops the graphs without destroying them, so GraphPlay can start the same ones again.
    ForEachGraph(animator, [](Engine::Playables::PlayableGraph& graph) { graph.Stop(); });
}

void AnimatorExtension::GraphPlay(const AnimatorPtr& animator) {
    ForEachGraph(animator, [](Engine::Playables::PlayableGraph& graph) { graph.Play(); });
}

} // namespace Orbina::Modules::Animators
