/*
 * Records tween settings once so that they can be put on several tweens. The setters fill optional
 * fields and hand back the same object for chaining, and ApplyTo passes on just the fields that
 * were filled, so a tween keeps its own values for the rest. Each setter ends in shared_from_this,
 * so the object must already be owned by a shared_ptr.
 */
#include "platform/tween/Tween.h"

namespace Tween {

std::shared_ptr<TweenParams> TweenParams::SetEase(Ease ease) {
    ease_ = ease;
    // ApplyTo looks at the custom function first, so a leftover one would hide the ease just
    // chosen.
    customEase_ = nullptr;
    return shared_from_this();
}

std::shared_ptr<TweenParams> TweenParams::SetEase(EaseFunction ease) {
    customEase_ = std::move(ease);
    return shared_from_this();
}

std::shared_ptr<TweenParams> TweenParams::SetDelay(float seconds) {
    delay_ = seconds;
    return shared_from_this();
}

std::shared_ptr<TweenParams> TweenParams::SetLoops(int loops, LoopType loopType) {
    loops_ = loops;
    loopType_ = loopType;
    return shared_from_this();
}

std::shared_ptr<TweenParams> TweenParams::SetLoops(int loops) {
    loops_ = loops;
    return shared_from_this();
}

std::shared_ptr<TweenParams> TweenParams::OnComplete(TweenCallback action) {
    onComplete_ = std::move(action);
    return shared_from_this();
}

std::shared_ptr<TweenParams> TweenParams::SetId(std::string id) {
    id_ = std::move(id);
    return shared_from_this();
}

std::shared_ptr<TweenParams> TweenParams::SetId(int id) {
    id_ = id;
    return shared_from_this();
}

std::shared_ptr<TweenParams> TweenParams::SetAutoKill(bool autoKillOnCompletion) {
    autoKill_ = autoKillOnCompletion;
    return shared_from_this();
}

std::shared_ptr<TweenParams> TweenParams::SetUpdate(bool isIndependentUpdate) {
    independentUpdate_ = isIndependentUpdate;
    return shared_from_this();
}

std::shared_ptr<TweenParams> TweenParams::Clear() {
    *this = TweenParams();
    // The assignment resets the fields but not the ownership link of enable_shared_from_this, so
    // this call still finds the owner.
    return shared_from_this();
}

void TweenParams::ApplyTo(Tween& tween) const {
    if (customEase_)
        tween.SetEase(customEase_);
    else if (ease_)
        tween.SetEase(*ease_);
    if (delay_)
        tween.SetDelay(*delay_);
    // With a count but no loop type, as after SetLoops(3), the tween's own loop type is passed
    // back to it.
    if (loops_)
        tween.SetLoops(*loops_, loopType_.value_or(tween.LoopKind()));
    if (onComplete_)
        tween.OnComplete(onComplete_);
    if (const auto* text = std::get_if<std::string>(&id_))
        tween.SetId(*text);
    else if (const auto* number = std::get_if<int>(&id_))
        tween.SetId(*number);
    if (autoKill_)
        tween.SetAutoKill(*autoKill_);
    if (independentUpdate_)
        tween.SetUpdate(*independentUpdate_);
}

} // namespace Tween
