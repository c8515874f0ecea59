/*
 * Builds, moves and tests polygon outlines and packs them for the native library. An outline
 * typically starts in a maker, passes through TransformPoints, and ends in GetfloatArray, whose
 * result the shape calls take. OffsetPoints, RotatePoints and ChangeRadius alter the given list
 * and return that same list, whereas TransformPoints builds a new one. The tests look only at x
 * and y.
 */
#include "physics/components/HYShapeTools.h"

#include <cmath>

#include "geometry/Winding.h"
#include "physics/api/HYAPIShape.h"
#include "platform/engine/Debug.h"

namespace Orbina::Physics {

// Side counts outside 3 to 8 are logged and clamped, so 12 gives an octagon and the caller still
// gets a usable outline.
PlanePolygon HYShapeTools::makePolyPoints(std::int32_t sides, float r) {
    if (sides < 3) {
        Engine::Debug::LogError(
            "You tried to make a polygon shape with less than 3 sides, making one with 3 instead");
        sides = 3;
    } else if (sides > 8) {
        Engine::Debug::LogError(
            "You tried to make a polygon shape with more than 8 sides, making one with 8 instead.");
        sides = 8;
    }
    PlanePolygon points;
    points.reserve(static_cast<std::size_t>(sides));
    for (std::int32_t k = 0; k < sides; ++k) {
        // Corners start on the positive x axis and, for a positive r, run anticlockwise: 4 sides
        // with r = 1 give about (1,0), (0,1), (-1,0), (0,-1).
        const float a = 6.2831855f * static_cast<float>(k) / static_cast<float>(sides);
        points.emplace_back(r * std::cos(a), r * std::sin(a), 0.0f);
    }
    return points;
}

PlanePolygon HYShapeTools::MakeBoxPoints(const Engine::Vector2& Size) {
    const float w = Size.x / 2.0f;
    const float h = Size.y / 2.0f;
    // Anticlockwise from the top left: Size (2, 1) gives (-1,0.5), (-1,-0.5), (1,-0.5), (1,0.5).
    return {{-w, h, 0.0f}, {-w, -h, 0.0f}, {w, -h, 0.0f}, {w, h, 0.0f}};
}

PlanePolygon HYShapeTools::MakeEdgePoints() {
    return {{-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
}

// Each point's z is dropped before the object's transform is applied, and pos is subtracted
// afterwards; a zero pos therefore leaves world coordinates.
PlanePolygon HYShapeTools::TransformPoints(const Engine::Transform& object, const Engine::Vector3& pos,
                                           const PlanePolygon& list) {
    PlanePolygon out;
    out.reserve(list.size());
    for (const Engine::Vector3& p : list)
        out.push_back(object.TransformPoint({p.x, p.y, 0.0f}) - pos);
    return out;
}

PlanePolygon& HYShapeTools::OffsetPoints(const Engine::Vector2& offset, PlanePolygon& list) {
    for (Engine::Vector3& p : list)
        p = {p.x + offset.x, p.y + offset.y, 0.0f};
    return list;
}

// Takes degrees and turns anticlockwise: (2,0) about (1,0) by 90 lands on (1,1). The result takes
// its z from the pivot, not from the point.
Engine::Vector3 HYShapeTools::RotatePoint(const Engine::Vector3& point, float angle,
                                          const Engine::Vector3& pivot) {
    const float theta = angle * 0.017453292f;
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    const float x = point.x - pivot.x;
    const float y = point.y - pivot.y;
    return {x * c - y * s + pivot.x, y * c + x * s + pivot.y, pivot.z};
}

PlanePolygon& HYShapeTools::RotatePoints(PlanePolygon& list, float angle, const Engine::Vector3& pivot) {
    for (Engine::Vector3& p : list)
        p = RotatePoint(p, angle, pivot);
    return list;
}

// diff is a relative change, not a length: 0.5 moves each point to 1.5 times its distance from the
// pivot, and -1 collapses them all onto it.
PlanePolygon& HYShapeTools::ChangeRadius(float diff, PlanePolygon& list, const Engine::Vector3& pivot) {
    for (Engine::Vector3& p : list)
        p = pivot + (p - pivot) * (1.0f + diff);
    return list;
}

// The layout is the point count followed by x, y pairs, so a triangle becomes 7 floats starting
// with 3. The z values are lost.
std::vector<float> HYShapeTools::GetfloatArray(const PlanePolygon& points) {
    std::vector<float> array;
    array.reserve(points.size() * 2 + 1);
    array.push_back(static_cast<float>(points.size()));
    for (const Engine::Vector3& p : points) {
        array.push_back(p.x);
        array.push_back(p.y);
    }
    return array;
}

PlanePolygon HYShapeTools::Vec2listToVec3Array(const std::vector<Engine::Vector2>& points) {
    PlanePolygon out;
    out.reserve(points.size());
    for (const Engine::Vector2& p : points)
        out.emplace_back(p.x, p.y, 0.0f);
    return out;
}

PlanePolygon HYShapeTools::Vec2ArrayToVec3Array(const std::vector<Engine::Vector2>& points) {
    return Vec2listToVec3Array(points);
}

// True when test lies strictly to the left of the direction p1 to p2; a point on the line gives
// false.
bool HYShapeTools::IsCrossProductPos(const Engine::Vector3& p1, const Engine::Vector3& p2,
                                     const Engine::Vector3& test) {
    return (p2.x - p1.x) * (test.y - p2.y) - (p2.y - p1.y) * (test.x - p2.x) > 0.0f;
}

// The lines cross when the ends of each fall on different sides of the other. Collinear lines give
// false throughout and so do not count as crossing.
bool HYShapeTools::DoLinesIntersect(const Line& line1, const Line& line2) {
    return IsCrossProductPos(line1.P1, line1.P2, line2.P1) !=
               IsCrossProductPos(line1.P1, line1.P2, line2.P2) &&
           IsCrossProductPos(line2.P1, line2.P2, line1.P2) != IsCrossProductPos(line2.P1, line2.P2, line1.P1);
}

bool HYShapeTools::CheckComplex(const PlanePolygon& points) {
    const std::size_t n = points.size();
    // With three corners or fewer, no two distinct edges lack a common corner, so there is nothing
    // to test.
    if (n <= 3)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        const Line edgeI{points[i], points[(i + 1) % n]};
        const std::size_t before = (i + n - 1) % n;
        const std::size_t after = (i + 1) % n;
        for (std::size_t j = 0; j < n; ++j) {
            // Neighbouring edges share a corner and could be mistaken for crossing. In the bow tie
            // (0,0), (1,1), (1,0), (0,1), edges 0 and 2 are compared and do cross.
            if (j == i || j == before || j == after)
                continue;
            if (DoLinesIntersect(edgeI, {points[j], points[(j + 1) % n]}))
                return true;
        }
    }
    return false;
}

bool HYShapeTools::CheckAntiClockwise(const PlanePolygon& points) {
    return Geometry::CheckAntiClockwise(points);
}

bool HYShapeTools::CheckConvex(const PlanePolygon& points) {
    const std::size_t n = points.size();
    if (n <= 3)
        return true;
    // The sign tells which way the outline bends at corner i: positive for a left turn, negative
    // for a right turn, zero when straight.
    auto turn = [&](std::size_t i) {
        const Engine::Vector3& p = points[(i + n - 1) % n];
        const Engine::Vector3& c = points[i];
        const Engine::Vector3& q = points[(i + 1) % n];
        return (c.x - q.x) * (c.y - p.y) - (c.y - q.y) * (c.x - p.x);
    };
    const bool negative = turn(0) < 0.0f;
    for (std::size_t i = 1; i < n; ++i) {
        const float c = turn(i);
        // Straight corners are accepted, as zero is neither above nor below. Only turn directions
        // are compared; crossing edges are CheckComplex's concern.
        if (negative ? c > 0.0f : c < 0.0f)
            return false;
    }
    return true;
}

// The caller receives the native handle; nothing here keeps or releases it.
NativeHandle HYShapeTools::Initialise(const PlanePolygon& points) {
    return HYAPIShape::GetPolygonShapeDef(GetfloatArray(points));
}

NativeHandle HYShapeCircle::Initialise(const Engine::Vector3& pos, float Radius) {
    return HYAPIShape::GetCircleShapeDef(Radius, pos.x, pos.y);
}

} // namespace Orbina::Physics
