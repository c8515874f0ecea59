/*
 * Start finds the parent's animator and main controller, and Update then copies the playing clip's
 * name into the text each frame and corrects the label's scale. Without an animator on the parent,
 * Update does nothing.
 */
#include "modules/animation/ShowAnimationName.h"

#include <cmath>

#include "platform/engine/Transform.h"

namespace Orbina::Modules::AnimationDebug {

void ShowAnimationName::Start() {
    auto self = Transform().Lock();
    parentTramsform = self ? self->Parent() : nullptr;
    if (auto parent = parentTramsform.Lock()) {
        animator = parent->GetComponent<Engine::Animator>();
        controller = parent->GetComponent<AnimationPlayable::MainAnimationPlayableController>();
    }
    if (self) {
        self->SetLocalPosition(Engine::Vector3(0.0f, 0.0f, 0.0f));
    }
}

void ShowAnimationName::Show(const std::string& name) {
    if (auto text = textCpmt.Lock()) {
        text->text = name;
    }
}

void ShowAnimationName::Update() {
    auto animatorNow = animator.Lock();
    if (!animatorNow) {
        return;
    }
    if (auto main = controller.Lock()) {
        // A controller without a current clip leaves the previous name showing; the animator's
        // layer is consulted only when there is no controller.
        if (auto clip = main->getCurrentRunClip()) {
            Show(clip->Name());
        }
    } else {
        const auto infos = animatorNow->GetCurrentAnimatorClipInfo(0);
        if (infos.empty()) {
            return;
        }
        Show(infos.front().clip ? infos.front().clip->Name() : std::string());
    }
    auto parent = parentTramsform.Lock();
    auto self = Transform().Lock();
    if (!parent || !self) {
        return;
    }
    const Engine::Vector3 scale = parent->LossyScale();
    if (scale.x == 0.0f) {
        return;
    }
    // Dividing by the absolute value keeps the sign: a parent scale of (-2, 2, 2) gives (-1, 1,
    // 1), and the two negative x factors cancel. A parent of (2, 4, 2) gives (1, 2, 1).
    const float size = std::fabs(scale.x);
    self->SetLocalScale(Engine::Vector3(scale.x / size, scale.y / size, scale.z / size));
}

} // namespace Orbina::Modules::AnimationDebug
