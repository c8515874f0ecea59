#pragma once
// A small 3D physics world for ray and line casts: box and sphere colliders on game objects, placed
// by their transforms, hit by rays whose layer mask holds their object's layer. A cast that starts
// inside a collider does not hit that collider. Nothing moves by itself: there are no bodies.

#include <limits>
#include <memory>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Bounds.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/Ray.h"

namespace Engine {

class Collider : public Behaviour {
public:
    bool isTrigger = false;
    // Where the ray first enters the collider, at a distance from 0 to maxDistance.
    virtual bool Raycast(const Ray& ray, float maxDistance, float& distance, Vector3& normal) const = 0;
    // The collider's box in world space.
    virtual Engine::Bounds bounds() const = 0;

protected:
    Collider() = default;
    Collider(const Collider&) = default;
};

// A box of `size` around `center`, both in the object's local space (turned and scaled with it).
class BoxCollider : public Collider {
public:
    Vector3 center;
    Vector3 size{1.0f, 1.0f, 1.0f};
    bool Raycast(const Ray& ray, float maxDistance, float& distance, Vector3& normal) const override;
    Engine::Bounds bounds() const override;
};

// A sphere of `radius` around `center` (local space); the radius grows with the largest axis of the
// object's scale.
class SphereCollider : public Collider {
public:
    Vector3 center;
    float radius = 0.5f;
    bool Raycast(const Ray& ray, float maxDistance, float& distance, Vector3& normal) const override;
    Engine::Bounds bounds() const override;
};

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0.0f;
    std::shared_ptr<Engine::Collider> collider;

    std::shared_ptr<Engine::Collider> GetCollider() const { return collider; }
    std::shared_ptr<Engine::Transform> transform() const;
};

class Physics {
public:
    Physics() = delete;

    // Every layer but "Ignore Raycast" (2).
    static constexpr int DefaultRaycastLayers = ~(1 << 2);
    static constexpr float Infinity = std::numeric_limits<float>::infinity();

    // The nearest enabled collider on an active object whose layer bit is in layerMask, within
    // maxDistance along the ray; `hit` is filled when there is one.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Infinity,
                        int layerMask = DefaultRaycastLayers);
    static bool Raycast(const Ray& ray, float maxDistance = Infinity, int layerMask = DefaultRaycastLayers);
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = Infinity, int layerMask = DefaultRaycastLayers);
    // A cast from start to end.
    static bool Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit,
                         int layerMask = DefaultRaycastLayers);
    static bool Linecast(const Vector3& start, const Vector3& end, int layerMask = DefaultRaycastLayers);
};

ORBINA_TYPE(Collider, "Vireo.Collider", "Vireo.PhysicsModule") {
    t.Base<Object>();
    t.Abstract();
    ORBINA_FIELD(isTrigger);
    t.Property<&Collider::bounds>("bounds");
}
ORBINA_TYPE(BoxCollider, "Vireo.BoxCollider", "Vireo.PhysicsModule") {
    t.Base<Collider>();
    ORBINA_FIELD(center);
    ORBINA_FIELD(size);
}
ORBINA_TYPE(SphereCollider, "Vireo.SphereCollider", "Vireo.PhysicsModule") {
    t.Base<Collider>();
    ORBINA_FIELD(center);
    ORBINA_FIELD(radius);
}
ORBINA_TYPE(RaycastHit, "Vireo.RaycastHit", "Vireo.PhysicsModule") {
    ORBINA_FIELD(point);
    ORBINA_FIELD(normal);
    ORBINA_FIELD(distance);
    t.Property<&RaycastHit::GetCollider>("collider");
    t.Property<&RaycastHit::transform>("transform");
}

} // namespace Engine
