#pragma once
// Touch gestures on a touch area: a long-press detector and a graphic that flashes while touched.
// Both take their object's touch receiver (adding and waking one when needed) and listen to its
// touch-began and touch-ended chains; their listeners leave the receiver's flags as they are.

#include "modules/touch/TouchEvent.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/runtime/Event.h"

namespace Orbina::Framework::Tools {

class DILongPress : public Engine::Behaviour {
public:
    using ButtonClickedEvent = Runtime::Event<>;

    // Fired once per touch held for LongPressDuration seconds of real time.
    ButtonClickedEvent& onLongPress() { return _onLongPress; }
    float LongPressDuration = 0.9f;

    bool _pressed = false;
    float _pressedTime = 0.0f;
    bool _handled = false;
    Engine::Ref<Modules::Touch::TouchEvent> touchEvent;

    DILongPress() = default;
    DILongPress(const DILongPress& other) : Behaviour(other), LongPressDuration(other.LongPressDuration) {}

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    int OnTouchBegin(Engine::Vector2 position, int fingerId);
    // A touch that ends before the long press fired cancels it.
    int OnTouchEnded(Engine::Vector2 position, int fingerId);

private:
    ButtonClickedEvent _onLongPress;
};

class DLFlashGraphic : public Engine::Behaviour {
public:
    float DecayTime = 0.15f;
    Engine::Color DefaultColor{1.0f, 1.0f, 1.0f, 0.0f};
    Engine::Color FlashColor{1.0f, 1.0f, 1.0f, 1.0f};
    Engine::Ref<Engine::Graphic> Target;
    bool _isHoldingUntilNextPress = false;
    Engine::Ref<Modules::Touch::TouchEvent> touchEvent;

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;
    void Flash();
    void FlashAndHoldUntilNextPress();
    int OnTouchBegin(Engine::Vector2 position, int fingerId);
    int OnTouchEnded(Engine::Vector2 position, int fingerId);
    void RemapReferences(const Engine::RemapTable& table) override { table.Remap(Target); }

private:
    void FadeTo(const Engine::Color& color, float duration);
};

ORBINA_TYPE(DILongPress, "Orbina.Framework.Tools.DILongPress", "orbina_framework_tools") {
    t.Base<Engine::Object>();
    ORBINA_FIELD(LongPressDuration);
}
ORBINA_TYPE(DLFlashGraphic, "Orbina.Framework.Tools.DLFlashGraphic", "orbina_framework_tools") {
    t.Base<Engine::Object>();
    ORBINA_FIELD(DecayTime);
    ORBINA_FIELD(DefaultColor);
    ORBINA_FIELD(FlashColor);
    ORBINA_METHOD(Flash);
    ORBINA_METHOD(FlashAndHoldUntilNextPress);
}

} // namespace Orbina::Framework::Tools
