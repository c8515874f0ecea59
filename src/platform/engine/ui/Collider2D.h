#pragma once
// 2D colliders as far as hit tests need them: world bounds and a point test. Bounds follow the
// object's world position and scale; rotation is not taken into account.

#include "platform/engine/Behaviour.h"
#include "platform/engine/Bounds.h"
#include "platform/engine/EngineTypes.h"

namespace Engine {

class Collider2D : public Behaviour {
public:
    Vector2 offset;

    virtual Engine::Bounds bounds() const = 0;
    virtual bool OverlapPoint(const Vector2& point) const;
    // Enabled colliders receive the mouse messages (MouseEvents.h).
    void OnEnable() override;

protected:
    // The collider's centre in world space.
    Vector3 WorldCentre() const;
    Vector2 WorldScale() const;
};

class BoxCollider2D : public Collider2D {
public:
    Vector2 size{1.0f, 1.0f};
    Engine::Bounds bounds() const override;
};

class CircleCollider2D : public Collider2D {
public:
    float radius = 0.5f;
    Engine::Bounds bounds() const override;
    bool OverlapPoint(const Vector2& point) const override;
};

ORBINA_TYPE(Collider2D, "Vireo.Collider2D", "Vireo.Physics2DModule") {
    t.Base<Object>();
    t.Abstract();
    ORBINA_FIELD(offset);
    ORBINA_METHOD(bounds);
}
ORBINA_TYPE(BoxCollider2D, "Vireo.BoxCollider2D", "Vireo.Physics2DModule") {
    t.Base<Collider2D>();
    ORBINA_FIELD(size);
}
ORBINA_TYPE(CircleCollider2D, "Vireo.CircleCollider2D", "Vireo.Physics2DModule") {
    t.Base<Collider2D>();
    ORBINA_FIELD(radius);
}

} // namespace Engine
