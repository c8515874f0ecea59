/*
 * Turns pointer events into control state: presses set a flag, and clicks raise the button's event
 * or flip the toggle. Toggle and Scrollbar setters raise their event only on a real change,
 * whereas ScrollRect just stores its positions.
 */
#include "platform/engine/ui/Controls.h"

#include <algorithm>
#include <cmath>

namespace Engine {

void Selectable::OnPointerDown(PointerEventData&) {
    if (interactable) {
        pressed_ = true;
    }
}

void Selectable::OnPointerUp(PointerEventData&) {
    // Cleared even when not interactable, so a control disabled during a press does not stay
    // pressed.
    pressed_ = false;
}

void Button::OnPointerClick(PointerEventData&) {
    if (interactable && IsActiveAndEnabled()) {
        onClick.Raise();
    }
}

void Toggle::SetIsOn(bool value) {
    if (value == isOn_) {
        return;
    }
    // Stored before raising, so a handler that reads isOn sees the new state, and one that sets
    // the same value again returns early.
    isOn_ = value;
    onValueChanged.Raise(value);
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (interactable && IsActiveAndEnabled()) {
        SetIsOn(!isOn_);
    }
}

void Scrollbar::SetValue(float value) {
    // NaN would pass through the clamp and then differ from any stored value.
    if (std::isnan(value)) {
        return;
    }
    const float v = std::clamp(value, 0.0f, 1.0f);
    if (v == value_) {
        return;
    }
    value_ = v;
    onValueChanged.Raise(v);
}

void ScrollRect::SetHorizontalNormalizedPosition(float value) {
    if (!std::isnan(value)) {
        horizontal_ = std::clamp(value, 0.0f, 1.0f);
    }
}

void ScrollRect::SetVerticalNormalizedPosition(float value) {
    if (!std::isnan(value)) {
        vertical_ = std::clamp(value, 0.0f, 1.0f);
    }
}

} // namespace Engine
