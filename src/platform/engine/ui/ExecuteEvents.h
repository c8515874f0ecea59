#pragma once
// The handler kinds of the UI event system and their execution on an object (every enabled
// component of the object that handles the kind) or up its hierarchy (the first object, from the
// given one up through its parents, that has such a handler).

#include <functional>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/ui/EventData.h"

namespace Engine {

class IEventSystemHandler {
public:
    virtual ~IEventSystemHandler() = default;
};

#define ORBINA_UI_HANDLER(Kind, Method, Data)                                                                \
    class Kind : public virtual IEventSystemHandler {                                                        \
    public:                                                                                                  \
        virtual void Method(Data& eventData) = 0;                                                            \
    };
ORBINA_UI_HANDLER(IPointerEnterHandler, OnPointerEnter, PointerEventData)
ORBINA_UI_HANDLER(IPointerExitHandler, OnPointerExit, PointerEventData)
ORBINA_UI_HANDLER(IPointerDownHandler, OnPointerDown, PointerEventData)
ORBINA_UI_HANDLER(IPointerUpHandler, OnPointerUp, PointerEventData)
ORBINA_UI_HANDLER(IPointerClickHandler, OnPointerClick, PointerEventData)
ORBINA_UI_HANDLER(IInitializePotentialDragHandler, OnInitializePotentialDrag, PointerEventData)
ORBINA_UI_HANDLER(IBeginDragHandler, OnBeginDrag, PointerEventData)
ORBINA_UI_HANDLER(IDragHandler, OnDrag, PointerEventData)
ORBINA_UI_HANDLER(IEndDragHandler, OnEndDrag, PointerEventData)
ORBINA_UI_HANDLER(IDropHandler, OnDrop, PointerEventData)
ORBINA_UI_HANDLER(IScrollHandler, OnScroll, PointerEventData)
ORBINA_UI_HANDLER(IUpdateSelectedHandler, OnUpdateSelected, BaseEventData)
ORBINA_UI_HANDLER(ISelectHandler, OnSelect, BaseEventData)
ORBINA_UI_HANDLER(IDeselectHandler, OnDeselect, BaseEventData)
ORBINA_UI_HANDLER(IMoveHandler, OnMove, AxisEventData)
ORBINA_UI_HANDLER(ISubmitHandler, OnSubmit, BaseEventData)
ORBINA_UI_HANDLER(ICancelHandler, OnCancel, BaseEventData)
#undef ORBINA_UI_HANDLER

class ExecuteEvents {
public:
    ExecuteEvents() = delete;

    // Makes one handler of kind H receive the record (which must be of the kind's record type,
    // else Runtime::ArgumentException).
    template <class H>
    using EventFunction = void (*)(H& handler, BaseEventData& eventData);

    static void pointerEnterHandler(IPointerEnterHandler& h, BaseEventData& d);
    static void pointerExitHandler(IPointerExitHandler& h, BaseEventData& d);
    static void pointerDownHandler(IPointerDownHandler& h, BaseEventData& d);
    static void pointerUpHandler(IPointerUpHandler& h, BaseEventData& d);
    static void pointerClickHandler(IPointerClickHandler& h, BaseEventData& d);
    static void initializePotentialDrag(IInitializePotentialDragHandler& h, BaseEventData& d);
    static void beginDragHandler(IBeginDragHandler& h, BaseEventData& d);
    static void dragHandler(IDragHandler& h, BaseEventData& d);
    static void endDragHandler(IEndDragHandler& h, BaseEventData& d);
    static void dropHandler(IDropHandler& h, BaseEventData& d);
    static void scrollHandler(IScrollHandler& h, BaseEventData& d);
    static void updateSelectedHandler(IUpdateSelectedHandler& h, BaseEventData& d);
    static void selectHandler(ISelectHandler& h, BaseEventData& d);
    static void deselectHandler(IDeselectHandler& h, BaseEventData& d);
    static void moveHandler(IMoveHandler& h, BaseEventData& d);
    static void submitHandler(ISubmitHandler& h, BaseEventData& d);
    static void cancelHandler(ICancelHandler& h, BaseEventData& d);

    // Runs `functor` on every enabled handler of kind H on `target` (not its parents); a handler's
    // error is logged and the others still run. Returns whether there was a handler.
    template <class H>
    static bool Execute(const Ref<GameObject>& target, BaseEventData& eventData, EventFunction<H> functor) {
        const auto handlers = Handlers<H>(target);
        for (H* h : handlers) {
            Invoke([&] { functor(*h, eventData); });
        }
        return !handlers.empty();
    }

    // The first object from `root` up through its parents with a handler of kind H, or null.
    template <class H>
    static Ref<GameObject> GetEventHandler(const Ref<GameObject>& root) {
        auto go = root.Lock();
        while (go) {
            if (!Handlers<H>(Ref<GameObject>(go)).empty()) {
                return Ref<GameObject>(go);
            }
            go = ParentOf(go);
        }
        return nullptr;
    }

    // Execute on GetEventHandler<H>(root); returns the object that handled it, or null.
    template <class H>
    static Ref<GameObject> ExecuteHierarchy(const Ref<GameObject>& root, BaseEventData& eventData,
                                            EventFunction<H> functor) {
        auto handler = GetEventHandler<H>(root);
        if (handler) {
            Execute<H>(handler, eventData, functor);
        }
        return handler;
    }

    template <class H>
    static bool CanHandleEvent(const Ref<GameObject>& go) {
        return !Handlers<H>(go).empty();
    }

private:
    template <class H>
    static std::vector<H*> Handlers(const Ref<GameObject>& target) {
        std::vector<H*> found;
        const auto go = target.Lock();
        if (!go || !go->ActiveInHierarchy()) {
            return found;
        }
        for (const auto& c : go->GetComponents<Component>()) {
            const auto p = c.Lock();
            if (!p || !IsEnabled(*p)) {
                continue;
            }
            if (auto* h = dynamic_cast<H*>(p.get())) {
                found.push_back(h);
            }
        }
        return found;
    }
    static bool IsEnabled(const Component& c);
    static std::shared_ptr<GameObject> ParentOf(const std::shared_ptr<GameObject>& go);
    static void Invoke(const std::function<void()>& call);
};

} // namespace Engine
