#pragma once
// The debug console's own controls: a button that fires after being held, a button that fires
// after several quick taps, a graphic that flashes while pressed, and a vertical list that shows
// only the rows in view (its rows, row height and selection are reached by name).

#include <vector>

#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/runtime/Boxed.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/TypeRegistry.h"

namespace Console {

class LongPressButton : public Engine::Behaviour,
                        public Engine::IPointerDownHandler,
                        public Engine::IPointerUpHandler,
                        public Engine::IPointerClickHandler {
public:
    // Seconds the button must be held before onLongPress fires.
    float holdSeconds = 0.9f;
    Runtime::Event<> onLongPress;
    Runtime::Event<> onClick;

    bool IsPressed() const { return pressed_; }
    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void OnPointerUp(Engine::PointerEventData& eventData) override;
    // A click after a long press fired is not a click.
    void OnPointerClick(Engine::PointerEventData& eventData) override;
    void Update() override;

private:
    bool pressed_ = false;
    bool fired_ = false;
    float held_ = 0.0f;
};

class MultiTapButton : public Engine::Behaviour, public Engine::IPointerClickHandler {
public:
    int requiredTaps = 3;
    // Longest pause between taps of one series, in seconds.
    float tapInterval = 0.5f;
    Runtime::Event<> onClick;

    int TapCount() const { return taps_; }
    void OnPointerClick(Engine::PointerEventData& eventData) override;
    void Update() override;

private:
    int taps_ = 0;
    float sinceTap_ = 0.0f;
};

class FlashGraphic : public Engine::Behaviour,
                     public Engine::IPointerDownHandler,
                     public Engine::IPointerUpHandler {
public:
    bool IsFlashing() const { return flashing_; }
    void OnPointerDown(Engine::PointerEventData&) override { flashing_ = true; }
    void OnPointerUp(Engine::PointerEventData&) override { flashing_ = false; }

private:
    bool flashing_ = false;
};

class VirtualVerticalLayoutGroup : public Engine::Behaviour {
public:
    // Whether touching a row selects it.
    bool EnableSelection = false;

    float ItemHeight() const { return itemHeight_; }
    void SetItemHeight(float height) { itemHeight_ = height; }
    const Runtime::Boxed& SelectedItem() const { return selected_; }
    void SetSelectedItem(const Runtime::Boxed& item) { selected_ = item; }
    void AddItem(const Runtime::Boxed& item) { _itemList.push_back(item); }
    void ClearItems() { _itemList.clear(); }

private:
    ORBINA_TYPE_FRIEND(VirtualVerticalLayoutGroup);
    float itemHeight_ = 30.0f;
    std::vector<Runtime::Boxed> _itemList;
    Runtime::Boxed selected_;
};

ORBINA_TYPE(LongPressButton, "Console.LongPressButton", "orbina_console") {
    t.Base<Engine::Object>();
    t.Event<&LongPressButton::onLongPress>("onLongPress");
    t.Event<&LongPressButton::onClick>("onClick");
}
ORBINA_TYPE(MultiTapButton, "Console.MultiTapButton", "orbina_console") {
    t.Base<Engine::Object>();
    t.Event<&MultiTapButton::onClick>("onClick");
}
ORBINA_TYPE(FlashGraphic, "Console.FlashGraphic", "orbina_console") {
    t.Base<Engine::Object>();
}
ORBINA_TYPE(VirtualVerticalLayoutGroup, "Console.VirtualVerticalLayoutGroup", "orbina_console") {
    using V = VirtualVerticalLayoutGroup;
    t.Base<Engine::Object>();
    ORBINA_FIELD(EnableSelection);
    t.Property<&V::ItemHeight, &V::SetItemHeight>("ItemHeight");
    t.Property<&V::SelectedItem, &V::SetSelectedItem>("SelectedItem");
    t.Field<&V::_itemList>("_itemList", Runtime::MemberFlags::NonPublic);
}

} // namespace Console
