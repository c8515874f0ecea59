#pragma once
// A debug label on a child of an animated object: shows the name of the clip its parent plays
// (the main controller's current clip, or else the first clip of the animator's layer 0) in a
// world-space text, and keeps its scale at the parent's world scale over that scale's size on x,
// so the label is never mirrored along x. A parent whose world scale has no size on x leaves the
// label's scale as it is.

#include "modules/animation/AnimationPlayableController.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/EngineTypes.h" // the registrations the text mesh's colour needs
#include "platform/engine/TextMesh.h"
#include "platform/engine/animation/Animator.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Modules::AnimationDebug {

class ShowAnimationName : public Engine::Behaviour {
public:
    // The text that shows the name; set in the scene.
    Engine::Ref<Engine::TextMesh> textCpmt;
    Engine::Ref<Engine::Transform> parentTramsform;
    Engine::Ref<Engine::Animator> animator;
    Engine::Ref<AnimationPlayable::MainAnimationPlayableController> controller;

    void Start() override;
    void Update() override;

private:
    void Show(const std::string& name);
};

ORBINA_TYPE(ShowAnimationName, "ShowAnimationName", "orbina_modules_animation") {
    t.Base<Engine::Object>();
}

} // namespace Orbina::Modules::AnimationDebug
