/*
 * Answers plane questions about polygons from x and y alone: area, winding, where a point lies,
 * and how two polygons relate. The relation query first looks for contact, then for containment
 * either way, and both steps classify vertices through the point test. That test may reverse the
 * polygon it is given, so the polygon queries built on it take mutable lists and copy each vertex
 * out before the call.
 */
#include "geometry/Geometric.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "geometry/SegmentCrossing.h"
#include "geometry/Winding.h"

namespace Orbina::Modules::External::MathLib {

namespace {

// z of the 3D cross product of (ax, ay) and (bx, by), in single precision.
inline float Cross(float ax, float ay, float bx, float by) {
    return ax * by - ay * bx;
}

inline const Engine::Vector3& Next(const PlanePolygon& poly, std::size_t i) {
    return poly[i + 1 == poly.size() ? 0 : i + 1];
}

} // namespace

// Coordinates are taken relative to the first vertex in double precision, so a small polygon far
// from the origin keeps its digits. A square of side 2 sums cross products 0, 4, 4, 0 and returns
// 4, whichever way it winds.
float Geometric::PolyArea(const PlanePolygon& poly) {
    const std::size_t n = poly.size();
    if (n == 0) {
        return 0.0f;
    }
    const double ox = poly[0].x;
    const double oy = poly[0].y;
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const Engine::Vector3& a = poly[i];
        const Engine::Vector3& b = Next(poly, i);
        const double ax = a.x - ox;
        const double ay = a.y - oy;
        const double bx = b.x - ox;
        const double by = b.y - oy;
        sum += ax * by - ay * bx;
    }
    return static_cast<float>(0.5 * std::fabs(sum));
}

PolyOrder Geometric::GetPolyOrder(const PlanePolygon& poly) {
    const std::size_t n = poly.size();
    if (n < 2) {
        // No edge to judge by: the turn is zero, which counts as counter-clockwise.
        return PolyOrder::COUNTERCLOCKWISE;
    }
    // The rightmost vertex is a corner of the convex hull, so its turn shows the winding even when
    // other corners are concave.
    std::size_t c = 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (poly[i].x > poly[c].x) {
            c = i;
        }
    }
    const Engine::Vector3& p = poly[c == 0 ? n - 1 : c - 1];
    const Engine::Vector3& q = Next(poly, c);
    const Engine::Vector3& v = poly[c];
    return Cross(v.x - p.x, v.y - p.y, q.x - v.x, q.y - v.y) >= 0.0f ? PolyOrder::COUNTERCLOCKWISE
                                                                     : PolyOrder::CLOCKWISE;
}

bool Geometric::PointInLine(const Engine::Vector3& point, const Engine::Vector3& pt1,
                            const Engine::Vector3& pt2) {
    return Orbina::Geometry::Detail::OnSegment(point, pt1, pt2);
}

bool Geometric::LineLine(const Engine::Vector3& p1, const Engine::Vector3& p2, const Engine::Vector3& q1,
                         const Engine::Vector3& q2) {
    return Orbina::Geometry::Detail::ProperCrossing(p1, p2, q1, q2);
}

bool Geometric::LinePoly(const Engine::Vector3& a1, const Engine::Vector3& a2, const PlanePolygon& poly) {
    for (std::size_t i = 0; i < poly.size(); ++i) {
        if (LineLine(a1, a2, poly[i], Next(poly, i))) {
            return true;
        }
    }
    return false;
}

PointWithPoly Geometric::PointInPoly(const Engine::Vector3& pointRef, PlanePolygon& poly) {
    // The point may be an element of poly itself; take it before the list can be reversed.
    const Engine::Vector3 point = pointRef;
    // The reversal stays in the caller's list, so vertex indices held from before may no longer
    // match.
    if (!Orbina::Geometry::CheckAntiClockwise(poly)) {
        std::reverse(poly.begin(), poly.end());
    }
    // The ray is a finite segment, so the parity count relies on the polygon ending within 10000
    // units to the right of the point.
    const Engine::Vector3 rayEnd(point.x + 10000.0f, point.y, point.z);
    const float rx = rayEnd.x - point.x;
    const float ry = 0.0f;
    int count = 0;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const Engine::Vector3& a = poly[i];
        const Engine::Vector3& b = Next(poly, i);
        if (PointInLine(point, a, b)) {
            return PointWithPoly::INEDGE;
        }
        if (LineLine(point, rayEnd, a, b)) {
            ++count;
            continue;
        }
        // With a horizontal ray this is negative for a rising edge, positive for a falling one and
        // zero for a horizontal one, which is never counted here. Counting just upper ends makes a
        // vertex passed sideways count once: from (0,0) in the diamond (2,0), (0,2), (-2,0),
        // (0,-2), only the edge rising to (2,0) counts, giving 1 and INPOLY.
        const float turn = Cross(b.x - a.x, b.y - a.y, rx, ry);
        if (PointInLine(b, point, rayEnd) && turn < 0.0f) {
            // The edge rises to a vertex on the ray: its upper end counts.
            ++count;
        } else if (PointInLine(a, point, rayEnd) && turn > 0.0f) {
            // The edge falls from a vertex on the ray.
            ++count;
        }
    }
    return count % 2 == 1 ? PointWithPoly::INPOLY : PointWithPoly::OUTPOLY;
}

bool Geometric::PolyPoly(PlanePolygon& poly1, PlanePolygon& poly2) {
    for (std::size_t i = 0; i < poly1.size(); ++i) {
        if (LinePoly(poly1[i], Next(poly1, i), poly2)) {
            return true;
        }
    }
    // Classifies every vertex of `of` against `against`; vertices on the boundary count toward
    // neither side.
    auto straddles = [](PlanePolygon& of, PlanePolygon& against) {
        std::size_t nIn = 0;
        std::size_t nOut = 0;
        for (std::size_t i = 0; i < of.size(); ++i) {
            const Engine::Vector3 vertex = of[i];
            switch (PointInPoly(vertex, against)) {
            case PointWithPoly::INPOLY:
                ++nIn;
                break;
            case PointWithPoly::OUTPOLY:
                ++nOut;
                break;
            case PointWithPoly::INEDGE:
                break;
            }
        }
        // True unless all vertices are inside or all are outside. One boundary vertex is enough: a
        // square with three corners outside and one on the boundary has nOut 3 of 4, so touching
        // counts as meeting. An empty polygon gives false.
        return nIn < of.size() && nOut < of.size();
    };
    if (straddles(poly2, poly1)) {
        return true;
    }
    return straddles(poly1, poly2);
}

// True when every vertex of poly2 is strictly inside poly1; a boundary vertex fails it, and an
// empty poly2 passes. Edges are not examined, so a concave poly1 needs PolyPoly to rule out
// crossings first.
bool Geometric::PolyInPoly(PlanePolygon& poly1, PlanePolygon& poly2) {
    for (std::size_t i = 0; i < poly2.size(); ++i) {
        const Engine::Vector3 vertex = poly2[i];
        if (PointInPoly(vertex, poly1) != PointWithPoly::INPOLY) {
            return false;
        }
    }
    return true;
}

PolyWithPoly Geometric::GetPolyRelationShip(PlanePolygon& poly1, PlanePolygon& poly2) {
    if (PolyPoly(poly1, poly2)) {
        return PolyWithPoly::INTERSECT;
    }
    if (PolyInPoly(poly1, poly2)) {
        return PolyWithPoly::AINCLUDEB;
    }
    if (PolyInPoly(poly2, poly1)) {
        return PolyWithPoly::BINCLUDEA;
    }
    return PolyWithPoly::NOINCLUDE;
}

Engine::Vector3 Geometric::GetIntersectLineLine(const Engine::Vector3& p1, const Engine::Vector3& p2,
                                                const Engine::Vector3& q1, const Engine::Vector3& q2) {
    // Callers must recognise this fixed point as "no crossing". The early return also keeps
    // parallel segments, whose determinant is zero, away from the division below.
    if (!LineLine(p1, p2, q1, q2)) {
        return Engine::Vector3(-100000.0f, -100000.0f, 0.0f);
    }
    // Each line is written as a*x + b*y = c and the pair is solved by Cramer's rule. For
    // (0,0)-(2,2) and (0,2)-(2,0), c1 is 0, c2 is -4 and det is -8, which gives (1,1).
    const float a1 = p2.y - p1.y;
    const float b1 = p1.x - p2.x;
    const float c1 = a1 * p1.x + b1 * p1.y;
    const float a2 = q2.y - q1.y;
    const float b2 = q1.x - q2.x;
    const float c2 = a2 * q1.x + b2 * q1.y;
    const float det = a1 * b2 - a2 * b1;
    return Engine::Vector3((b2 * c1 - b1 * c2) / det, (a1 * c2 - a2 * c1) / det, 0.0f);
}

} // namespace Orbina::Modules::External::MathLib
