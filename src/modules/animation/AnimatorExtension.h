#pragma once
// Animator helpers for scripts: clip lookup and lengths, jumps to a normalised time of a state,
// start, end and timed clip events feeding AnimationEventListener, and the playable graphs of
// the object's main controller.
//
// An animator argument that is null is a NullReferenceException; so is GetClips on an object
// whose main controller has no graph yet or on an animator without a controller asset. An
// unknown clip is the error "找不到该动画：" and its name in the engine log; the marker-adding
// forms then add no marker and list no clip (the action forms still set the listener up and
// return it).

#include <memory>
#include <string>
#include <vector>

#include "foundation/logging/ILog.h"
#include "modules/animation/AnimationEventListener.h"
#include "modules/animation/AnimationPlayableController.h"
#include "platform/engine/animation/AnimationClip.h"
#include "platform/engine/animation/Animator.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Modules::Animators {

using AnimatorPtr = std::shared_ptr<Engine::Animator>;
using ClipPtr = std::shared_ptr<Engine::AnimationClip>;
using MainController = AnimationPlayable::MainAnimationPlayableController;

class AnimatorExtension {
public:
    using Action = Runtime::Delegate<void()>;
    using StringAction = Runtime::Delegate<void(std::string)>;

    AnimatorExtension() = delete;

    // The clips the object's main controller has loaded, or else all clips of the controller asset.
    static std::vector<ClipPtr> GetClips(const AnimatorPtr& animator);
    static ClipPtr GetClip(const AnimatorPtr& animator, const std::string& clipName);
    // Among the clips the layer plays now.
    static ClipPtr GetClip(const AnimatorPtr& animator, const std::string& clipName, int layerIndex);
    static std::vector<Engine::AnimatorClipInfo> GetAnimatorClipInfos(const AnimatorPtr& animator,
                                                                      int layerIndex);
    // Seconds; 0 when there is no clip of that name.
    static float GetAnimationLenghtByName(const AnimatorPtr& animator, const std::string& name);
    static bool IsPlayAnimation(const AnimatorPtr& animator, const std::string& animationName,
                                int layerIndex = 0);
    // A progress of 1 or more plays at 0.999, just before the end, so the state does not wrap.
    static void GotoAndStop(const AnimatorPtr& animator, const std::string& stateName, float progress,
                            int layer = -1);
    static void GotoAndPlay(const AnimatorPtr& animator, const std::string& stateName, float progress,
                            int layer = -1, float speed = 1.0f);

    static std::shared_ptr<AnimationEventListener> AddAnimationEvent(const AnimatorPtr& animator,
                                                                     const std::string& clipName, float time,
                                                                     Action action, int times = -1,
                                                                     bool overwriteAction = true);
    static std::shared_ptr<AnimationEventListener> AddAnimationStartEvent(const AnimatorPtr& animator,
                                                                          const std::string& clipName,
                                                                          Action action, int times = -1,
                                                                          bool overwriteAction = true);
    static std::shared_ptr<AnimationEventListener> AddAnimationEndEvent(const AnimatorPtr& animator,
                                                                        const std::string& clipName,
                                                                        Action action, int times = -1,
                                                                        bool overwriteAction = true);
    static std::shared_ptr<AnimationEventListener>
    AddAnimationEvent(const AnimatorPtr& animator, const std::string& clipName, float time,
                      StringAction action, const std::string& stringParameter, int times = -1,
                      bool overwriteAction = true);
    static std::shared_ptr<AnimationEventListener>
    AddAnimationStartEvent(const AnimatorPtr& animator, const std::string& clipName, StringAction action,
                           const std::string& stringParameter, int times = -1, bool overwriteAction = true);
    static std::shared_ptr<AnimationEventListener>
    AddAnimationEndEvent(const AnimatorPtr& animator, const std::string& clipName, StringAction action,
                         const std::string& stringParameter, int times = -1, bool overwriteAction = true);
    // One marker calling `functionName` on the clip, unless the clip has one of that name and time.
    static void AddAnimationEvent(const AnimatorPtr& animator, const std::string& clipName,
                                  const std::string& functionName, float time = 0.0f,
                                  const std::string& stringParameter = {});

    static std::shared_ptr<AnimationEventListener> GetListener(const AnimatorPtr& animator, int times);
    static bool hasEventInClipNameAndTime(const ClipPtr& clip, float eventInTime,
                                          const std::string& eventName);
    static void UnSubscription(const ClipPtr& clip);

    static void InitGraph(const AnimatorPtr& animator);
    static std::shared_ptr<MainController> AddAnimationPlayableController(const AnimatorPtr& animator);
    static std::shared_ptr<MainController> GetAnimationPlayableController(const AnimatorPtr& animator);
    static void GraphStop(const AnimatorPtr& animator);
    static void GraphPlay(const AnimatorPtr& animator);

    static const std::shared_ptr<Log::ILog>& Logger();
};

ORBINA_TYPE(AnimatorExtension, "Orbina.Modules.Animators.AnimatorExtension", "orbina_modules_animation") {
    using X = AnimatorExtension;
    using A = X::Action;
    using S = X::StringAction;
    using L = std::shared_ptr<AnimationEventListener>;
    const auto minusOne = Runtime::Box(-1);
    const auto yes = Runtime::Box(true);
    ORBINA_METHOD(GetClips);
    t.Method<static_cast<ClipPtr (*)(const AnimatorPtr&, const std::string&)>(&X::GetClip)>("GetClip");
    t.Method<static_cast<ClipPtr (*)(const AnimatorPtr&, const std::string&, int)>(&X::GetClip)>("GetClip");
    ORBINA_METHOD(GetAnimatorClipInfos);
    ORBINA_METHOD(GetAnimationLenghtByName);
    t.Method<&X::IsPlayAnimation>("IsPlayAnimation").Defaults({Runtime::Box(0)});
    t.Method<&X::GotoAndStop>("GotoAndStop").Defaults({minusOne});
    t.Method<&X::GotoAndPlay>("GotoAndPlay").Defaults({minusOne, Runtime::Box(1.0f)});
    t.Method<static_cast<L (*)(const AnimatorPtr&, const std::string&, float, A, int, bool)>(
        &X::AddAnimationEvent)>("AddAnimationEvent")
        .Defaults({minusOne, yes});
    t.Method<static_cast<L (*)(const AnimatorPtr&, const std::string&, float, S, const std::string&, int,
                               bool)>(&X::AddAnimationEvent)>("AddAnimationEvent")
        .Defaults({minusOne, yes});
    t.Method<static_cast<void (*)(const AnimatorPtr&, const std::string&, const std::string&, float,
                                  const std::string&)>(&X::AddAnimationEvent)>("AddAnimationEvent")
        .Defaults({Runtime::Box(0.0f), Runtime::Box(std::string())});
    t.Method<static_cast<L (*)(const AnimatorPtr&, const std::string&, A, int, bool)>(
        &X::AddAnimationStartEvent)>("AddAnimationStartEvent")
        .Defaults({minusOne, yes});
    t.Method<static_cast<L (*)(const AnimatorPtr&, const std::string&, S, const std::string&, int, bool)>(
        &X::AddAnimationStartEvent)>("AddAnimationStartEvent")
        .Defaults({minusOne, yes});
    t.Method<static_cast<L (*)(const AnimatorPtr&, const std::string&, A, int, bool)>(
        &X::AddAnimationEndEvent)>("AddAnimationEndEvent")
        .Defaults({minusOne, yes});
    t.Method<static_cast<L (*)(const AnimatorPtr&, const std::string&, S, const std::string&, int, bool)>(
        &X::AddAnimationEndEvent)>("AddAnimationEndEvent")
        .Defaults({minusOne, yes});
    ORBINA_METHOD(GetListener);
    ORBINA_METHOD(hasEventInClipNameAndTime);
    ORBINA_METHOD(UnSubscription);
    ORBINA_METHOD(InitGraph);
    ORBINA_METHOD(AddAnimationPlayableController);
    ORBINA_METHOD(GetAnimationPlayableController);
    ORBINA_METHOD(GraphStop);
    ORBINA_METHOD(GraphPlay);
}

} // namespace Orbina::Modules::Animators
