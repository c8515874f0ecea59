/*
 * Declares the component that stands between the engine's UI event calls and script listeners,
 * along with its script registration. The engine enters through the On... overrides, which take
 * their record by reference; scripts enter the same overrides through FireFromScript, which takes
 * a shared record. Each kind has its own listener chain, and the private templates carry an event
 * further, as m_passEventType selects and passing_ allows. An object's trigger comes from Get or
 * from the extension class near the end. The registration blocks name the members one by one, so
 * they have to change together with the classes.
 */
#pragma once
// The component through which scripts receive the UI event system's events on one object. It
// handles all seventeen kinds, calls the listeners scripts added for the kind and then passes the
// event on by its pass type: not at all, to the front-most other object under the pointer, up the
// parent chain, or to the next trigger behind it under the pointer.

#include <memory>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/ExecuteEvents.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Framework::UIEvent {

// The numbers are written out, so reordering the names leaves the values alone. A value added here
// also needs its own line in this enum's registration block below.
enum class PassEventType { None = 0, Point = 1, Hierarchy = 2, PointOneByOne = 3 };

// Each event kind is spread over five places: its interface in this base list, its chain, its
// override, and its method and event lines in the registration. Adding or removing a kind means
// touching all five.
class UIEventTrigger : public Engine::Behaviour,
                       public Engine::IPointerEnterHandler,
                       public Engine::IPointerExitHandler,
                       public Engine::IPointerDownHandler,
                       public Engine::IPointerUpHandler,
                       public Engine::IPointerClickHandler,
                       public Engine::IInitializePotentialDragHandler,
                       public Engine::IBeginDragHandler,
                       public Engine::IDragHandler,
                       public Engine::IEndDragHandler,
                       public Engine::IDropHandler,
                       public Engine::IScrollHandler,
                       public Engine::IUpdateSelectedHandler,
                       public Engine::ISelectHandler,
                       public Engine::IDeselectHandler,
                       public Engine::IMoveHandler,
                       public Engine::ISubmitHandler,
                       public Engine::ICancelHandler {
public:
    using ObjectPtr = std::shared_ptr<Engine::GameObject>;
    using PointerChain = Runtime::Event<ObjectPtr, std::shared_ptr<Engine::PointerEventData>>;
    using BaseChain = Runtime::Event<ObjectPtr, std::shared_ptr<Engine::BaseEventData>>;
    using AxisChain = Runtime::Event<ObjectPtr, std::shared_ptr<Engine::AxisEventData>>;
    using PointerDelegate = PointerChain::Handler;
    using BaseDelegate = BaseChain::Handler;
    using AxisDelegate = AxisChain::Handler;

    // The object's trigger, added when missing; null for no object.
    static std::shared_ptr<UIEventTrigger> Get(const std::shared_ptr<Engine::GameObject>& go);

    // PassType and SetPassType are the pair behind the registered property PassType; the field
    // itself is not registered.
    PassEventType PassType() const { return m_passEventType; }
    void SetPassType(PassEventType type) { m_passEventType = type; }

    // None until it is set, so a newly added trigger calls its listeners and passes nothing on.
    PassEventType m_passEventType = PassEventType::None;
    // The eleven chains from here to onScroll carry a PointerEventData. A listener gets the scene
    // object first and the record second, both as shared pointers.
    PointerChain onEnter;
    PointerChain onExit;
    PointerChain onDown;
    PointerChain onUp;
    PointerChain onClick;
    PointerChain onInitializePotentialDrag;
    PointerChain onBeginDrag;
    PointerChain onDrag;
    PointerChain onEndDrag;
    PointerChain onDrop;
    PointerChain onScroll;
    // Selection, submit and cancel do not come from a pointer, so their listeners get only the
    // base record.
    BaseChain onSelect;
    BaseChain onUpdateSelected;
    BaseChain onDeselect;
    // The one chain with an AxisEventData record: its listeners are AxisDelegate handlers, unlike
    // the BaseDelegate ones around it.
    AxisChain onMove;
    BaseChain onSubmit;
    BaseChain onCancel;
    // Registered as a plain field, with no accessor in between.
    bool touchLock = false;

    // The handler interfaces fix these signatures: the record comes in as a reference and stays
    // the caller's. Scripts hold shared records instead, which is why the registration wraps each
    // override in FireFromScript.
    void OnPointerEnter(Engine::PointerEventData& eventData) override;
    void OnPointerExit(Engine::PointerEventData& eventData) override;
    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void OnPointerUp(Engine::PointerEventData& eventData) override;
    void OnPointerClick(Engine::PointerEventData& eventData) override;
    void OnInitializePotentialDrag(Engine::PointerEventData& eventData) override;
    void OnBeginDrag(Engine::PointerEventData& eventData) override;
    void OnDrag(Engine::PointerEventData& eventData) override;
    void OnEndDrag(Engine::PointerEventData& eventData) override;
    void OnDrop(Engine::PointerEventData& eventData) override;
    void OnScroll(Engine::PointerEventData& eventData) override;
    void OnUpdateSelected(Engine::BaseEventData& eventData) override;
    void OnSelect(Engine::BaseEventData& eventData) override;
    void OnDeselect(Engine::BaseEventData& eventData) override;
    void OnMove(Engine::AxisEventData& eventData) override;
    void OnSubmit(Engine::BaseEventData& eventData) override;
    void OnCancel(Engine::BaseEventData& eventData) override;

    // A handler operation as scripts call it, with the record they hold.
    template <class D, void (UIEventTrigger::*M)(D&)>
    void FireFromScript(std::shared_ptr<D> eventData) {
        // Checked before the dereference below, so a null record raises an exception naming the
        // argument. The parameter is a shared pointer taken by value, which keeps the record alive
        // until the handler returns, even if a listener drops the script's own reference.
        if (!eventData) {
            throw Runtime::ArgumentNullException("eventData");
        }
        (this->*M)(*eventData);
    }

private:
    // H is the handler interface, D the record type and Chain one of the three event types above.
    // The signature does not tie chain to H: onDown together with the pointer-up function would
    // compile and mix two kinds, so both must be picked for the same kind.
    template <class H, class D, class Chain>
    void Handle(Chain& chain, D& eventData, Engine::ExecuteEvents::EventFunction<H> function);
    // Takes the base record, so from here on the kind is told by H and its function alone, not by
    // the record's type.
    template <class H>
    void PassEvent(Engine::BaseEventData& eventData, Engine::ExecuteEvents::EventFunction<H> function);
    // Goes by the object tree and not by what lies under the pointer.
    template <class H>
    void PassEventHierarchy(Engine::BaseEventData& eventData,
                            Engine::ExecuteEvents::EventFunction<H> function);
    // Has at most one receiver, and this trigger's own object is not a candidate for it.
    template <class H>
    void PassEventAtPoint(Engine::BaseEventData& eventData, Engine::ExecuteEvents::EventFunction<H> function);
    // The receiver here is itself a trigger, with a pass type of its own.
    template <class H>
    void PassEventAtPointOneByOne(Engine::BaseEventData& eventData,
                                  Engine::ExecuteEvents::EventFunction<H> function);

    // Whether this trigger is passing an event on right now: such a trigger passes nothing more
    // until that pass has returned, so pass modes that lead back to it cannot recurse forever.
    bool passing_ = false;
};

// Holds static functions only, so no instance can be made. OnEventTrigger2d differs from
// UIEventTrigger::Get in how it treats a missing object: it raises, where Get answers null.
class EventTrigger2dExtensions {
public:
    EventTrigger2dExtensions() = delete;
    // The object's trigger, added when missing; the object must exist (Runtime::ArgumentNullException).
    static std::shared_ptr<UIEventTrigger> OnEventTrigger2d(const std::shared_ptr<Engine::GameObject>& go);
    // Starts from a transform where the function above starts from the scene object.
    static std::shared_ptr<UIEventTrigger>
    OnUIEventTrigger(const std::shared_ptr<Engine::Transform>& transform);
};

ORBINA_TYPE(PassEventType, "Orbina.Framework.UIEvent.PassEventType", "orbina_framework_ui") {
    ORBINA_ENUM_VALUE(None);
    ORBINA_ENUM_VALUE(Point);
    ORBINA_ENUM_VALUE(Hierarchy);
    ORBINA_ENUM_VALUE(PointOneByOne);
}

// The quoted names are the ones scripts use, so renaming a C++ member must leave its string alone
// unless the scripts change too.
ORBINA_TYPE(UIEventTrigger, "Orbina.Framework.UIEvent.UIEventTrigger", "orbina_framework_ui") {
    using U = UIEventTrigger;
    // The registered base is Engine::Object, although the C++ class derives from Behaviour and the
    // handler interfaces.
    t.Base<Engine::Object>();
    t.Method<&U::Get>("Get", Runtime::MemberFlags::Static);
    ORBINA_PROPERTY(PassType);
    ORBINA_FIELD(touchLock);
    // The record type must be the one the override takes; with another, the member pointer does
    // not fit the template and the line fails to compile.
    t.Method<&U::FireFromScript<Engine::PointerEventData, &U::OnPointerEnter>>("OnPointerEnter");
    t.Method<&U::FireFromScript<Engine::PointerEventData, &U::OnPointerExit>>("OnPointerExit");
    t.Method<&U::FireFromScript<Engine::PointerEventData, &U::OnPointerDown>>("OnPointerDown");
    t.Method<&U::FireFromScript<Engine::PointerEventData, &U::OnPointerUp>>("OnPointerUp");
    t.Method<&U::FireFromScript<Engine::PointerEventData, &U::OnPointerClick>>("OnPointerClick");
    t.Method<&U::FireFromScript<Engine::PointerEventData, &U::OnInitializePotentialDrag>>(
        "OnInitializePotentialDrag");
    t.Method<&U::FireFromScript<Engine::PointerEventData, &U::OnBeginDrag>>("OnBeginDrag");
    t.Method<&U::FireFromScript<Engine::PointerEventData, &U::OnDrag>>("OnDrag");
    t.Method<&U::FireFromScript<Engine::PointerEventData, &U::OnEndDrag>>("OnEndDrag");
    t.Method<&U::FireFromScript<Engine::PointerEventData, &U::OnDrop>>("OnDrop");
    t.Method<&U::FireFromScript<Engine::PointerEventData, &U::OnScroll>>("OnScroll");
    t.Method<&U::FireFromScript<Engine::BaseEventData, &U::OnUpdateSelected>>("OnUpdateSelected");
    t.Method<&U::FireFromScript<Engine::BaseEventData, &U::OnSelect>>("OnSelect");
    t.Method<&U::FireFromScript<Engine::BaseEventData, &U::OnDeselect>>("OnDeselect");
    // The only method registered with AxisEventData, matching onMove below.
    t.Method<&U::FireFromScript<Engine::AxisEventData, &U::OnMove>>("OnMove");
    t.Method<&U::FireFromScript<Engine::BaseEventData, &U::OnSubmit>>("OnSubmit");
    t.Method<&U::FireFromScript<Engine::BaseEventData, &U::OnCancel>>("OnCancel");
    // The chains are registered as events, not as fields like touchLock.
    t.Event<&U::onEnter>("onEnter");
    t.Event<&U::onExit>("onExit");
    t.Event<&U::onDown>("onDown");
    t.Event<&U::onUp>("onUp");
    t.Event<&U::onClick>("onClick");
    t.Event<&U::onInitializePotentialDrag>("onInitializePotentialDrag");
    t.Event<&U::onBeginDrag>("onBeginDrag");
    t.Event<&U::onDrag>("onDrag");
    t.Event<&U::onEndDrag>("onEndDrag");
    t.Event<&U::onDrop>("onDrop");
    t.Event<&U::onScroll>("onScroll");
    t.Event<&U::onSelect>("onSelect");
    t.Event<&U::onUpdateSelected>("onUpdateSelected");
    t.Event<&U::onDeselect>("onDeselect");
    t.Event<&U::onMove>("onMove");
    t.Event<&U::onSubmit>("onSubmit");
    t.Event<&U::onCancel>("onCancel");
}

ORBINA_TYPE(EventTrigger2dExtensions, "Orbina.Framework.UIEvent.EventTrigger2dExtensions",
            "orbina_framework_ui") {
    using E = EventTrigger2dExtensions;
    t.Method<&E::OnEventTrigger2d>("OnEventTrigger2d", Runtime::MemberFlags::Static);
    t.Method<&E::OnUIEventTrigger>("OnUIEventTrigger", Runtime::MemberFlags::Static);
}

} // namespace Orbina::Framework::UIEvent
