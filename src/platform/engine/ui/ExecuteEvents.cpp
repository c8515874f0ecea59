/*
 * Supplies the non-template half of event dispatch. The templates in the header collect an
 * object's handlers and call an adapter for each; the adapters here turn the general record into
 * the type the handler takes and call its method. The helpers below decide which components count,
 * step to the parent object and contain handler errors.
 */
#include "platform/engine/ui/ExecuteEvents.h"

#include "platform/engine/Behaviour.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Transform.h"
#include "platform/runtime/Exceptions.h"

namespace Engine {
namespace {

// The pointer form of dynamic_cast gives null on a mismatch, so the caller gets an
// ArgumentException instead of std::bad_cast.
template <class D>
D& As(BaseEventData& d) {
    if (auto* p = dynamic_cast<D*>(&d)) {
        return *p;
    }
    throw Runtime::ArgumentException("The event record is not of the kind this handler takes.");
}

} // namespace

// Every adapter has the same shape, a handler and a BaseEventData, which lets Execute take it as
// an EventFunction. Adapters whose Data is BaseEventData accept any record; passing an
// AxisEventData to dragHandler throws, because that one needs a PointerEventData.
#define ORBINA_UI_FUNCTION(Name, Kind, Method, Data)                                                         \
    void ExecuteEvents::Name(Kind& h, BaseEventData& d) {                                                    \
        h.Method(As<Data>(d));                                                                               \
    }
ORBINA_UI_FUNCTION(pointerEnterHandler, IPointerEnterHandler, OnPointerEnter, PointerEventData)
ORBINA_UI_FUNCTION(pointerExitHandler, IPointerExitHandler, OnPointerExit, PointerEventData)
ORBINA_UI_FUNCTION(pointerDownHandler, IPointerDownHandler, OnPointerDown, PointerEventData)
ORBINA_UI_FUNCTION(pointerUpHandler, IPointerUpHandler, OnPointerUp, PointerEventData)
ORBINA_UI_FUNCTION(pointerClickHandler, IPointerClickHandler, OnPointerClick, PointerEventData)
ORBINA_UI_FUNCTION(initializePotentialDrag, IInitializePotentialDragHandler, OnInitializePotentialDrag,
                   PointerEventData)
ORBINA_UI_FUNCTION(beginDragHandler, IBeginDragHandler, OnBeginDrag, PointerEventData)
ORBINA_UI_FUNCTION(dragHandler, IDragHandler, OnDrag, PointerEventData)
ORBINA_UI_FUNCTION(endDragHandler, IEndDragHandler, OnEndDrag, PointerEventData)
ORBINA_UI_FUNCTION(dropHandler, IDropHandler, OnDrop, PointerEventData)
ORBINA_UI_FUNCTION(scrollHandler, IScrollHandler, OnScroll, PointerEventData)
ORBINA_UI_FUNCTION(updateSelectedHandler, IUpdateSelectedHandler, OnUpdateSelected, BaseEventData)
ORBINA_UI_FUNCTION(selectHandler, ISelectHandler, OnSelect, BaseEventData)
ORBINA_UI_FUNCTION(deselectHandler, IDeselectHandler, OnDeselect, BaseEventData)
ORBINA_UI_FUNCTION(moveHandler, IMoveHandler, OnMove, AxisEventData)
ORBINA_UI_FUNCTION(submitHandler, ISubmitHandler, OnSubmit, BaseEventData)
ORBINA_UI_FUNCTION(cancelHandler, ICancelHandler, OnCancel, BaseEventData)
#undef ORBINA_UI_FUNCTION

bool ExecuteEvents::IsEnabled(const Component& c) {
    // Components that are not Behaviours have no enabled state to ask for, so they count as
    // enabled.
    const auto* b = dynamic_cast<const Behaviour*>(&c);
    return !b || b->IsActiveAndEnabled();
}

// The hierarchy is followed through transforms. Null at the root ends the loop in GetEventHandler;
// the argument itself must not be null.
std::shared_ptr<GameObject> ExecuteEvents::ParentOf(const std::shared_ptr<GameObject>& go) {
    const auto t = go->Transform().Lock();
    const auto parent = t ? t->Parent().Lock() : nullptr;
    return parent ? parent->GameObject().Lock() : nullptr;
}

// Catches only std::exception and types derived from it; anything else thrown leaves Execute and
// skips its remaining handlers.
void ExecuteEvents::Invoke(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        Debug::LogException(e);
    }
}

} // namespace Engine
