#pragma once
// 2D colliders as far as hit tests need them: world bounds and a point test. Bounds of the box and
// circle follow the object's world position and scale (rotation is not taken into account); the
// polygon collider maps its paths through the whole transform.

#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Bounds.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/Mesh.h"

namespace Engine {

class Collider2D : public Behaviour {
public:
    Vector2 offset;
    // A trigger reports overlaps but is no solid obstacle.
    bool isTrigger = false;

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

// Outlines in the object's local space (offset added), each closed from its last point back to the
// first. Where paths nest, the region is what lies inside an odd number of them: a path inside the
// outline bounds a hole, a path inside that hole an island, and so on.
class PolygonCollider2D : public Collider2D {
public:
    // One empty path.
    PolygonCollider2D();

    int pathCount() const { return static_cast<int>(paths_.size()); }
    // Adds empty paths or drops the last ones; a negative count is an ArgumentOutOfRangeException.
    void SetpathCount(int count);
    // A copy of path `index`; an index outside the paths is an ArgumentOutOfRangeException.
    std::vector<Vector2> GetPath(int index) const;
    void SetPath(int index, const std::vector<Vector2>& points);
    // Path 0; setting it leaves one path.
    std::vector<Vector2> points() const;
    void SetPoints(const std::vector<Vector2>& points);
    int GetTotalPointCount() const;

    Engine::Bounds bounds() const override;
    bool OverlapPoint(const Vector2& point) const override;

    // Every path in world space, through the object's transform.
    std::vector<std::vector<Vector2>> WorldPaths() const;
    // A new triangle mesh of the region in world space (z 0), triangulated outline by outline with
    // its holes. There is no simulated body here, so both flags leave the mesh as it is.
    std::shared_ptr<Mesh> CreateMesh(bool useBodyPosition, bool useBodyRotation) const;

private:
    void Check(int index) const;

    std::vector<std::vector<Vector2>> paths_;
};

ORBINA_TYPE(Collider2D, "Vireo.Collider2D", "Vireo.Physics2DModule") {
    t.Base<Object>();
    t.Abstract();
    ORBINA_FIELD(offset);
    ORBINA_FIELD(isTrigger);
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
ORBINA_TYPE(PolygonCollider2D, "Vireo.PolygonCollider2D", "Vireo.Physics2DModule") {
    t.Base<Collider2D>();
    ORBINA_PROPERTY(pathCount);
    ORBINA_METHOD(GetPath);
    ORBINA_METHOD(SetPath);
    t.Property<&PolygonCollider2D::points, &PolygonCollider2D::SetPoints>("points");
    ORBINA_METHOD(GetTotalPointCount);
    ORBINA_METHOD(CreateMesh);
}

} // namespace Engine
