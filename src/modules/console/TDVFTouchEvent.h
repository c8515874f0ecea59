#pragma once
// Touch adapters: each sits on one console control, attaches a touch receiver to the control's
// graphic and turns the receiver's began, moved and ended calls into the control's own actions.
// An adapter implements the handler interfaces it needs; the base adds one handler per interface.

#include <memory>

#include "modules/touch/TouchEvent.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/RectTransform.h"

namespace Orbina::Modules::DVDebugger {

class IDVFTouchEventBegin {
public:
    virtual ~IDVFTouchEventBegin() = default;
    virtual int OnTouchBegin(Engine::Vector2 position, int fingerId) = 0;
};
class IDVFTouchEventMoved {
public:
    virtual ~IDVFTouchEventMoved() = default;
    virtual int OnTouchMoved(Engine::Vector2 position, int fingerId) = 0;
};
class IDVTouchEventEnded {
public:
    virtual ~IDVTouchEventEnded() = default;
    virtual int OnTouchEnded(Engine::Vector2 position, int fingerId) = 0;
};

template <class T>
class TDVFTouchEvent : public Engine::Behaviour {
public:
    Engine::Ref<Touch::TouchEvent> touchEvent;
    Engine::Ref<T> target;

    // The receiver of `tran`'s object, or of the first image on this object or its active
    // children when no transform is given; added when missing.
    std::shared_ptr<Touch::TouchEvent>
    AddTouchEvent(const std::shared_ptr<Engine::Transform>& tran = nullptr) {
        std::shared_ptr<Engine::GameObject> carrier;
        if (tran) {
            carrier = tran->GameObject().Lock();
        } else if (const auto image = GetComponentInChildren<Engine::Image>().Lock()) {
            carrier = image->GameObject().Lock();
        }
        if (!carrier) {
            return nullptr;
        }
        auto receiver = carrier->template GetComponent<Touch::TouchEvent>().Lock();
        if (!receiver) {
            receiver = carrier->template AddComponent<Touch::TouchEvent>().Lock();
        }
        touchEvent = Engine::Ref<Touch::TouchEvent>(receiver);
        return receiver;
    }

    void Start() override {
        target = GetComponent<T>();
        Attach(AttachTo());
    }

protected:
    // Where the receiver goes; the button and the input field use their control's graphic.
    virtual std::shared_ptr<Engine::Transform> AttachTo() const { return nullptr; }

    // A fresh pointer record of the current event system for the control's handlers.
    static Engine::PointerEventData FreshPointer() {
        return Engine::PointerEventData(Engine::EventSystem::current());
    }

private:
    void Attach(const std::shared_ptr<Engine::Transform>& tran) {
        const auto receiver = AddTouchEvent(tran);
        if (!receiver) {
            return;
        }
        receiver->isSleep = false;
        const std::weak_ptr<Engine::Object> weak = weak_from_this();
        auto self = [weak] {
            return std::dynamic_pointer_cast<TDVFTouchEvent>(weak.lock());
        };
        if (dynamic_cast<IDVFTouchEventBegin*>(this)) {
            receiver->callbackBegan.Add([self](Engine::Vector2 p, int id) {
                const auto s = self();
                return s && !s->IsDestroyed() ? dynamic_cast<IDVFTouchEventBegin&>(*s).OnTouchBegin(p, id)
                                              : 0;
            });
        }
        if (dynamic_cast<IDVFTouchEventMoved*>(this)) {
            receiver->callbackMoved.Add([self](Engine::Vector2 p, int id) {
                const auto s = self();
                return s && !s->IsDestroyed() ? dynamic_cast<IDVFTouchEventMoved&>(*s).OnTouchMoved(p, id)
                                              : 0;
            });
        }
        if (dynamic_cast<IDVTouchEventEnded*>(this)) {
            receiver->callbackEnded.Add([self](Engine::Vector2 p, int id) {
                const auto s = self();
                return s && !s->IsDestroyed() ? dynamic_cast<IDVTouchEventEnded&>(*s).OnTouchEnded(p, id) : 0;
            });
        }
    }
};

} // namespace Orbina::Modules::DVDebugger
