/*
 * Turns pointer events into long presses and tap series, with Update measuring the time between
 * events.
 */
#include "platform/console/ConsoleControls.h"

#include "platform/engine/Time.h"

namespace Console {

void LongPressButton::OnPointerDown(Engine::PointerEventData&) {
    pressed_ = true;
    fired_ = false;
    held_ = 0.0f;
}

void LongPressButton::OnPointerUp(Engine::PointerEventData&) {
    pressed_ = false;
}

void LongPressButton::OnPointerClick(Engine::PointerEventData&) {
    // The flag outlives the release and is cleared by the next press, so the click that ends a
    // long press is still recognised.
    if (!fired_) {
        onClick.Raise();
    }
}

void LongPressButton::Update() {
    if (!pressed_ || fired_) {
        return;
    }
    // Unscaled time keeps the hold counting while the game's time scale is zero.
    held_ += Engine::Time::UnscaledDeltaTime();
    if (held_ >= holdSeconds) {
        fired_ = true;
        onLongPress.Raise();
    }
}

void MultiTapButton::OnPointerClick(Engine::PointerEventData&) {
    ++taps_;
    sinceTap_ = 0.0f;
    if (taps_ >= requiredTaps) {
        taps_ = 0;
        onClick.Raise();
    }
}

void MultiTapButton::Update() {
    if (taps_ == 0) {
        return;
    }
    sinceTap_ += Engine::Time::UnscaledDeltaTime();
    // A pause of exactly tapInterval still continues the series.
    if (sinceTap_ > tapInterval) {
        taps_ = 0;
    }
}

} // namespace Console
