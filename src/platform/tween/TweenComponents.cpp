/*
 * Builds a tween from a component's fields when the component starts, then steers it through the
 * shared pointer tween_. Start gets the motion from the subclass's CreateTween and applies the
 * common settings itself, so a new kind of tween component only has to supply CreateTween. The
 * manager at the end works through the Play and Pause of the components on its own object.
 */
#include "platform/tween/TweenComponents.h"

#include "platform/engine/GameObject.h"

namespace Tween {

// tween_ is left out, so it starts null. If the copy shared the pointer, destroying one component
// would kill the tween of the other.
TweenComponent::TweenComponent(const TweenComponent& other)
    : Engine::Behaviour(other), duration(other.duration), delay(other.delay), ease(other.ease),
      loops(other.loops), loopType(other.loopType), autoPlay(other.autoPlay), autoKill(other.autoKill),
      id(other.id) {}

void TweenComponent::Play() {
    if (tween_)
        tween_->Play();
}

void TweenComponent::Pause() {
    if (tween_)
        tween_->Pause();
}

// The settings are applied only here; Play and Pause do not apply them again. CreateTween must not
// return null, since the chain uses its result straight away.
void TweenComponent::Start() {
    tween_ = CreateTween();
    tween_->SetEase(ease)->SetDelay(delay)->SetLoops(loops, loopType)->SetAutoKill(autoKill);
    if (!id.empty())
        tween_->SetId(id);
    if (!autoPlay)
        tween_->Pause();
}

void TweenComponent::OnDestroy() {
    if (tween_)
        tween_->Kill(false);
}

std::shared_ptr<Engine::Transform> TweenComponent::OwnTransform() const {
    return Transform().Lock();
}

std::shared_ptr<::Tween::Tween> TweenAnimation::CreateTween() {
    const auto target = OwnTransform();
    switch (animationType) {
    case AnimationType::Move:
        return ShortcutExtensions::Move(target, endValue, duration);
    // Goes to the return below the switch, which also takes values outside the enum: 7 matches no
    // case and becomes a local move.
    case AnimationType::LocalMove:
        break;
    case AnimationType::Rotate:
        return ShortcutExtensions::Rotate(target, endValue, duration);
    case AnimationType::LocalRotate:
        return ShortcutExtensions::LocalRotate(target, endValue, duration);
    case AnimationType::Scale:
        return ShortcutExtensions::Scale(target, endValue, duration);
    }
    return ShortcutExtensions::LocalMove(target, endValue, duration);
}

std::shared_ptr<::Tween::Tween> TweenPath::CreateTween() {
    const auto target = OwnTransform();
    return isLocal ? ShortcutExtensions::LocalPath(target, waypoints, duration, pathType, pathMode)
                   : ShortcutExtensions::Path(target, waypoints, duration, pathType, pathMode);
}

void TweenVisualManager::OnEnable() {
    if (auto go = GameObject().Lock())
        for (const auto& c : go->GetComponents<TweenComponent>())
            if (auto* component = c.Get())
                component->Play();
}

void TweenVisualManager::OnDisable() {
    if (auto go = GameObject().Lock())
        for (const auto& c : go->GetComponents<TweenComponent>())
            if (auto* component = c.Get())
                component->Pause();
}

} // namespace Tween
