/*
 * Receives UI events for one object, tells its own listeners, and can then pass the event on to
 * another object. The handler methods all go through Handle, which raises the listener chain and
 * calls PassEvent. PassEvent picks the route by m_passEventType: up from the parent, to an object
 * under the pointer, or to the next trigger beneath this one. The passing_ flag spans the whole
 * forwarding, so an event that returns to this trigger is not sent round again.
 */
#include "framework/ui/UIEventTrigger.h"

#include <vector>

#include "platform/engine/Debug.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Input.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Framework::UIEvent {
namespace {

// The record as a shared pointer for listeners: its owner's when it has one, else a view that
// lives as long as the event is being handled.
template <class D>
std::shared_ptr<D> Shared(D& eventData) {
    // The cast is empty when no shared pointer owns the record, or when the owned object is not a
    // D.
    if (auto owned = std::dynamic_pointer_cast<D>(eventData.weak_from_this().lock())) {
        return owned;
    }
    // Sharing an empty owner gives a pointer that counts and deletes nothing. A listener must not
    // keep it after the event, because it does not keep the record alive.
    return std::shared_ptr<D>(std::shared_ptr<void>(), &eventData);
}

// Casts afresh at the current mouse position, not at the position stored in the event being
// passed. Without an event system the list is empty, so the two point routes send nothing.
std::vector<Engine::RaycastResult> HitsUnderPointer() {
    std::vector<Engine::RaycastResult> results;
    const auto es = Engine::EventSystem::current().Lock();
    if (!es) {
        return results;
    }
    auto probe = std::make_shared<Engine::PointerEventData>(Engine::EventSystem::current());
    const Engine::Vector3 mouse = Engine::Input::MousePosition();
    probe->position = Engine::Vector2(mouse.x, mouse.y);
    es->RaycastAll(*probe, results);
    return results;
}

} // namespace

// An existing trigger is returned before one is added, so repeated calls share the same listener
// chains. A missing or destroyed object gives null.
std::shared_ptr<UIEventTrigger> UIEventTrigger::Get(const std::shared_ptr<Engine::GameObject>& go) {
    if (!go || go->IsDestroyed()) {
        return nullptr;
    }
    if (auto found = go->GetComponent<UIEventTrigger>().Lock()) {
        return found;
    }
    return go->AddComponent<UIEventTrigger>().Lock();
}

// The object's own listeners run first. The pass type is read after them, so a listener that
// changes it affects this same event.
template <class H, class D, class Chain>
void UIEventTrigger::Handle(Chain& chain, D& eventData, Engine::ExecuteEvents::EventFunction<H> function) {
    chain.Raise(GameObject().Lock(), Shared(eventData));
    PassEvent<H>(eventData, function);
}

template <class H>
void UIEventTrigger::PassEvent(Engine::BaseEventData& eventData,
                               Engine::ExecuteEvents::EventFunction<H> function) {
    // If A passes to B and B passes back to A, A's listeners run a second time but the event stops
    // there. Without passing_ the two would call each other without end.
    if (m_passEventType == PassEventType::None || passing_) {
        return;
    }
    passing_ = true;
    try {
        switch (m_passEventType) {
        case PassEventType::Point:
            PassEventAtPoint<H>(eventData, function);
            break;
        case PassEventType::Hierarchy:
            PassEventHierarchy<H>(eventData, function);
            break;
        case PassEventType::PointOneByOne:
            PassEventAtPointOneByOne<H>(eventData, function);
            break;
        default:
            break;
        }
    } catch (...) {
        // The flag is cleared on an exception as well; left set, it would stop this trigger from
        // passing events for good.
        passing_ = false;
        throw;
    }
    passing_ = false;
}

template <class H>
void UIEventTrigger::PassEventHierarchy(Engine::BaseEventData& eventData,
                                        Engine::ExecuteEvents::EventFunction<H> function) {
    // The walk starts at the parent, because starting at this object would find this trigger as a
    // handler again. A root object has nowhere to pass to.
    const auto t = Transform().Lock();
    const auto parent = t ? t->Parent().Lock() : nullptr;
    if (!parent) {
        return;
    }
    Engine::ExecuteEvents::ExecuteHierarchy<H>(parent->GameObject(), eventData, function);
}

template <class H>
void UIEventTrigger::PassEventAtPoint(Engine::BaseEventData& eventData,
                                      Engine::ExecuteEvents::EventFunction<H> function) {
    const auto self = GameObject();
    // The first suitable hit gets the event and ends the search, whether or not it handles that
    // kind. This object is skipped, and so is a trigger that also uses Point, since the two could
    // pass to each other. With hits self, a Point trigger and a plain button, the button receives
    // it after one warning.
    for (const auto& hit : HitsUnderPointer()) {
        const auto go = hit.gameObject.Lock();
        if (!go || hit.gameObject == self) {
            continue;
        }
        const auto other = go->GetComponent<UIEventTrigger>().Lock();
        if (!other || other->m_passEventType != PassEventType::Point) {
            Engine::ExecuteEvents::Execute<H>(hit.gameObject, eventData, function);
            return;
        }
        Engine::Debug::LogWarning("点击可能发生死锁， 忽略事件发送: 穿透事件 Point" + go->Name());
    }
}

template <class H>
void UIEventTrigger::PassEventAtPointOneByOne(Engine::BaseEventData& eventData,
                                              Engine::ExecuteEvents::EventFunction<H> function) {
    const auto self = GameObject();
    bool metSelf = false;
    for (const auto& hit : HitsUnderPointer()) {
        // Hits up to and including this object are passed over, so the event only moves further
        // down the list. For hits X, self, Y and Z, where only X and Z have triggers, Z receives
        // it. If this object is not among the hits, nothing is sent.
        if (!metSelf) {
            metSelf = hit.gameObject == self;
            continue;
        }
        const auto go = hit.gameObject.Lock();
        if (go && go->GetComponent<UIEventTrigger>()) {
            Engine::ExecuteEvents::Execute<H>(hit.gameObject, eventData, function);
            return;
        }
    }
}

using Engine::ExecuteEvents;

// In each handler below, the interface, the chain and the ExecuteEvents function must name the
// same event, or the next object would be called for a different one than the listeners here.
void UIEventTrigger::OnPointerEnter(Engine::PointerEventData& d) {
    Handle<Engine::IPointerEnterHandler>(onEnter, d, &ExecuteEvents::pointerEnterHandler);
}
void UIEventTrigger::OnPointerExit(Engine::PointerEventData& d) {
    Handle<Engine::IPointerExitHandler>(onExit, d, &ExecuteEvents::pointerExitHandler);
}
void UIEventTrigger::OnPointerDown(Engine::PointerEventData& d) {
    // Set before Handle, so listeners of the press already see the lock on; OnPointerUp likewise
    // clears it before its own listeners run.
    touchLock = true;
    Handle<Engine::IPointerDownHandler>(onDown, d, &ExecuteEvents::pointerDownHandler);
}
void UIEventTrigger::OnPointerUp(Engine::PointerEventData& d) {
    touchLock = false;
    Handle<Engine::IPointerUpHandler>(onUp, d, &ExecuteEvents::pointerUpHandler);
}
void UIEventTrigger::OnPointerClick(Engine::PointerEventData& d) {
    Handle<Engine::IPointerClickHandler>(onClick, d, &ExecuteEvents::pointerClickHandler);
}
void UIEventTrigger::OnInitializePotentialDrag(Engine::PointerEventData& d) {
    Handle<Engine::IInitializePotentialDragHandler>(onInitializePotentialDrag, d,
                                                    &ExecuteEvents::initializePotentialDrag);
}
void UIEventTrigger::OnBeginDrag(Engine::PointerEventData& d) {
    Handle<Engine::IBeginDragHandler>(onBeginDrag, d, &ExecuteEvents::beginDragHandler);
}
void UIEventTrigger::OnDrag(Engine::PointerEventData& d) {
    Handle<Engine::IDragHandler>(onDrag, d, &ExecuteEvents::dragHandler);
}
void UIEventTrigger::OnEndDrag(Engine::PointerEventData& d) {
    Handle<Engine::IEndDragHandler>(onEndDrag, d, &ExecuteEvents::endDragHandler);
}
void UIEventTrigger::OnDrop(Engine::PointerEventData& d) {
    Handle<Engine::IDropHandler>(onDrop, d, &ExecuteEvents::dropHandler);
}
void UIEventTrigger::OnScroll(Engine::PointerEventData& d) {
    Handle<Engine::IScrollHandler>(onScroll, d, &ExecuteEvents::scrollHandler);
}
// The events with plain base data carry no pointer position, yet the point routes still choose
// their target by where the mouse is.
void UIEventTrigger::OnUpdateSelected(Engine::BaseEventData& d) {
    Handle<Engine::IUpdateSelectedHandler>(onUpdateSelected, d, &ExecuteEvents::updateSelectedHandler);
}
void UIEventTrigger::OnSelect(Engine::BaseEventData& d) {
    Handle<Engine::ISelectHandler>(onSelect, d, &ExecuteEvents::selectHandler);
}
void UIEventTrigger::OnDeselect(Engine::BaseEventData& d) {
    Handle<Engine::IDeselectHandler>(onDeselect, d, &ExecuteEvents::deselectHandler);
}
void UIEventTrigger::OnMove(Engine::AxisEventData& d) {
    Handle<Engine::IMoveHandler>(onMove, d, &ExecuteEvents::moveHandler);
}
void UIEventTrigger::OnSubmit(Engine::BaseEventData& d) {
    Handle<Engine::ISubmitHandler>(onSubmit, d, &ExecuteEvents::submitHandler);
}
void UIEventTrigger::OnCancel(Engine::BaseEventData& d) {
    Handle<Engine::ICancelHandler>(onCancel, d, &ExecuteEvents::cancelHandler);
}

// Unlike Get, which answers null, this throws for a missing or destroyed object, so a caller
// learns of it at once.
std::shared_ptr<UIEventTrigger>
EventTrigger2dExtensions::OnEventTrigger2d(const std::shared_ptr<Engine::GameObject>& go) {
    if (!go || go->IsDestroyed()) {
        throw Runtime::ArgumentNullException("go");
    }
    return UIEventTrigger::Get(go);
}

std::shared_ptr<UIEventTrigger>
EventTrigger2dExtensions::OnUIEventTrigger(const std::shared_ptr<Engine::Transform>& transform) {
    if (!transform || transform->IsDestroyed()) {
        throw Runtime::ArgumentNullException("transform");
    }
    // A live transform whose game object is gone passes the check above and throws from the inner
    // call, with "go" as the argument name.
    return OnEventTrigger2d(transform->GameObject().Lock());
}

} // namespace Orbina::Framework::UIEvent
