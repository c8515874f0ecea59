/*
 * Answers ray and line casts by testing live colliders one after another and keeping the nearest
 * hit. The other overloads and Linecast end in the Physics::Raycast that takes a Ray and a
 * RaycastHit; it filters by activity and layer, then asks the collider's own Raycast. Shapes are
 * placed from their transforms at the time of the call, so nothing is kept between casts.
 */
#include "platform/engine/Physics.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Transform.h"

namespace Engine {
namespace {

Matrix4x4 LocalToWorld(const Component& c) {
    const auto t = c.Transform().Lock();
    return t ? t->LocalToWorldMatrix() : Matrix4x4::identity;
}

} // namespace

// Keeps the latest entry and the earliest exit over the three pairs of faces. For a unit box at
// the origin and a ray from (0, 0, -5) along +z, x and y pass as parallel and z gives 4.5 and 5.5,
// so the distance is 4.5 and the normal (0, 0, -1).
bool BoxCollider::Raycast(const Ray& ray, float maxDistance, float& distance, Vector3& normal) const {
    const Matrix4x4 toWorld = LocalToWorld(*this);
    const Matrix4x4 toLocal = toWorld.Inverse();
    const Vector3 o = toLocal.MultiplyPoint3x4(ray.origin);
    // Must stay unnormalised: at scale 2 it has length 0.5, and dividing by that gives world
    // distances.
    const Vector3 d = toLocal.MultiplyVector(ray.direction);
    const Vector3 mn = center - size * 0.5f;
    const Vector3 mx = center + size * 0.5f;
    // Slabs in local space; the parameter runs along the world ray, since d is the world unit
    // direction carried into local space.
    float tNear = -Physics::Infinity;
    float tFar = Physics::Infinity;
    int axis = -1;
    float sign = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float oi = i == 0 ? o.x : (i == 1 ? o.y : o.z);
        const float di = i == 0 ? d.x : (i == 1 ? d.y : d.z);
        const float lo = i == 0 ? mn.x : (i == 1 ? mn.y : mn.z);
        const float hi = i == 0 ? mx.x : (i == 1 ? mx.y : mx.z);
        // Parallel to these faces: dividing would blow up, and a hit is possible only if the ray
        // already runs between them.
        if (std::fabs(di) < 1e-12f) {
            if (oi < lo || oi > hi) {
                return false;
            }
            continue;
        }
        float t0 = (lo - oi) / di;
        float t1 = (hi - oi) / di;
        // Entry through the low face has an outward normal of -1; a swap means entry through the
        // high face.
        float s = -1.0f;
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1.0f;
        }
        if (t0 > tNear) {
            tNear = t0;
            axis = i;
            sign = s;
        }
        tFar = std::min(tFar, t1);
        if (tNear > tFar) {
            return false;
        }
    }
    // No axis is set when all three components were near zero; a negative tNear means the origin
    // is inside the box or past it.
    if (axis < 0 || tNear < 0.0f || tNear > maxDistance) {
        return false;
    }
    distance = tNear;
    Vector3 localNormal(axis == 0 ? sign : 0.0f, axis == 1 ? sign : 0.0f, axis == 2 ? sign : 0.0f);
    // Normals go through the inverse transpose.
    normal = toLocal.Transpose().MultiplyVector(localNormal).Normalized();
    return true;
}

// Grows from the transformed centre, so the world origin is not drawn in. The bits of i pick the
// corner: 5 (binary 101) is +x, -y, +z.
Engine::Bounds BoxCollider::bounds() const {
    const Matrix4x4 toWorld = LocalToWorld(*this);
    Engine::Bounds b(toWorld.MultiplyPoint3x4(center), Vector3());
    for (int i = 0; i < 8; ++i) {
        const Vector3 corner =
            center + Vector3(size.x * ((i & 1) ? 0.5f : -0.5f), size.y * ((i & 2) ? 0.5f : -0.5f),
                             size.z * ((i & 4) ? 0.5f : -0.5f));
        b.Encapsulate(toWorld.MultiplyPoint3x4(corner));
    }
    return b;
}

Engine::Bounds SphereCollider::bounds() const {
    const auto t = Transform().Lock();
    const Vector3 scale = t ? t->LossyScale() : Vector3::one;
    const float r = radius * std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
    return Engine::Bounds(LocalToWorld(*this).MultiplyPoint3x4(center), Vector3(2 * r, 2 * r, 2 * r));
}

// Solves t*t + 2*half*t + c = 0 for a unit direction. With radius 0.5 at the origin and a ray from
// z = -5 along +z, half is -5, c is 24.75 and disc is 0.25, so t is 4.5.
bool SphereCollider::Raycast(const Ray& ray, float maxDistance, float& distance, Vector3& normal) const {
    const Engine::Bounds b = bounds();
    const float r = b.extents.x;
    const Vector3 oc = ray.origin - b.center;
    const float half = Vector3::Dot(oc, ray.direction);
    const float c = oc.SqrMagnitude() - r * r;
    if (c < 0.0f) {
        return false; // starts inside
    }
    const float disc = half * half - c;
    if (disc < 0.0f) {
        return false;
    }
    const float t = -half - std::sqrt(disc);
    if (t < 0.0f || t > maxDistance) {
        return false;
    }
    distance = t;
    normal = (ray.GetPoint(t) - b.center).Normalized();
    return true;
}

std::shared_ptr<Engine::Transform> RaycastHit::transform() const {
    return collider ? collider->Transform().Lock() : nullptr;
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
    bool found = false;
    float best = maxDistance;
    for (const auto& ref : Object::FindObjectsOfType<Collider>()) {
        const auto collider = ref.Lock();
        if (!collider || !collider->IsActiveAndEnabled()) {
            continue;
        }
        const auto owner = collider->GameObject().Lock();
        if (!owner || (layerMask & LayerMask::LayerBit(owner->Layer())) == 0) {
            continue;
        }
        float distance = 0.0f;
        Vector3 normal;
        // The best distance so far is the limit, so farther colliders drop out early. A first hit
        // exactly at maxDistance counts; on a later tie the earlier collider stays.
        if (collider->Raycast(ray, best, distance, normal) && (!found || distance < best)) {
            found = true;
            best = distance;
            hit.distance = distance;
            hit.normal = normal;
            hit.point = ray.GetPoint(distance);
            hit.collider = collider;
        }
    }
    return found;
}

bool Physics::Raycast(const Ray& ray, float maxDistance, int layerMask) {
    RaycastHit hit;
    return Raycast(ray, hit, maxDistance, layerMask);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask) {
    return Raycast(Ray(origin, direction), hit, maxDistance, layerMask);
}

bool Physics::Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit, int layerMask) {
    const Vector3 d = end - start;
    const float length = d.Magnitude();
    // Without a length there is no direction to cast along; `hit` stays untouched.
    if (length <= 0.0f) {
        return false;
    }
    return Raycast(Ray(start, d), hit, length, layerMask);
}

bool Physics::Linecast(const Vector3& start, const Vector3& end, int layerMask) {
    RaycastHit hit;
    return Linecast(start, end, hit, layerMask);
}

} // namespace Engine
