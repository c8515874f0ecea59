#pragma once
// 3D colliders and collisions as far as behaviours receive them: the collision and trigger
// messages (enter, stay, exit) that a physics step sends to the behaviours of the objects
// involved (Messages::Send with the handler interfaces below).

#include <memory>

#include "platform/engine/Behaviour.h"
#include "platform/engine/EngineTypes.h"
#include "platform/runtime/TypeRegistry.h"

namespace Engine {

class Collider : public Behaviour {
public:
    bool isTrigger = false;
};

// One contact between two 3D colliders, as seen from the object that receives it.
class Collision {
public:
    // The other object's collider.
    Ref<Engine::Collider> collider;
    Vector3 relativeVelocity;

    std::shared_ptr<Engine::Collider> Collider() const { return collider.Lock(); }
    std::shared_ptr<Engine::GameObject> GameObject() const;
};

class ICollisionHandler {
public:
    virtual ~ICollisionHandler() = default;
    virtual void OnCollisionEnter(const std::shared_ptr<Collision>& collision) = 0;
    virtual void OnCollisionStay(const std::shared_ptr<Collision>& collision) = 0;
    virtual void OnCollisionExit(const std::shared_ptr<Collision>& collision) = 0;
};

class ITriggerHandler {
public:
    virtual ~ITriggerHandler() = default;
    virtual void OnTriggerEnter(const std::shared_ptr<Collider>& other) = 0;
    virtual void OnTriggerStay(const std::shared_ptr<Collider>& other) = 0;
    virtual void OnTriggerExit(const std::shared_ptr<Collider>& other) = 0;
};

// The pointer messages of the colliders under the mouse (down, drag while held, enter, exit,
// over each frame, up, and up over the collider it went down on).
class IMouseHandler {
public:
    virtual ~IMouseHandler() = default;
    virtual void OnMouseDown() = 0;
    virtual void OnMouseDrag() = 0;
    virtual void OnMouseEnter() = 0;
    virtual void OnMouseExit() = 0;
    virtual void OnMouseOver() = 0;
    virtual void OnMouseUp() = 0;
    virtual void OnMouseUpAsButton() = 0;
};

ORBINA_TYPE(Collider, "Vireo.Collider", "Vireo.PhysicsModule") {
    t.Base<Object>();
    ORBINA_FIELD(isTrigger);
}
ORBINA_TYPE(Collision, "Vireo.Collision", "Vireo.PhysicsModule") {
    t.Property<&Collision::Collider>("collider");
    t.Property<&Collision::GameObject>("gameObject");
    ORBINA_FIELD(relativeVelocity);
}

} // namespace Engine
