#pragma once
// Clip event handlers of an object for the "DoAction" and "DoStringAction" markers: one chain
// without arguments and one with the marker's text, optionally limited to a number of runs (the
// listener goes at the end of the frame after its last run).
//
// The clips that received markers through AnimatorExtension's handler-name form are listed for
// the whole class; once a listener has been made, every scene unload takes the markers added
// that way off those clips again (authored markers stay) and empties the list.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/animation/AnimationClip.h"
#include "platform/engine/animation/Animator.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Modules::Animators {

class AnimationEventListener : public Engine::Behaviour {
public:
    // The record a "DoStringAction" marker's text is read into.
    struct AnimationInfo {
        std::string animationName;
        int eventType = 0;
    };

    Runtime::Event<> Action;
    Runtime::Event<std::string> StringAction;
    // Runs left; 0 or less means unlimited.
    int Times = 0;
    std::vector<std::string> ClipNames;
    // Every clip that received a marker through the handler-name form, once per call.
    static inline std::vector<std::shared_ptr<Engine::AnimationClip>> clips;

    AnimationEventListener();
    AnimationEventListener(const AnimationEventListener& other);

    // The handler of the "DoAction" markers.
    void DoAction();
    // The handler of the "DoStringAction" markers: the text is JSON naming a clip
    // ({"animationName": ...}); the chain runs when the animator has that clip. Text that is not
    // JSON is a FormatException and nothing runs.
    void DoStringAction(const std::string& text);
    void Once() { Times = 1; }

    // Records a marker added to a clip by the handler-name form, for the scene unload.
    static void RecordAddedMarker(const std::shared_ptr<Engine::AnimationClip>& clip,
                                  const Engine::AnimationEvent& marker);

    void Awake() override;
    void OnDestroy() override;

private:
    void CountRun();
    static void WatchSceneUnloads();

    Engine::Ref<Engine::Animator> _animator;
};

ORBINA_TYPE(AnimationEventListener::AnimationInfo,
            "Orbina.Modules.Animators.AnimationEventListener+AnimationInfo", "orbina_modules_animation") {
    ORBINA_FIELD(animationName);
    ORBINA_FIELD(eventType);
}

ORBINA_TYPE(AnimationEventListener, "Orbina.Modules.Animators.AnimationEventListener",
            "orbina_modules_animation") {
    using L = AnimationEventListener;
    t.Base<Engine::Object>();
    t.Event<&L::Action>("Action");
    t.Event<&L::StringAction>("StringAction");
    ORBINA_FIELD(Times);
    ORBINA_FIELD(ClipNames);
    t.Field<&L::clips>("clips");
    ORBINA_METHOD(DoAction);
    ORBINA_METHOD(DoStringAction);
    ORBINA_METHOD(Once);
}

} // namespace Orbina::Modules::Animators
