#pragma once
// The standard UI controls as far as the system drives them: a button with its click event, a
// toggle, a scroll bar, a scroll view and a text input field.

#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/ui/ExecuteEvents.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/runtime/Event.h"

namespace Engine {

// A control that can be pressed; targetGraphic is the graphic that shows it (and is hit).
class Selectable : public Behaviour, public IPointerDownHandler, public IPointerUpHandler {
public:
    Ref<Graphic> targetGraphic;
    bool interactable = true;

    bool IsPressed() const { return pressed_; }
    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;

private:
    bool pressed_ = false;
};

class Button : public Selectable, public IPointerClickHandler {
public:
    Runtime::Event<> onClick;
    void OnPointerClick(PointerEventData& eventData) override;
};

class Toggle : public Selectable, public IPointerClickHandler {
public:
    Runtime::Event<bool> onValueChanged;
    bool isOn() const { return isOn_; }
    // Raises onValueChanged when the state changes.
    void SetIsOn(bool value);
    void OnPointerClick(PointerEventData& eventData) override;

private:
    bool isOn_ = false;
};

class Scrollbar : public Selectable {
public:
    enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    Direction direction = Direction::LeftToRight;
    Runtime::Event<float> onValueChanged;
    float value() const { return value_; }
    // Clamped to 0..1; raises onValueChanged when it changes.
    void SetValue(float value);

private:
    float value_ = 0.0f;
};

class ScrollRect : public Behaviour {
public:
    bool horizontal = true;
    bool vertical = true;
    float horizontalNormalizedPosition() const { return horizontal_; }
    float verticalNormalizedPosition() const { return vertical_; }
    // Clamped to 0..1.
    void SetHorizontalNormalizedPosition(float value);
    void SetVerticalNormalizedPosition(float value);

private:
    float horizontal_ = 0.0f;
    float vertical_ = 1.0f;
};

class InputField : public Selectable {
public:
    std::string text;
    bool isFocused() const { return focused_; }
    // Makes the field take typed text.
    void ActivateInputField() { focused_ = true; }
    void DeactivateInputField() { focused_ = false; }

private:
    bool focused_ = false;
};

ORBINA_TYPE(Button, "Vireo.UI.Button", "Vireo.UI") {
    t.Base<Object>();
    t.Event<&Button::onClick>("onClick");
}
ORBINA_TYPE(Toggle, "Vireo.UI.Toggle", "Vireo.UI") {
    t.Base<Object>();
    t.Property<&Toggle::isOn, &Toggle::SetIsOn>("isOn");
}
ORBINA_TYPE(Scrollbar, "Vireo.UI.Scrollbar", "Vireo.UI") {
    t.Base<Object>();
    t.Property<&Scrollbar::value, &Scrollbar::SetValue>("value");
}
ORBINA_TYPE(ScrollRect, "Vireo.UI.ScrollRect", "Vireo.UI") {
    t.Base<Object>();
    t.Property<&ScrollRect::horizontalNormalizedPosition, &ScrollRect::SetHorizontalNormalizedPosition>(
        "horizontalNormalizedPosition");
    t.Property<&ScrollRect::verticalNormalizedPosition, &ScrollRect::SetVerticalNormalizedPosition>(
        "verticalNormalizedPosition");
}
ORBINA_TYPE(InputField, "Vireo.UI.InputField", "Vireo.UI") {
    t.Base<Object>();
    ORBINA_FIELD(text);
    ORBINA_METHOD(ActivateInputField);
}

} // namespace Engine
