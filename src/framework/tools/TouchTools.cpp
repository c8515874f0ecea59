/*
 * Connects two components to the touch receiver on their own object and turns its began and ended
 * calls into gestures. Awake finds or adds the receiver and registers both callbacks, and
 * OnDestroy takes them off again. The long press only notes the start time on touch and is decided
 * in Update, while the flash acts directly in the callbacks.
 */
#include "framework/tools/TouchTools.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

namespace Orbina::Framework::Tools {

using namespace Engine;
using Modules::Touch::TouchEvent;

namespace {

// The object's touch receiver, added when missing, awake.
Ref<TouchEvent> WakeTouch(Behaviour& owner) {
    auto go = owner.GameObject().Lock();
    if (!go) {
        return nullptr;
    }
    auto touch = go->GetComponent<TouchEvent>().Lock();
    if (!touch) {
        touch = go->AddComponent<TouchEvent>().Lock();
    }
    touch->isSleep = false;
    return touch;
}

// Takes the component's listeners off its receiver.
template <class T>
void Unlisten(T* self, const Ref<TouchEvent>& receiver) {
    // The receiver may already be gone when its listener is destroyed. The callbacks are bound
    // afresh, so object and methods must match those added in Awake.
    if (auto touch = receiver.Lock()) {
        touch->callbackBegan.Remove(TouchEvent::TouchCallback::Bind(self, &T::OnTouchBegin));
        touch->callbackEnded.Remove(TouchEvent::TouchCallback::Bind(self, &T::OnTouchEnded));
    }
}

float RealTime() {
    return static_cast<float>(Time::RealtimeSinceStartup());
}

} // namespace

void DILongPress::Awake() {
    touchEvent = WakeTouch(*this);
    if (auto touch = touchEvent.Lock()) {
        touch->callbackBegan.Add(TouchEvent::TouchCallback::Bind(this, &DILongPress::OnTouchBegin));
        touch->callbackEnded.Add(TouchEvent::TouchCallback::Bind(this, &DILongPress::OnTouchEnded));
    }
}

void DILongPress::OnDestroy() {
    Unlisten(this, touchEvent);
}

int DILongPress::OnTouchBegin(Vector2, int) {
    _handled = false;
    _pressed = true;
    _pressedTime = RealTime();
    return 0;
}

int DILongPress::OnTouchEnded(Vector2, int) {
    _pressed = false;
    return 0;
}

void DILongPress::Update() {
    // A press that began at 10.0 s fires in the first update at or after 10.9 s with the default
    // duration. Clearing _pressed before raising the event keeps it from firing again while the
    // finger stays down.
    if (_pressed && RealTime() - _pressedTime >= LongPressDuration) {
        _handled = true;
        _pressed = false;
        _onLongPress.Raise();
    }
}

void DLFlashGraphic::Awake() {
    touchEvent = WakeTouch(*this);
    if (auto touch = touchEvent.Lock()) {
        touch->callbackBegan.Add(TouchEvent::TouchCallback::Bind(this, &DLFlashGraphic::OnTouchBegin));
        touch->callbackEnded.Add(TouchEvent::TouchCallback::Bind(this, &DLFlashGraphic::OnTouchEnded));
    }
}

void DLFlashGraphic::OnDestroy() {
    Unlisten(this, touchEvent);
}

void DLFlashGraphic::FadeTo(const Color& color, float duration) {
    if (auto target = Target.Lock()) {
        target->CrossFadeColor(color, duration, true, true);
    }
}

void DLFlashGraphic::OnEnable() {
    // A held flash survives disabling and enabling; otherwise the target starts in its default
    // colour.
    if (!_isHoldingUntilNextPress) {
        FadeTo(DefaultColor, 0.0f);
    }
}

int DLFlashGraphic::OnTouchBegin(Vector2, int) {
    FadeTo(FlashColor, 0.0f);
    // A new touch ends the hold, so the release of this same touch fades the graphic out.
    _isHoldingUntilNextPress = false;
    return 0;
}

int DLFlashGraphic::OnTouchEnded(Vector2, int) {
    // A hold requested while the finger is down outlasts the release.
    if (!_isHoldingUntilNextPress) {
        FadeTo(DefaultColor, DecayTime);
    }
    return 0;
}

void DLFlashGraphic::Flash() {
    // The fade of zero length puts the target at the flash colour first, so the second fade has a
    // full flash to decay from.
    FadeTo(FlashColor, 0.0f);
    FadeTo(DefaultColor, DecayTime);
    _isHoldingUntilNextPress = false;
}

void DLFlashGraphic::FlashAndHoldUntilNextPress() {
    FadeTo(FlashColor, 0.0f);
    _isHoldingUntilNextPress = true;
}

} // namespace Orbina::Framework::Tools
