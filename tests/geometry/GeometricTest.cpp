/*
 * Checks the exact plane geometry of points, segments and polygons: where a point lies, whether
 * segments cross, how two polygons relate, and area and winding. Boundary contact is a result of
 * its own and is tested without tolerance, down to a single float step. The point test turns a
 * clockwise polygon counter-clockwise in place, so the cases hand it copies or lists they can
 * afford to see changed.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GeometryTestUtil.h"
#include "geometry/Geometric.h"
#include "geometry/Winding.h"

namespace {

using namespace GeometryTest;
using Engine::Vector3;
using Orbina::Modules::External::MathLib::Geometric;
using Orbina::Modules::External::MathLib::PointWithPoly;
using Orbina::Modules::External::MathLib::PolyOrder;
using Orbina::Modules::External::MathLib::PolyWithPoly;

const PlanePolygon kUnitSquare = Poly({{0, 0}, {1, 0}, {1, 1}, {0, 1}});

struct PointCase {
    const char* label;
    Vector3 point;
    PointWithPoly expected;
};

TEST(GeometricPointInPoly, UnitSquareInEitherWindingAndLeavesItCounterClockwise) {
    // These are the floats directly next to 1. Any tolerance in the edge test would report both
    // points as lying on the edge.
    const float aboveTop = std::nextafter(1.0f, 2.0f);
    const float belowTop = std::nextafter(1.0f, 0.0f);
    // The two rays that run along a side start left of the square and must come out as outside:
    // vertices and horizontal sides on the ray may not upset the count of crossings.
    const std::vector<PointCase> cases = {
        {"centre", {0.5f, 0.5f, 0}, PointWithPoly::INPOLY},
        {"right of it", {2, 0.5f, 0}, PointWithPoly::OUTPOLY},
        {"ray along the top edge through two vertices", {-1, 1, 0}, PointWithPoly::OUTPOLY},
        {"ray along the bottom edge", {-1, 0, 0}, PointWithPoly::OUTPOLY},
        {"on the top edge", {0.5f, 1, 0}, PointWithPoly::INEDGE},
        {"on the right edge", {1, 0.5f, 0}, PointWithPoly::INEDGE},
        {"on a vertex", {0, 0, 0}, PointWithPoly::INEDGE},
        {"one float step above the top edge", {0.5f, aboveTop, 0}, PointWithPoly::OUTPOLY},
        {"one float step below the top edge", {0.5f, belowTop, 0}, PointWithPoly::INPOLY},
        {"z takes no part", {0.5f, 0.5f, 7}, PointWithPoly::INPOLY},
    };
    for (bool clockwise : {false, true}) {
        for (const auto& c : cases) {
            // A fresh copy for each case, because the call may reverse the list and the next case
            // would then no longer start from the intended winding.
            PlanePolygon square = kUnitSquare;
            if (clockwise) {
                square = Poly({{0, 1}, {1, 1}, {1, 0}, {0, 0}});
            }
            EXPECT_EQ(Geometric::PointInPoly(c.point, square), c.expected)
                << c.label << (clockwise ? " (clockwise)" : "");
            // Whichever winding went in, the list is counter-clockwise after the call.
            EXPECT_TRUE(Orbina::Geometry::CheckAntiClockwise(square)) << c.label;
        }
    }
    PlanePolygon clockwise = Poly({{0, 1}, {1, 1}, {1, 0}, {0, 0}});
    Geometric::PointInPoly({0.5f, 0.5f, 0}, clockwise);
    // This pins the order of the vertices as well as the winding: the list is reversed end to end,
    // so the former last vertex (0, 0) comes first.
    EXPECT_EQ(Points(clockwise), Points(Poly({{0, 0}, {1, 0}, {1, 1}, {0, 1}})));
}

TEST(GeometricPointInPoly, RayThroughVerticesCountsUpperEndsOnce) {
    // A square notched from the top down to (1, 1), and a diamond with vertices on the ray.
    PlanePolygon notched = Poly({{0, 0}, {2, 0}, {2, 2}, {1, 1}, {0, 2}});
    PlanePolygon diamond = Poly({{0, -1}, {1, 0}, {0, 1}, {-1, 0}});
    struct Case {
        const char* label;
        // The polygons are shared by pointer because the call needs a list it may change. Both are
        // counter-clockwise already, so no case alters them for the next.
        PlanePolygon* poly;
        Vector3 point;
        PointWithPoly expected;
    };
    // A vertex on the ray counts only as the upper end of an edge. Going right from (0.5, 1), the
    // notch vertex is the lower end of both its edges and adds nothing, the right side adds one,
    // and one is odd: inside. At the diamond's (1, 0) one edge ends from below and one starts
    // upward, so it counts once.
    const std::vector<Case> cases = {
        {"left of the notch, ray through its bottom vertex", &notched, {0.5f, 1, 0}, PointWithPoly::INPOLY},
        {"right of the notch", &notched, {1.5f, 1, 0}, PointWithPoly::INPOLY},
        {"outside, ray through the notch vertex", &notched, {-1, 1, 0}, PointWithPoly::OUTPOLY},
        {"inside the notch", &notched, {1, 1.5f, 0}, PointWithPoly::OUTPOLY},
        {"diamond centre, ray through a side vertex", &diamond, {0, 0, 0}, PointWithPoly::INPOLY},
        {"outside, ray through both side vertices", &diamond, {-2, 0, 0}, PointWithPoly::OUTPOLY},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Geometric::PointInPoly(c.point, *c.poly), c.expected) << c.label;
    }
}

TEST(GeometricPointInPoly, PointTakenFromThePolygonItselfSurvivesTheReversal) {
    PlanePolygon clockwise = Poly({{0, 1}, {1, 1}, {1, 0}, {0, 0}});
    // The point is itself an element of the list being reversed: slot 0 holds (0, 1) before the
    // call and (0, 0) after it.
    EXPECT_EQ(Geometric::PointInPoly(clockwise[0], clockwise), PointWithPoly::INEDGE);
    PlanePolygon empty;
    // With no edges there is nothing to cross or touch, so the point is outside.
    EXPECT_EQ(Geometric::PointInPoly({0, 0, 0}, empty), PointWithPoly::OUTPOLY);
}

TEST(GeometricSegments, PointInLineAndLineLine) {
    // The float directly above 0.5, about 0.00000006 off the diagonal, must already be rejected.
    const float offLine = std::nextafter(0.5f, 1.0f);
    struct OnCase {
        const char* label;
        Vector3 p, a, b;
        bool expected;
    };
    // Both end points belong to the segment. The last case runs from right to left, so the order
    // of the ends must not matter.
    const std::vector<OnCase> onCases = {
        {"start", {0, 0, 0}, {0, 0, 0}, {2, 2, 0}, true},
        {"end", {2, 2, 0}, {0, 0, 0}, {2, 2, 0}, true},
        {"middle", {1, 1, 0}, {0, 0, 0}, {2, 2, 0}, true},
        {"on the line beyond the end", {3, 3, 0}, {0, 0, 0}, {2, 2, 0}, false},
        {"one float step off the line", {0.5f, offLine, 0}, {0, 0, 0}, {1, 1, 0}, false},
        {"horizontal segment", {0.25f, 0, 0}, {1, 0, 0}, {0, 0, 0}, true},
    };
    for (const auto& c : onCases) {
        EXPECT_EQ(Geometric::PointInLine(c.p, c.a, c.b), c.expected) << c.label;
    }
    struct CrossCase {
        const char* label;
        Vector3 p1, p2, q1, q2;
        bool expected;
    };
    // Only a crossing in the inside of both segments counts. Touching at an end, a T junction and
    // overlapping on one line all answer false.
    const std::vector<CrossCase> crossCases = {
        {"proper crossing", {0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, 0, 0}, true},
        {"shared end point", {0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {2, 0, 0}, false},
        {"T junction", {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {1, 1, 0}, false},
        {"collinear overlap", {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}, false},
        {"parallel", {0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}, false},
        {"apart", {0, 0, 0}, {1, 1, 0}, {3, 0, 0}, {2, 1, 0}, false},
    };
    for (const auto& c : crossCases) {
        EXPECT_EQ(Geometric::LineLine(c.p1, c.p2, c.q1, c.q2), c.expected) << c.label;
        EXPECT_EQ(Geometric::LineLine(c.q1, c.q2, c.p1, c.p2), c.expected) << c.label << " (swapped)";
    }
    // The segment passes the left side at (0, 0.5), away from any corner, and ends inside. Below,
    // a segment wholly inside crosses no side and gives false, so that answer alone does not mean
    // "outside".
    EXPECT_TRUE(Geometric::LinePoly({-1, 0.5f, 0}, {0.5f, 0.5f, 0}, kUnitSquare));
    EXPECT_FALSE(Geometric::LinePoly({-1, -1, 0}, {0, 0, 0}, kUnitSquare)) << "touching a vertex";
    EXPECT_FALSE(Geometric::LinePoly({0.2f, 0.2f, 0}, {0.8f, 0.8f, 0}, kUnitSquare)) << "inside";
}

TEST(GeometricRelationship, CasesInOrderOfTheTests) {
    struct Case {
        const char* label;
        PlanePolygon a, b;
        PolyWithPoly expected;
    };
    const PlanePolygon big = Poly({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    const PlanePolygon inner = Poly({{1, 1}, {3, 1}, {3, 3}, {1, 3}});
    // Contact between the boundaries outranks containment. The triangle with its tip at (2, 0)
    // lies within the big square, yet that tip is on the bottom side, so the result is INTERSECT
    // and not AINCLUDEB.
    const std::vector<Case> cases = {
        {"identical", kUnitSquare, kUnitSquare, PolyWithPoly::INTERSECT},
        {"side by side sharing a side", kUnitSquare, Poly({{1, 0}, {2, 0}, {2, 1}, {1, 1}}),
         PolyWithPoly::INTERSECT},
        {"inside touching at one vertex", big, Poly({{2, 0}, {3, 1}, {1, 1}}), PolyWithPoly::INTERSECT},
        {"crossing", big, Poly({{2, 2}, {6, 2}, {6, 6}, {2, 6}}), PolyWithPoly::INTERSECT},
        {"B strictly inside A", big, inner, PolyWithPoly::AINCLUDEB},
        {"A strictly inside B", inner, big, PolyWithPoly::BINCLUDEA},
        {"apart", kUnitSquare, Poly({{3, 3}, {4, 3}, {4, 4}}), PolyWithPoly::NOINCLUDE},
        {"apart, clockwise", Poly({{0, 1}, {1, 1}, {1, 0}, {0, 0}}), Poly({{3, 3}, {4, 4}, {4, 3}}),
         PolyWithPoly::NOINCLUDE},
    };
    // Taken by value, since the function needs polygons it may change and the table is const.
    for (auto c : cases) {
        EXPECT_EQ(Geometric::GetPolyRelationShip(c.a, c.b), c.expected) << c.label;
    }
    // The same list object on both sides.
    PlanePolygon same = Poly({{0, 1}, {1, 1}, {1, 0}, {0, 0}});
    // With one clockwise list as both arguments, any reordering done for one side shows up on the
    // other as well.
    EXPECT_EQ(Geometric::GetPolyRelationShip(same, same), PolyWithPoly::INTERSECT);
}

TEST(GeometricRelationship, PolyInPolyNeedsEveryVertexStrictlyInside) {
    PlanePolygon big = Poly({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    PlanePolygon inner = Poly({{1, 1}, {3, 1}, {3, 3}});
    // The vertex (4, 2) lies on the right side of the big square. One such contact is enough for a
    // false, though the other two are strictly inside.
    PlanePolygon touching = Poly({{1, 1}, {4, 2}, {1, 3}});
    EXPECT_TRUE(Geometric::PolyInPoly(big, inner));
    EXPECT_FALSE(Geometric::PolyInPoly(big, touching));
    // The container comes first; with the arguments swapped the answer is false.
    EXPECT_FALSE(Geometric::PolyInPoly(inner, big));
}

TEST(GeometricMeasures, AreaWindingAndLineCrossingPoint) {
    struct AreaCase {
        const char* label;
        PlanePolygon poly;
        float expected;
    };
    // The area is positive in either winding. Far from the origin the coordinate products reach
    // 1e10, where neighbouring floats are 1024 apart, so summing them in single precision would
    // lose the 0.5 that is expected exactly.
    const std::vector<AreaCase> areas = {
        {"empty", {}, 0.0f},
        {"unit square", kUnitSquare, 1.0f},
        {"triangle at (10, 10)", Poly({{10, 10}, {11, 10}, {10, 11}}), 0.5f},
        {"the same clockwise", Poly({{10, 10}, {10, 11}, {11, 10}}), 0.5f},
        {"triangle at (100000, 100000)", Poly({{100000, 100000}, {100001, 100000}, {100000, 100001}}), 0.5f},
        {"triangle at (-3e6, 4e6)", Poly({{-3e6f, 4e6f}, {-3e6f + 1, 4e6f}, {-3e6f, 4e6f + 1}}), 0.5f},
    };
    for (const auto& c : areas) {
        EXPECT_EQ(Geometric::PolyArea(c.poly), c.expected) << c.label;
    }

    EXPECT_EQ(Geometric::GetPolyOrder(kUnitSquare), PolyOrder::COUNTERCLOCKWISE);
    EXPECT_EQ(Geometric::GetPolyOrder(Poly({{0, 1}, {1, 1}, {1, 0}, {0, 0}})), PolyOrder::CLOCKWISE);
    // Points on one line, or a single point, have no winding and are reported as
    // counter-clockwise. CheckAntiClockwise answers false for the same line, so the two cannot
    // stand in for each other.
    EXPECT_EQ(Geometric::GetPolyOrder(Poly({{0, 0}, {1, 1}, {2, 2}})), PolyOrder::COUNTERCLOCKWISE);
    EXPECT_EQ(Geometric::GetPolyOrder(Poly({{5, 5}})), PolyOrder::COUNTERCLOCKWISE);
    // Concave: the largest x is what counts, not the reflex vertex.
    EXPECT_EQ(Geometric::GetPolyOrder(Poly({{0, 0}, {2, 0}, {2, 2}, {1, 1}, {0, 2}})),
              PolyOrder::COUNTERCLOCKWISE);

    // A horizontal segment at y = -1 and a vertical one at x = -1, so they cross at (-1, -1).
    const Vector3 hit = Geometric::GetIntersectLineLine({-2, -1, 0}, {0, -1, 0}, {-1, -2, 0}, {-1, 0, 0});
    EXPECT_EQ(hit.x, -1.0f);
    EXPECT_EQ(hit.y, -1.0f);
    EXPECT_EQ(hit.z, 0.0f);
    // A miss is reported as the point (-100000, -100000, 0), which callers have to tell apart from
    // a real hit. In the first pair the extended lines would meet at (2, 0), beyond the first
    // segment; the second pair only shares an end point.
    for (const auto& miss : {Geometric::GetIntersectLineLine({0, 0, 0}, {1, 0, 0}, {2, -1, 0}, {2, 1, 0}),
                             Geometric::GetIntersectLineLine({0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0})}) {
        EXPECT_EQ(miss.x, -100000.0f);
        EXPECT_EQ(miss.y, -100000.0f);
        EXPECT_EQ(miss.z, 0.0f);
    }
}

TEST(GeometricWinding, CheckAntiClockwiseIsAStrictlyPositiveArea) {
    EXPECT_TRUE(Orbina::Geometry::CheckAntiClockwise(kUnitSquare));
    EXPECT_FALSE(Orbina::Geometry::CheckAntiClockwise(Poly({{0, 1}, {1, 1}, {1, 0}, {0, 0}})));
    // Zero area is not positive, so a flat polygon answers false, as does an empty one.
    EXPECT_FALSE(Orbina::Geometry::CheckAntiClockwise(Poly({{0, 0}, {1, 1}, {2, 2}})));
    EXPECT_FALSE(Orbina::Geometry::CheckAntiClockwise(PlanePolygon{}));
    // The same check accepts two-dimensional points; this triangle has a signed area of 0.5.
    const std::vector<Engine::Vector2> flat = {{0, 0}, {1, 0}, {0, 1}};
    EXPECT_TRUE(Orbina::Geometry::CheckAntiClockwise(flat));
}

} // namespace
