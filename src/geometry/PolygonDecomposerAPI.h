#pragma once
// Splits simple counter-clockwise polygons into convex pieces of at most 8 vertices (the native
// polygon shape's limit), after Bayazit: recursive splits at reflex vertices, towards the best
// visible vertex or, where none can be reached, through an added vertex; convex polygons above the
// limit are halved. A large part is a balanced tree over its vertex order, cut and joined rather
// than copied; its searches for crossings go through the tree's bounding boxes and a four-sided
// region along each run's own principal axis (short runs vertex by vertex), and its best visible
// vertex is searched best score bound first instead of scoring every candidate. Also carries the small
// predicates and line intersections the splitting uses.

#include <memory>
#include <vector>

#include "platform/engine/Vector2.h"

namespace Orbina::Geometry {

using Vertices = std::vector<Engine::Vector2>;
using VerticesPtr = std::shared_ptr<Vertices>;

class PolygonDecomposerAPI {
public:
    PolygonDecomposerAPI() = delete;

    static constexpr int MaxPolygonVertices = 8;
    // Tolerance for parallel lines (2^-23).
    static constexpr float Epsilon = 1.1920929e-7f;

    // Convex counter-clockwise pieces of at most 8 vertices. A convex polygon of at most 8 vertices
    // comes back as the caller's own list object, alone. Input that makes no progress (repeated or
    // collinear points, a polygon that is not simple) is not split forever: the stuck part is
    // replaced by its convex hull, cut into fans of at most 8 vertices, and a warning is logged.
    static std::vector<VerticesPtr> DecomposePolygon(const VerticesPtr& vertices);

    // Vertex i with wrapping past either end. Throws ArgumentOutOfRangeException on an empty list.
    static Engine::Vector2 At(int i, const Vertices& vertices);
    // New polygon of vertices i to j inclusive, walking forward with wrapping.
    static VerticesPtr Copy(int i, int j, const Vertices& vertices);
    // The diagonal from vertex i to vertex j runs inside the polygon.
    static bool CanSee(int i, int j, const Vertices& vertices);

    static bool Reflex(int i, const Vertices& vertices);
    static bool Right(int i, const Vertices& vertices);
    static bool Left(const Engine::Vector2& a, const Engine::Vector2& b, const Engine::Vector2& c);
    static bool LeftOn(const Engine::Vector2& a, const Engine::Vector2& b, const Engine::Vector2& c);
    static bool Right(const Engine::Vector2& a, const Engine::Vector2& b, const Engine::Vector2& c);
    static bool RightOn(const Engine::Vector2& a, const Engine::Vector2& b, const Engine::Vector2& c);
    static float SquareDist(const Engine::Vector2& a, const Engine::Vector2& b);
    // Twice the signed area of the triangle; positive when a, b, c turn left.
    static float Area(const Engine::Vector2& a, const Engine::Vector2& b, const Engine::Vector2& c);

    // |value1 - value2| <= 2^-23.
    static bool FloatEquals(float value1, float value2);
    // value2 - delta <= value1 <= value2 + delta.
    static bool FloatEquals(float value1, float value2, float delta);
    // min <= value <= max.
    static bool FloatInRange(float value, float min, float max);

    // Where the infinite lines p1p2 and q1q2 meet, or (0, 0) when they are parallel.
    static Engine::Vector2 LineIntersect(const Engine::Vector2& p1, const Engine::Vector2& p2,
                                         const Engine::Vector2& q1, const Engine::Vector2& q2);
    // Crossing of the lines point1-point2 and point3-point4, each optionally limited to its segment.
    // point is set to (0, 0) first and to the crossing when there is one. Lines within the parallel
    // tolerance, and segments that only share their start point, do not cross.
    static bool LineIntersect(const Engine::Vector2& point1, const Engine::Vector2& point2,
                              const Engine::Vector2& point3, const Engine::Vector2& point4,
                              bool firstIsSegment, bool secondIsSegment, Engine::Vector2& point);
    // The same with both limited to their segments.
    static bool LineIntersect(const Engine::Vector2& point1, const Engine::Vector2& point2,
                              const Engine::Vector2& point3, const Engine::Vector2& point4,
                              Engine::Vector2& point);
};

} // namespace Orbina::Geometry
