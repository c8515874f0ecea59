#pragma once
// Point and shape tools shared by fixtures and particle groups: making the point lists of boxes,
// regular polygons and edges, moving, turning and scaling point lists in place, the checks on a
// point list (self-crossing, winding, convexity) and the native shapes made from them.

#include <cstdint>
#include <vector>

#include "geometry/PlanePolygon.h"
#include "physics/api/HYNativeTypes.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Physics {

using Geometry::PlanePolygon;
using Geometry::PlanePolygonPtr;

// A segment from P1 to P2.
struct Line {
    Engine::Vector3 P1;
    Engine::Vector3 P2;
};

class HYShapeTools {
public:
    HYShapeTools() = delete;

    // A regular polygon of `sides` points on a circle of radius r, the first on the x axis. Fewer
    // than 3 or more than 8 sides are logged and made 3 or 8.
    static PlanePolygon makePolyPoints(std::int32_t sides, float r);
    // The corners of a Size.x by Size.y box about the origin, counter-clockwise from the top left.
    static PlanePolygon MakeBoxPoints(const Engine::Vector2& Size);
    static PlanePolygon MakeEdgePoints();

    // A new list: each point mapped from the object's local space to world space, less pos.
    static PlanePolygon TransformPoints(const Engine::Transform& object, const Engine::Vector3& pos,
                                        const PlanePolygon& list);
    // In place; each returns the list it was given.
    static PlanePolygon& OffsetPoints(const Engine::Vector2& offset, PlanePolygon& list);
    static PlanePolygon& RotatePoints(PlanePolygon& list, float angle, const Engine::Vector3& pivot);
    static Engine::Vector3 RotatePoint(const Engine::Vector3& point, float angle,
                                       const Engine::Vector3& pivot);
    static PlanePolygon& ChangeRadius(float diff, PlanePolygon& list, const Engine::Vector3& pivot);

    // The vertex array [n, x0, y0, ...] of the points' x and y.
    static std::vector<float> GetfloatArray(const PlanePolygon& points);
    static PlanePolygon Vec2listToVec3Array(const std::vector<Engine::Vector2>& points);
    static PlanePolygon Vec2ArrayToVec3Array(const std::vector<Engine::Vector2>& points);

    static bool IsCrossProductPos(const Engine::Vector3& p1, const Engine::Vector3& p2,
                                  const Engine::Vector3& test);
    static bool DoLinesIntersect(const Line& line1, const Line& line2);
    // Some two edges that are not neighbours cross; never for 3 points or fewer.
    static bool CheckComplex(const PlanePolygon& points);
    // A strictly positive signed area.
    static bool CheckAntiClockwise(const PlanePolygon& points);
    // Every turn goes the way of the first one; straight turns never fail.
    static bool CheckConvex(const PlanePolygon& points);

    // A native polygon shape of the points.
    static NativeHandle Initialise(const PlanePolygon& points);
};

class HYShapeCircle {
public:
    HYShapeCircle() = delete;

    // A native circle shape of that radius about pos.
    static NativeHandle Initialise(const Engine::Vector3& pos, float Radius);
};

ORBINA_TYPE(Line, "Orbina.Physics.Line", "orbina_physics_components") {
    ORBINA_FIELD(P1);
    ORBINA_FIELD(P2);
}

ORBINA_TYPE(HYShapeTools, "Orbina.Physics.HYShapeTools", "orbina_physics_components") {
    ORBINA_METHOD(makePolyPoints);
    ORBINA_METHOD(MakeBoxPoints);
    ORBINA_METHOD(MakeEdgePoints);
    ORBINA_METHOD(RotatePoint);
    ORBINA_METHOD(GetfloatArray);
    ORBINA_METHOD(IsCrossProductPos);
    ORBINA_METHOD(DoLinesIntersect);
    ORBINA_METHOD(CheckComplex);
    ORBINA_METHOD(CheckAntiClockwise);
    ORBINA_METHOD(CheckConvex);
}

ORBINA_TYPE(HYShapeCircle, "Orbina.Physics.HYShapeCircle", "orbina_physics_components") {}

} // namespace Orbina::Physics
