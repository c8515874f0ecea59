/*
 * Pairs each console control with the touch phases it responds to. The list of base interfaces
 * decides this: in Start the base tests the object for each interface and registers one callback
 * per match, so adding an interface and its method is enough to subscribe. Start also fills
 * target, so an adapter that overrides it has to call the base version. AttachTo is overridden
 * where the control names its own graphic; the other adapters put their receiver on the first
 * image found.
 */
#pragma once
// The nine touch adapters of the console's controls.

#include <cmath>

#include "modules/console/TDVFTouchEvent.h"
#include "platform/console/ConsoleControls.h"
#include "platform/engine/ui/Controls.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Modules::DVDebugger {

// Acts on release alone; a touch that begins on the button has no effect until it ends.
class TEButton : public TDVFTouchEvent<Engine::Button>, public IDVTouchEventEnded {
public:
    int OnTouchEnded(Engine::Vector2 position, int fingerId) override;

protected:
    std::shared_ptr<Engine::Transform> AttachTo() const override;
};

// Passes both ends of the touch on as pointer down and pointer up, so the graphic sees a complete
// press.
class TEFlashGraphic : public TDVFTouchEvent<Console::FlashGraphic>,
                       public IDVFTouchEventBegin,
                       public IDVTouchEventEnded {
public:
    int OnTouchBegin(Engine::Vector2 position, int fingerId) override;
    int OnTouchEnded(Engine::Vector2 position, int fingerId) override;
};

// Forwards press and release as pointer events, then activates the field for typing after the
// release.
class TEInputField : public TDVFTouchEvent<Engine::InputField>,
                     public IDVFTouchEventBegin,
                     public IDVFTouchEventMoved,
                     public IDVTouchEventEnded {
public:
    int OnTouchBegin(Engine::Vector2 position, int fingerId) override;
    int OnTouchMoved(Engine::Vector2 position, int fingerId) override;
    int OnTouchEnded(Engine::Vector2 position, int fingerId) override;

protected:
    std::shared_ptr<Engine::Transform> AttachTo() const override;
};

// Needs the begin phase as well as the end, because the control must see the pointer go down
// before it can measure how long it is held.
class TELongPressButton : public TDVFTouchEvent<Console::LongPressButton>,
                          public IDVFTouchEventBegin,
                          public IDVTouchEventEnded {
public:
    int OnTouchBegin(Engine::Vector2 position, int fingerId) override;
    int OnTouchEnded(Engine::Vector2 position, int fingerId) override;
};

// Sends one pointer click per lifted finger and leaves the counting of taps to the control.
class TEMultiTapButton : public TDVFTouchEvent<Console::MultiTapButton>, public IDVTouchEventEnded {
public:
    int OnTouchEnded(Engine::Vector2 position, int fingerId) override;
};

// Sets the bar from the finger's absolute position in all three phases, so the bar jumps to the
// touch instead of moving by the distance dragged.
class TEScrollBar : public TDVFTouchEvent<Engine::Scrollbar>,
                    public IDVFTouchEventBegin,
                    public IDVFTouchEventMoved,
                    public IDVTouchEventEnded {
public:
    int OnTouchBegin(Engine::Vector2 position, int fingerId) override;
    int OnTouchMoved(Engine::Vector2 position, int fingerId) override;
    int OnTouchEnded(Engine::Vector2 position, int fingerId) override;

private:
    // Leaves the value unchanged when the bar, the main camera or this object's RectTransform is
    // missing.
    void SetValueFrom(Engine::Vector2 position);
};

// Scrolls by the distance between successive touch positions, so the view stays still when a touch
// begins.
class TEScrollRect : public TDVFTouchEvent<Engine::ScrollRect>,
                     public IDVFTouchEventBegin,
                     public IDVFTouchEventMoved,
                     public IDVTouchEventEnded {
public:
    // Position at the previous begin or move call. Begin overwrites it, so the initial value
    // counts only for a move that no begin came before. All fingers share this one point, since
    // the handlers ignore the finger id.
    Engine::Vector2 lastPostion{1.0f, 1.0f};
    int OnTouchBegin(Engine::Vector2 position, int fingerId) override;
    int OnTouchMoved(Engine::Vector2 position, int fingerId) override;
    int OnTouchEnded(Engine::Vector2 position, int fingerId) override;
};

// Flips the current state once for each touch that ends.
class TEToggle : public TDVFTouchEvent<Engine::Toggle>, public IDVTouchEventEnded {
public:
    int OnTouchEnded(Engine::Vector2 position, int fingerId) override;
};

// Selects the row at the height where the finger was lifted, or clears the selection when no row
// is there.
class TEVirtualVerticalLayoutGroup : public TDVFTouchEvent<Console::VirtualVerticalLayoutGroup>,
                                     public IDVTouchEventEnded {
public:
    // Lookup flags for the list's members: instance, public and non-public.
    static constexpr int Flags = 4 | 16 | 32;
    // Returns 1 on every path, whereas the other adapters' handlers return 0.
    int OnTouchEnded(Engine::Vector2 position, int fingerId) override;
};

ORBINA_TYPE(TEButton, "Orbina.Modules.DVDebugger.TEButton", "orbina_modules_console") {
    t.Base<Engine::Object>();
}
ORBINA_TYPE(TEFlashGraphic, "Orbina.Modules.DVDebugger.TEFlashGraphic", "orbina_modules_console") {
    t.Base<Engine::Object>();
}
ORBINA_TYPE(TEInputField, "Orbina.Modules.DVDebugger.TEInputField", "orbina_modules_console") {
    t.Base<Engine::Object>();
}
ORBINA_TYPE(TELongPressButton, "Orbina.Modules.DVDebugger.TELongPressButton", "orbina_modules_console") {
    t.Base<Engine::Object>();
}
ORBINA_TYPE(TEMultiTapButton, "Orbina.Modules.DVDebugger.TEMultiTapButton", "orbina_modules_console") {
    t.Base<Engine::Object>();
}
ORBINA_TYPE(TEScrollBar, "Orbina.Modules.DVDebugger.TEScrollBar", "orbina_modules_console") {
    t.Base<Engine::Object>();
}
ORBINA_TYPE(TEScrollRect, "Orbina.Modules.DVDebugger.TEScrollRect", "orbina_modules_console") {
    t.Base<Engine::Object>();
    ORBINA_FIELD(lastPostion);
}
ORBINA_TYPE(TEToggle, "Orbina.Modules.DVDebugger.TEToggle", "orbina_modules_console") {
    t.Base<Engine::Object>();
}
ORBINA_TYPE(TEVirtualVerticalLayoutGroup, "Orbina.Modules.DVDebugger.TEVirtualVerticalLayoutGroup",
            "orbina_modules_console") {
    t.Base<Engine::Object>();
}

} // namespace Orbina::Modules::DVDebugger
