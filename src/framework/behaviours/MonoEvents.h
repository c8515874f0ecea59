/*
 * Bridges engine callbacks to subscribers that are not components. The engine calls an override,
 * the override triggers the matching list, and the listeners run inside that call. SimpleEvent
 * carries no argument; SimpleEvent1 carries one boxed value: a collision record, a collider or the
 * pause flag. Lookups by name reach the lists through the properties registered after the classes,
 * so a new event needs a field, an accessor, a callback, a clearing line in OnDestroy and a
 * registration.
 */
#pragma once
// Engine-event relays: small components that scripts cannot be, each raising listener lists of
// its own when the engine calls it (GameObjectExtension adds them on the first subscription).
// The lists are created with the component (a copy gets empty lists of its own) and emptied when
// the component is destroyed. Main thread only.

#include <memory>

#include "framework/behaviours/SimpleEvent.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Collider.h"
#include "platform/engine/ui/Collision2D.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Framework::Lunexs {

// Raises StartEvent once, when the component starts (before its first frame update).
class MonoEventStart : public Engine::Behaviour {
public:
    MonoEventStart() = default;
    // Passes on only the base, so StartEvent_ is built by its own initialiser. A defaulted copy
    // would copy the shared_ptr instead: both components would raise one list, and destroying
    // either would silence the other.
    MonoEventStart(const MonoEventStart& other) : Engine::Behaviour(other) {}

    // Returns a reference to the component's own pointer, valid as long as the component. A caller
    // that needs the list longer copies the shared_ptr; after OnDestroy it holds a list that
    // exists but was emptied.
    const std::shared_ptr<SimpleEvent>& StartEvent() const { return StartEvent_; }

    // A listener added after this call has missed the event: nothing here remembers that the start
    // has passed or replays it.
    void Start() override { StartEvent_->Trigger(); }
    // Destruction empties every list.
    void OnDestroy() override { StartEvent_->RemoveAllListeners(); }

private:
    // Never null: both constructors run this initialiser and no method reassigns the pointer,
    // which is why Trigger and RemoveAllListeners are called without a check.
    std::shared_ptr<SimpleEvent> StartEvent_ = std::make_shared<SimpleEvent>();
};

// Raises UpdateEvent every frame in the update phase while enabled.
class MonoEventUpdate : public Engine::Behaviour {
public:
    MonoEventUpdate() = default;
    MonoEventUpdate(const MonoEventUpdate& other) : Engine::Behaviour(other) {}

    // The const concerns the pointer, not the list: callers can change the listeners through it
    // but cannot swap the list for another.
    const std::shared_ptr<SimpleEvent>& UpdateEvent() const { return UpdateEvent_; }

    // The listeners run within the engine's update call, so their time adds to the frame. The time
    // since the last frame is not passed along; a listener that needs it must get it elsewhere.
    void Update() override { UpdateEvent_->Trigger(); }
    // Destruction empties every list.
    void OnDestroy() override { UpdateEvent_->RemoveAllListeners(); }

private:
    std::shared_ptr<SimpleEvent> UpdateEvent_ = std::make_shared<SimpleEvent>();
};

// Raises FixedUpdateEvent every fixed step while enabled.
class MonoEventFixedUpdate : public Engine::Behaviour {
public:
    MonoEventFixedUpdate() = default;
    MonoEventFixedUpdate(const MonoEventFixedUpdate& other) : Engine::Behaviour(other) {}

    const std::shared_ptr<SimpleEvent>& FixedUpdateEvent() const { return FixedUpdateEvent_; }

    // Follows the fixed step, not the frame: one frame may bring none, one or several calls, so a
    // listener must not count them as frames.
    void FixedUpdate() override { FixedUpdateEvent_->Trigger(); }
    // Destruction empties every list.
    void OnDestroy() override { FixedUpdateEvent_->RemoveAllListeners(); }

private:
    std::shared_ptr<SimpleEvent> FixedUpdateEvent_ = std::make_shared<SimpleEvent>();
};

// Raises LateUpdateEvent every frame in the late phase while enabled.
class MonoEventLateUpdate : public Engine::Behaviour {
public:
    MonoEventLateUpdate() = default;
    MonoEventLateUpdate(const MonoEventLateUpdate& other) : Engine::Behaviour(other) {}

    const std::shared_ptr<SimpleEvent>& LateUpdateEvent() const { return LateUpdateEvent_; }

    // The late phase follows the update phase, so a listener here can read what listeners of
    // UpdateEvent changed in the same frame.
    void LateUpdate() override { LateUpdateEvent_->Trigger(); }
    // Destruction empties every list.
    void OnDestroy() override { LateUpdateEvent_->RemoveAllListeners(); }

private:
    std::shared_ptr<SimpleEvent> LateUpdateEvent_ = std::make_shared<SimpleEvent>();
};

// Raises OnDestroyEvent when the component or its object is destroyed, then empties the list.
class MonoEventOnDestroy : public Engine::Behaviour {
public:
    MonoEventOnDestroy() = default;
    // The copy has no subscribers, so destroying a clone does not tell the original's listeners
    // that the original is gone.
    MonoEventOnDestroy(const MonoEventOnDestroy& other) : Engine::Behaviour(other) {}

    const std::shared_ptr<SimpleEvent>& OnDestroyEvent() const { return OnDestroyEvent_; }

    // A raise that ends with an error leaves the list as it is.
    void OnDestroy() override {
        // Raising comes before clearing: the other way round the list would be empty by the time
        // it is raised and no listener would hear of the destruction.
        OnDestroyEvent_->Trigger();
        // The list object may outlive the component through a pointer kept elsewhere; emptying it
        // lets go of the listeners now instead of with the last pointer.
        OnDestroyEvent_->RemoveAllListeners();
    }

private:
    std::shared_ptr<SimpleEvent> OnDestroyEvent_ = std::make_shared<SimpleEvent>();
};

// Raises OnEnableEvent when it becomes enabled and active, OnDisableEvent when it becomes disabled or
// inactive.
class MonoEventOnEnableDisable : public Engine::Behaviour {
public:
    MonoEventOnEnableDisable() = default;
    MonoEventOnEnableDisable(const MonoEventOnEnableDisable& other) : Engine::Behaviour(other) {}

    const std::shared_ptr<SimpleEvent>& OnEnableEvent() const { return OnEnableEvent_; }
    const std::shared_ptr<SimpleEvent>& OnDisableEvent() const { return OnDisableEvent_; }

    // Neither callback clears its list, so the same listeners hear later switches too. Enable,
    // disable, enable gives two raises of OnEnableEvent and one of OnDisableEvent.
    void OnEnable() override { OnEnableEvent_->Trigger(); }
    void OnDisable() override { OnDisableEvent_->Trigger(); }
    // Destruction empties every list.
    void OnDestroy() override {
        OnEnableEvent_->RemoveAllListeners();
        OnDisableEvent_->RemoveAllListeners();
    }

private:
    std::shared_ptr<SimpleEvent> OnEnableEvent_ = std::make_shared<SimpleEvent>();
    std::shared_ptr<SimpleEvent> OnDisableEvent_ = std::make_shared<SimpleEvent>();
};

// Raises the pointer events of the object's collider.
class MonoEventOnMouse : public Engine::Behaviour, public Engine::IMouseHandler {
public:
    MonoEventOnMouse() = default;
    // Names only the Behaviour base; the IMouseHandler part is default-constructed and the lists
    // come from their initialisers.
    MonoEventOnMouse(const MonoEventOnMouse& other) : Engine::Behaviour(other) {}

    // SimpleEvent passes nothing, so a listener learns neither the pointer position nor the object
    // from the call and must capture or look up what it needs. This holds for all the pointer
    // lists here.
    const std::shared_ptr<SimpleEvent>& OnMouseDownEvent() const { return OnMouseDownEvent_; }
    const std::shared_ptr<SimpleEvent>& OnMouseDragEvent() const { return OnMouseDragEvent_; }
    const std::shared_ptr<SimpleEvent>& OnMouseEnterEvent() const { return OnMouseEnterEvent_; }
    const std::shared_ptr<SimpleEvent>& OnMouseExitEvent() const { return OnMouseExitEvent_; }
    const std::shared_ptr<SimpleEvent>& OnMouseOverEvent() const { return OnMouseOverEvent_; }
    const std::shared_ptr<SimpleEvent>& OnMouseUpEvent() const { return OnMouseUpEvent_; }
    const std::shared_ptr<SimpleEvent>& OnMouseUpAsButtonEvent() const { return OnMouseUpAsButtonEvent_; }

    void OnMouseDown() override { OnMouseDownEvent_->Trigger(); }
    void OnMouseDrag() override { OnMouseDragEvent_->Trigger(); }
    void OnMouseEnter() override { OnMouseEnterEvent_->Trigger(); }
    void OnMouseExit() override { OnMouseExitEvent_->Trigger(); }
    void OnMouseOver() override { OnMouseOverEvent_->Trigger(); }
    void OnMouseUp() override { OnMouseUpEvent_->Trigger(); }
    void OnMouseUpAsButton() override { OnMouseUpAsButtonEvent_->Trigger(); }
    // Destruction empties every list.
    void OnDestroy() override {
        // Keep this in step with the fields below: a list missing here would keep its listeners
        // for as long as someone holds a pointer to it.
        OnMouseDownEvent_->RemoveAllListeners();
        OnMouseDragEvent_->RemoveAllListeners();
        OnMouseEnterEvent_->RemoveAllListeners();
        OnMouseExitEvent_->RemoveAllListeners();
        OnMouseOverEvent_->RemoveAllListeners();
        OnMouseUpEvent_->RemoveAllListeners();
        OnMouseUpAsButtonEvent_->RemoveAllListeners();
    }

private:
    std::shared_ptr<SimpleEvent> OnMouseDownEvent_ = std::make_shared<SimpleEvent>();
    std::shared_ptr<SimpleEvent> OnMouseDragEvent_ = std::make_shared<SimpleEvent>();
    std::shared_ptr<SimpleEvent> OnMouseEnterEvent_ = std::make_shared<SimpleEvent>();
    std::shared_ptr<SimpleEvent> OnMouseExitEvent_ = std::make_shared<SimpleEvent>();
    std::shared_ptr<SimpleEvent> OnMouseOverEvent_ = std::make_shared<SimpleEvent>();
    std::shared_ptr<SimpleEvent> OnMouseUpEvent_ = std::make_shared<SimpleEvent>();
    std::shared_ptr<SimpleEvent> OnMouseUpAsButtonEvent_ = std::make_shared<SimpleEvent>();
};

// Raises OnPauseEvent with the pause flag (true when pausing) when the application pauses or resumes.
class MonoEventOnPause : public Engine::Behaviour {
public:
    MonoEventOnPause() = default;
    MonoEventOnPause(const MonoEventOnPause& other) : Engine::Behaviour(other) {}

    const std::shared_ptr<SimpleEvent1>& OnPauseEvent() const { return OnPauseEvent_; }

    // One list serves both directions and the argument tells them apart: pausing hands Trigger a
    // boxed true, resuming a boxed false. A listener that ignores the value therefore reacts twice
    // to one pause and its resume.
    void OnApplicationPause(bool paused) override { OnPauseEvent_->Trigger(Runtime::Boxed(paused)); }
    // Destruction empties every list.
    void OnDestroy() override { OnPauseEvent_->RemoveAllListeners(); }

private:
    std::shared_ptr<SimpleEvent1> OnPauseEvent_ = std::make_shared<SimpleEvent1>();
};

// Raises the 3D collision events with the engine's collision record.
class MonoEventPhysicsCollision : public Engine::Behaviour, public Engine::ICollisionHandler {
public:
    MonoEventPhysicsCollision() = default;
    MonoEventPhysicsCollision(const MonoEventPhysicsCollision& other) : Engine::Behaviour(other) {}

    const std::shared_ptr<SimpleEvent1>& OnCollisionEnterEvent() const { return OnCollisionEnterEvent_; }
    const std::shared_ptr<SimpleEvent1>& OnCollisionStayEvent() const { return OnCollisionStayEvent_; }
    const std::shared_ptr<SimpleEvent1>& OnCollisionExitEvent() const { return OnCollisionExitEvent_; }

    // The record is boxed as the engine hands it over, without being examined, and the box is made
    // once for the whole raise, not once per listener.
    void OnCollisionEnter(const std::shared_ptr<Engine::Collision>& c) override {
        OnCollisionEnterEvent_->Trigger(Runtime::Box(c));
    }
    void OnCollisionStay(const std::shared_ptr<Engine::Collision>& c) override {
        OnCollisionStayEvent_->Trigger(Runtime::Box(c));
    }
    // The argument has the same type in enter, stay and exit, so one listener function can serve
    // all of these lists, but it cannot tell from the type which one called it.
    void OnCollisionExit(const std::shared_ptr<Engine::Collision>& c) override {
        OnCollisionExitEvent_->Trigger(Runtime::Box(c));
    }
    // Destruction empties every list.
    void OnDestroy() override {
        OnCollisionEnterEvent_->RemoveAllListeners();
        OnCollisionStayEvent_->RemoveAllListeners();
        OnCollisionExitEvent_->RemoveAllListeners();
    }

private:
    std::shared_ptr<SimpleEvent1> OnCollisionEnterEvent_ = std::make_shared<SimpleEvent1>();
    std::shared_ptr<SimpleEvent1> OnCollisionStayEvent_ = std::make_shared<SimpleEvent1>();
    std::shared_ptr<SimpleEvent1> OnCollisionExitEvent_ = std::make_shared<SimpleEvent1>();
};

// Raises the 2D collision events with the engine's 2D collision record.
class MonoEventPhysicsCollision2D : public Engine::Behaviour, public Engine::ICollision2DHandler {
public:
    MonoEventPhysicsCollision2D() = default;
    MonoEventPhysicsCollision2D(const MonoEventPhysicsCollision2D& other) : Engine::Behaviour(other) {}

    const std::shared_ptr<SimpleEvent1>& OnCollisionEnter2DEvent() const { return OnCollisionEnter2DEvent_; }
    const std::shared_ptr<SimpleEvent1>& OnCollisionStay2DEvent() const { return OnCollisionStay2DEvent_; }
    const std::shared_ptr<SimpleEvent1>& OnCollisionExit2DEvent() const { return OnCollisionExit2DEvent_; }

    // Arrives through ICollision2DHandler, while the 3D relay implements ICollisionHandler, so an
    // object that needs both kinds of event needs both components.
    void OnCollisionEnter2D(const std::shared_ptr<Engine::Collision2D>& c) override {
        OnCollisionEnter2DEvent_->Trigger(Runtime::Box(c));
    }
    void OnCollisionStay2D(const std::shared_ptr<Engine::Collision2D>& c) override {
        OnCollisionStay2DEvent_->Trigger(Runtime::Box(c));
    }
    void OnCollisionExit2D(const std::shared_ptr<Engine::Collision2D>& c) override {
        OnCollisionExit2DEvent_->Trigger(Runtime::Box(c));
    }
    // Destruction empties every list.
    void OnDestroy() override {
        OnCollisionEnter2DEvent_->RemoveAllListeners();
        OnCollisionStay2DEvent_->RemoveAllListeners();
        OnCollisionExit2DEvent_->RemoveAllListeners();
    }

private:
    std::shared_ptr<SimpleEvent1> OnCollisionEnter2DEvent_ = std::make_shared<SimpleEvent1>();
    std::shared_ptr<SimpleEvent1> OnCollisionStay2DEvent_ = std::make_shared<SimpleEvent1>();
    std::shared_ptr<SimpleEvent1> OnCollisionExit2DEvent_ = std::make_shared<SimpleEvent1>();
};

// Raises the 3D trigger events with the other collider.
class MonoEventPhysicsTrigger : public Engine::Behaviour, public Engine::ITriggerHandler {
public:
    MonoEventPhysicsTrigger() = default;
    MonoEventPhysicsTrigger(const MonoEventPhysicsTrigger& other) : Engine::Behaviour(other) {}

    // The argument is the other Collider alone, not a Collision: the listener gets no contact
    // record and, if it needs its own object, has to bring it along.
    const std::shared_ptr<SimpleEvent1>& OnTriggerEnterEvent() const { return OnTriggerEnterEvent_; }
    const std::shared_ptr<SimpleEvent1>& OnTriggerStayEvent() const { return OnTriggerStayEvent_; }
    const std::shared_ptr<SimpleEvent1>& OnTriggerExitEvent() const { return OnTriggerExitEvent_; }

    void OnTriggerEnter(const std::shared_ptr<Engine::Collider>& c) override {
        OnTriggerEnterEvent_->Trigger(Runtime::Box(c));
    }
    void OnTriggerStay(const std::shared_ptr<Engine::Collider>& c) override {
        OnTriggerStayEvent_->Trigger(Runtime::Box(c));
    }
    // The relay keeps no set of the colliders inside, so pairing enters with exits is up to the
    // listener. A listener that counts them goes to 2 when two colliders enter and back to 1 when
    // the first leaves.
    void OnTriggerExit(const std::shared_ptr<Engine::Collider>& c) override {
        OnTriggerExitEvent_->Trigger(Runtime::Box(c));
    }
    // Destruction empties every list.
    void OnDestroy() override {
        OnTriggerEnterEvent_->RemoveAllListeners();
        OnTriggerStayEvent_->RemoveAllListeners();
        OnTriggerExitEvent_->RemoveAllListeners();
    }

private:
    std::shared_ptr<SimpleEvent1> OnTriggerEnterEvent_ = std::make_shared<SimpleEvent1>();
    std::shared_ptr<SimpleEvent1> OnTriggerStayEvent_ = std::make_shared<SimpleEvent1>();
    std::shared_ptr<SimpleEvent1> OnTriggerExitEvent_ = std::make_shared<SimpleEvent1>();
};

// Raises the 2D trigger events with the other 2D collider.
class MonoEventPhysicsTrigger2D : public Engine::Behaviour, public Engine::ITrigger2DHandler {
public:
    MonoEventPhysicsTrigger2D() = default;
    // The clone's trigger events reach nobody until someone subscribes to the clone's own lists.
    MonoEventPhysicsTrigger2D(const MonoEventPhysicsTrigger2D& other) : Engine::Behaviour(other) {}

    const std::shared_ptr<SimpleEvent1>& OnTriggerEnter2DEvent() const { return OnTriggerEnter2DEvent_; }
    const std::shared_ptr<SimpleEvent1>& OnTriggerStay2DEvent() const { return OnTriggerStay2DEvent_; }
    const std::shared_ptr<SimpleEvent1>& OnTriggerExit2DEvent() const { return OnTriggerExit2DEvent_; }

    // Boxes a Collider2D where the 3D relay boxes a Collider, so a listener shared by both relays
    // has to tell the two types apart.
    void OnTriggerEnter2D(const std::shared_ptr<Engine::Collider2D>& c) override {
        OnTriggerEnter2DEvent_->Trigger(Runtime::Box(c));
    }
    void OnTriggerStay2D(const std::shared_ptr<Engine::Collider2D>& c) override {
        OnTriggerStay2DEvent_->Trigger(Runtime::Box(c));
    }
    void OnTriggerExit2D(const std::shared_ptr<Engine::Collider2D>& c) override {
        OnTriggerExit2DEvent_->Trigger(Runtime::Box(c));
    }
    // Destruction empties every list.
    void OnDestroy() override {
        OnTriggerEnter2DEvent_->RemoveAllListeners();
        OnTriggerStay2DEvent_->RemoveAllListeners();
        OnTriggerExit2DEvent_->RemoveAllListeners();
    }

private:
    std::shared_ptr<SimpleEvent1> OnTriggerEnter2DEvent_ = std::make_shared<SimpleEvent1>();
    std::shared_ptr<SimpleEvent1> OnTriggerStay2DEvent_ = std::make_shared<SimpleEvent1>();
    std::shared_ptr<SimpleEvent1> OnTriggerExit2DEvent_ = std::make_shared<SimpleEvent1>();
};

// Raises the editor's gizmo events (never in device builds).
class MonoEventOnDrawGizmos : public Engine::Behaviour {
public:
    MonoEventOnDrawGizmos() = default;
    MonoEventOnDrawGizmos(const MonoEventOnDrawGizmos& other) : Engine::Behaviour(other) {}

    const std::shared_ptr<SimpleEvent>& OnDrawGizmosEvent() const { return OnDrawGizmosEvent_; }
    const std::shared_ptr<SimpleEvent>& OnDrawGizmosSelectedEvent() const {
        return OnDrawGizmosSelectedEvent_;
    }

    // Called by the editor's gizmo passes (for every object, for the selected one).
    void OnDrawGizmos() { OnDrawGizmosEvent_->Trigger(); }
    // Neither gizmo method is marked override, so the compiler does not check its name or
    // signature against a base here, as it does for the callbacks of the other relays.
    void OnDrawGizmosSelected() { OnDrawGizmosSelectedEvent_->Trigger(); }
    // Destruction empties every list.
    void OnDestroy() override {
        OnDrawGizmosEvent_->RemoveAllListeners();
        OnDrawGizmosSelectedEvent_->RemoveAllListeners();
    }

private:
    std::shared_ptr<SimpleEvent> OnDrawGizmosEvent_ = std::make_shared<SimpleEvent>();
    std::shared_ptr<SimpleEvent> OnDrawGizmosSelectedEvent_ = std::make_shared<SimpleEvent>();
};

// Registers the relay under the quoted full name. Only a getter is given, so this registration
// offers no way to replace the list; ScriptEnv of LuaTableBehaviour shows the form with a setter.
// The strings stand apart from the C++ identifiers: renaming an accessor does not rename the
// property.
ORBINA_TYPE(MonoEventStart, "Orbina.Framework.Lunexs.MonoEventStart", "orbina_framework_behaviours") {
    // Names Engine::Object as the base although the C++ class derives from Engine::Behaviour, so
    // this registration does not itself link the type to Behaviour.
    t.Base<Engine::Object>();
    t.Property<&MonoEventStart::StartEvent>("StartEvent");
}
ORBINA_TYPE(MonoEventUpdate, "Orbina.Framework.Lunexs.MonoEventUpdate", "orbina_framework_behaviours") {
    t.Base<Engine::Object>();
    t.Property<&MonoEventUpdate::UpdateEvent>("UpdateEvent");
}
ORBINA_TYPE(MonoEventFixedUpdate, "Orbina.Framework.Lunexs.MonoEventFixedUpdate",
            "orbina_framework_behaviours") {
    t.Base<Engine::Object>();
    t.Property<&MonoEventFixedUpdate::FixedUpdateEvent>("FixedUpdateEvent");
}
ORBINA_TYPE(MonoEventLateUpdate, "Orbina.Framework.Lunexs.MonoEventLateUpdate",
            "orbina_framework_behaviours") {
    t.Base<Engine::Object>();
    t.Property<&MonoEventLateUpdate::LateUpdateEvent>("LateUpdateEvent");
}
ORBINA_TYPE(MonoEventOnDestroy, "Orbina.Framework.Lunexs.MonoEventOnDestroy", "orbina_framework_behaviours") {
    t.Base<Engine::Object>();
    // The property returns the list. The OnDestroy callback itself is not registered here, and the
    // same goes for the callbacks of the other relays.
    t.Property<&MonoEventOnDestroy::OnDestroyEvent>("OnDestroyEvent");
}
ORBINA_TYPE(MonoEventOnEnableDisable, "Orbina.Framework.Lunexs.MonoEventOnEnableDisable",
            "orbina_framework_behaviours") {
    t.Base<Engine::Object>();
    // Each list needs a line of its own; one left out would still be raised but could not be found
    // by its property name.
    t.Property<&MonoEventOnEnableDisable::OnEnableEvent>("OnEnableEvent");
    t.Property<&MonoEventOnEnableDisable::OnDisableEvent>("OnDisableEvent");
}
ORBINA_TYPE(MonoEventOnMouse, "Orbina.Framework.Lunexs.MonoEventOnMouse", "orbina_framework_behaviours") {
    t.Base<Engine::Object>();
    t.Property<&MonoEventOnMouse::OnMouseDownEvent>("OnMouseDownEvent");
    t.Property<&MonoEventOnMouse::OnMouseDragEvent>("OnMouseDragEvent");
    t.Property<&MonoEventOnMouse::OnMouseEnterEvent>("OnMouseEnterEvent");
    t.Property<&MonoEventOnMouse::OnMouseExitEvent>("OnMouseExitEvent");
    t.Property<&MonoEventOnMouse::OnMouseOverEvent>("OnMouseOverEvent");
    t.Property<&MonoEventOnMouse::OnMouseUpEvent>("OnMouseUpEvent");
    t.Property<&MonoEventOnMouse::OnMouseUpAsButtonEvent>("OnMouseUpAsButtonEvent");
}
ORBINA_TYPE(MonoEventOnPause, "Orbina.Framework.Lunexs.MonoEventOnPause", "orbina_framework_behaviours") {
    t.Base<Engine::Object>();
    t.Property<&MonoEventOnPause::OnPauseEvent>("OnPauseEvent");
}
ORBINA_TYPE(MonoEventPhysicsCollision, "Orbina.Framework.Lunexs.MonoEventPhysicsCollision",
            "orbina_framework_behaviours") {
    t.Base<Engine::Object>();
    t.Property<&MonoEventPhysicsCollision::OnCollisionEnterEvent>("OnCollisionEnterEvent");
    t.Property<&MonoEventPhysicsCollision::OnCollisionStayEvent>("OnCollisionStayEvent");
    t.Property<&MonoEventPhysicsCollision::OnCollisionExitEvent>("OnCollisionExitEvent");
}
ORBINA_TYPE(MonoEventPhysicsCollision2D, "Orbina.Framework.Lunexs.MonoEventPhysicsCollision2D",
            "orbina_framework_behaviours") {
    t.Base<Engine::Object>();
    // The 2D is part of the property name: OnCollisionEnterEvent belongs to the 3D relay and is
    // not registered for this type.
    t.Property<&MonoEventPhysicsCollision2D::OnCollisionEnter2DEvent>("OnCollisionEnter2DEvent");
    t.Property<&MonoEventPhysicsCollision2D::OnCollisionStay2DEvent>("OnCollisionStay2DEvent");
    t.Property<&MonoEventPhysicsCollision2D::OnCollisionExit2DEvent>("OnCollisionExit2DEvent");
}
ORBINA_TYPE(MonoEventPhysicsTrigger, "Orbina.Framework.Lunexs.MonoEventPhysicsTrigger",
            "orbina_framework_behaviours") {
    t.Base<Engine::Object>();
    t.Property<&MonoEventPhysicsTrigger::OnTriggerEnterEvent>("OnTriggerEnterEvent");
    t.Property<&MonoEventPhysicsTrigger::OnTriggerStayEvent>("OnTriggerStayEvent");
    t.Property<&MonoEventPhysicsTrigger::OnTriggerExitEvent>("OnTriggerExitEvent");
}
ORBINA_TYPE(MonoEventPhysicsTrigger2D, "Orbina.Framework.Lunexs.MonoEventPhysicsTrigger2D",
            "orbina_framework_behaviours") {
    t.Base<Engine::Object>();
    t.Property<&MonoEventPhysicsTrigger2D::OnTriggerEnter2DEvent>("OnTriggerEnter2DEvent");
    t.Property<&MonoEventPhysicsTrigger2D::OnTriggerStay2DEvent>("OnTriggerStay2DEvent");
    t.Property<&MonoEventPhysicsTrigger2D::OnTriggerExit2DEvent>("OnTriggerExit2DEvent");
}
ORBINA_TYPE(MonoEventOnDrawGizmos, "Orbina.Framework.Lunexs.MonoEventOnDrawGizmos",
            "orbina_framework_behaviours") {
    t.Base<Engine::Object>();
    // Registered without a build condition, so the property can be looked up even where no gizmo
    // pass raises the list; a subscription then stays quiet.
    t.Property<&MonoEventOnDrawGizmos::OnDrawGizmosEvent>("OnDrawGizmosEvent");
    t.Property<&MonoEventOnDrawGizmos::OnDrawGizmosSelectedEvent>("OnDrawGizmosSelectedEvent");
}

} // namespace Orbina::Framework::Lunexs
