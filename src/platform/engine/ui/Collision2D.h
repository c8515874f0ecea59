#pragma once
// 2D collisions and triggers as far as behaviours receive them: the messages (enter, stay, exit)
// that a 2D physics step sends to the behaviours of the objects involved (Engine::Messages).

#include <memory>

#include "platform/engine/EngineTypes.h"
#include "platform/engine/ui/Collider2D.h"

namespace Engine {

// One contact between two 2D colliders, as seen from the object that receives it.
class Collision2D {
public:
    // The other object's collider, and the receiving object's own.
    Ref<Collider2D> collider;
    Ref<Collider2D> otherCollider;
    Vector2 relativeVelocity;

    std::shared_ptr<Collider2D> Collider() const { return collider.Lock(); }
    std::shared_ptr<Collider2D> OtherCollider() const { return otherCollider.Lock(); }
    std::shared_ptr<Engine::GameObject> GameObject() const;
};

class ICollision2DHandler {
public:
    virtual ~ICollision2DHandler() = default;
    virtual void OnCollisionEnter2D(const std::shared_ptr<Collision2D>& collision) = 0;
    virtual void OnCollisionStay2D(const std::shared_ptr<Collision2D>& collision) = 0;
    virtual void OnCollisionExit2D(const std::shared_ptr<Collision2D>& collision) = 0;
};

class ITrigger2DHandler {
public:
    virtual ~ITrigger2DHandler() = default;
    virtual void OnTriggerEnter2D(const std::shared_ptr<Collider2D>& other) = 0;
    virtual void OnTriggerStay2D(const std::shared_ptr<Collider2D>& other) = 0;
    virtual void OnTriggerExit2D(const std::shared_ptr<Collider2D>& other) = 0;
};

ORBINA_TYPE(Collision2D, "Vireo.Collision2D", "Vireo.Physics2DModule") {
    t.Property<&Collision2D::Collider>("collider");
    t.Property<&Collision2D::OtherCollider>("otherCollider");
    t.Property<&Collision2D::GameObject>("gameObject");
    ORBINA_FIELD(relativeVelocity);
}

} // namespace Engine
