/*
 * Computes world-space bounds and point hits for box, circle and polygon colliders. The box and
 * circle build on WorldCentre and WorldScale, while the polygon sends each point through the
 * transform in WorldPaths, which its bounds, hit test and mesh all share. The results are worked
 * out afresh on each call, so they follow the object as it moves. Enabling a collider makes sure
 * that the mouse events are hooked up.
 */
#include "platform/engine/ui/Collider2D.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Transform.h"
#include "platform/engine/ui/MouseEvents.h"
#include "platform/engine/ui/PolygonTriangulation.h"
#include "platform/runtime/Exceptions.h"

namespace Engine {

void Collider2D::OnEnable() {
    MouseEvents::EnsureHooked();
}

Vector3 Collider2D::WorldCentre() const {
    const auto t = Transform().Lock();
    if (!t) {
        return Vector3(offset.x, offset.y, 0.0f);
    }
    const Vector2 s = WorldScale();
    const Vector3 p = t->Position();
    // The offset is scaled but not rotated: position (10, 0), offset (1, 0) and scale (2, 2) give
    // a centre at x 12.
    return Vector3(p.x + offset.x * s.x, p.y + offset.y * s.y, p.z);
}

Vector2 Collider2D::WorldScale() const {
    const auto t = Transform().Lock();
    if (!t) {
        return Vector2(1.0f, 1.0f);
    }
    const Vector3 s = t->LossyScale();
    // Absolute values keep a mirrored object, whose scale is negative, from turning sizes
    // negative.
    return Vector2(std::fabs(s.x), std::fabs(s.y));
}

// Tests the bounding rectangle with its edges included. This is exact for the box, whose shape is
// its bounds; the circle and polygon override it.
bool Collider2D::OverlapPoint(const Vector2& point) const {
    const Engine::Bounds b = bounds();
    return point.x >= b.Min().x && point.x <= b.Max().x && point.y >= b.Min().y && point.y <= b.Max().y;
}

Engine::Bounds BoxCollider2D::bounds() const {
    const Vector2 s = WorldScale();
    return Engine::Bounds(WorldCentre(), Vector3(size.x * s.x, size.y * s.y, 0.0f));
}

Engine::Bounds CircleCollider2D::bounds() const {
    const Vector2 s = WorldScale();
    // The larger scale wins, so the shape stays a circle under uneven scaling: radius 0.5 at scale
    // (2, 3) gives 1.5 and bounds 3 by 3.
    const float r = radius * std::max(s.x, s.y);
    return Engine::Bounds(WorldCentre(), Vector3(2.0f * r, 2.0f * r, 0.0f));
}

bool CircleCollider2D::OverlapPoint(const Vector2& point) const {
    const Vector2 s = WorldScale();
    const float r = radius * std::max(s.x, s.y);
    const Vector3 c = WorldCentre();
    const float dx = point.x - c.x;
    const float dy = point.y - c.y;
    // Comparing squares avoids a square root; a point exactly on the rim counts as inside.
    return dx * dx + dy * dy <= r * r;
}

PolygonCollider2D::PolygonCollider2D() : paths_(1) {}

// Guards the path accessors before they cast the index to an unsigned type. With a path count of 0
// every index is refused.
void PolygonCollider2D::Check(int index) const {
    if (index < 0 || index >= pathCount())
        throw Runtime::ArgumentOutOfRangeException("The path index lies outside the collider's paths.");
}

void PolygonCollider2D::SetpathCount(int count) {
    if (count < 0)
        throw Runtime::ArgumentOutOfRangeException("A collider cannot have a negative number of paths.");
    paths_.resize(static_cast<std::size_t>(count));
}

std::vector<Vector2> PolygonCollider2D::GetPath(int index) const {
    Check(index);
    return paths_[static_cast<std::size_t>(index)];
}

void PolygonCollider2D::SetPath(int index, const std::vector<Vector2>& points) {
    Check(index);
    paths_[static_cast<std::size_t>(index)] = points;
}

std::vector<Vector2> PolygonCollider2D::points() const {
    return paths_.empty() ? std::vector<Vector2>{} : paths_.front();
}

void PolygonCollider2D::SetPoints(const std::vector<Vector2>& points) {
    paths_.assign(1, points);
}

int PolygonCollider2D::GetTotalPointCount() const {
    std::size_t n = 0;
    for (const auto& path : paths_)
        n += path.size();
    return static_cast<int>(n);
}

std::vector<std::vector<Vector2>> PolygonCollider2D::WorldPaths() const {
    const auto t = Transform().Lock();
    std::vector<std::vector<Vector2>> world;
    world.reserve(paths_.size());
    for (const auto& path : paths_) {
        auto& out = world.emplace_back();
        out.reserve(path.size());
        for (const Vector2& p : path) {
            // The offset is added in local space, before the transform, so it turns and scales
            // with the object.
            const Vector3 local(p.x + offset.x, p.y + offset.y, 0.0f);
            const Vector3 w = t ? t->TransformPoint(local) : local;
            out.emplace_back(w.x, w.y);
        }
    }
    return world;
}

std::shared_ptr<Mesh> PolygonCollider2D::CreateMesh(bool useBodyPosition, bool useBodyRotation) const {
    (void)useBodyPosition;
    (void)useBodyRotation;
    // The paths are already in world space, so the mesh must not be put through the object's
    // transform again.
    const Triangulation region = PolygonTriangulation::Triangulate(WorldPaths());
    std::vector<Vector3> vertices;
    vertices.reserve(region.vertices.size());
    for (const Vector2& p : region.vertices)
        vertices.emplace_back(p.x, p.y, 0.0f);
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(vertices);
    mesh->SetTriangles(region.triangles, 0);
    return mesh;
}

Engine::Bounds PolygonCollider2D::bounds() const {
    bool any = false;
    Vector2 lo, hi;
    for (const auto& path : WorldPaths()) {
        for (const Vector2& p : path) {
            // The first point seeds both corners; starting from a default vector instead would
            // stretch the bounds to include that value.
            lo = any ? Vector2::Min(lo, p) : p;
            hi = any ? Vector2::Max(hi, p) : p;
            any = true;
        }
    }
    if (!any)
        return Engine::Bounds(WorldCentre(), Vector3());
    const float z = WorldCentre().z;
    return Engine::Bounds(Vector3((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, z),
                          Vector3(hi.x - lo.x, hi.y - lo.y, 0.0f));
}

bool PolygonCollider2D::OverlapPoint(const Vector2& point) const {
    bool inside = false;
    for (const auto& path : WorldPaths()) {
        // Each edge crossed to the right of the point flips `inside`, and the flag carries over
        // from path to path. For a square from 0 to 4 with a hole from 1 to 3, point (2, 2)
        // crosses at x 4 and x 3 and ends up outside. An empty path makes `j` wrap round, but the
        // loop body never runs.
        for (std::size_t i = 0, j = path.size() - 1; i < path.size(); j = i++) {
            const Vector2& a = path[i];
            const Vector2& b = path[j];
            // The first test also ensures that a.y and b.y differ, so the division below is never
            // by zero.
            if ((a.y > point.y) != (b.y > point.y) &&
                point.x < (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
        }
    }
    return inside;
}

} // namespace Engine
