/*
 * Tests the polygon clipper three ways: hand-written cases with exact expected rings, its two
 * clean-up steps on hand-made nodes, and random polygons compared with the Clipper library. The
 * random polygons are held as integer thousandths (GridPoly), filtered until both clippers can be
 * compared fairly, then converted with ToPlane for the code under test and with ToPath for
 * Clipper. Results are matched by sorted signed ring areas, since the two may list their rings in
 * a different order. Digest values additionally tie the random tests to fixed sequences of random
 * draws.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <polyclipping/clipper.hpp>

#include "GeometryTestUtil.h"
#include "geometry/Geometric.h"
#include "geometry/SliceMath.h"
#include "geometry/WeilerAthertonClipper.h"
#include "geometry/Winding.h"
#include "platform/engine/Debug.h"
#include "platform/runtime/Exceptions.h"

namespace {

using namespace GeometryTest;
using Orbina::Modules::External::Slice2D::DbNode;
using Orbina::Modules::External::Slice2D::IntersectionType;
using Orbina::Modules::External::Slice2D::PolyCollectionType;
using Orbina::Modules::External::Slice2D::Vector2D;
using Orbina::Modules::External::Slice2D::WeilerAthertonClipper;
using Node = WeilerAthertonClipper::Node;
using PointList = std::vector<std::pair<float, float>>;

// Keeps the order of the rings and the start point and direction of each, so comparisons against
// this are exact. It also checks on the way that the results stay in the z = 0 plane.
std::vector<PointList> AllPoints(const std::vector<PlanePolygonPtr>& polys) {
    std::vector<PointList> out;
    for (const auto& p : polys) {
        out.push_back(Points(*p));
        for (const auto& v : *p) {
            EXPECT_EQ(v.z, 0.0f);
        }
    }
    return out;
}

// Counts engine warnings for as long as it lives and keeps the text of the latest one for failure
// messages.
class WarningCounter {
public:
    WarningCounter() {
        Engine::Debug::SetStdoutEnabled(false);
        // The sink holds a pointer to this object, so the counter must stay where it was built and
        // not be copied. Sink and stdout switch are shared engine state: keep one counter alive at
        // a time.
        Engine::Debug::SetSink([this](Engine::LogType type, const std::string& message) {
            if (type == Engine::LogType::Warning) {
                ++count;
                last = message;
            }
        });
    }
    // The sink is cleared here because its captured pointer dangles once the counter is gone.
    ~WarningCounter() {
        Engine::Debug::SetSink({});
        Engine::Debug::SetStdoutEnabled(true);
    }
    int count = 0;
    std::string last;
};

// Side 2 around the origin, listed counter-clockwise, which is the winding the clipper gives to
// its inputs; passed as A it is therefore not reversed.
const std::initializer_list<std::pair<float, float>> kSquare2 = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

// Compares complete rings, start point included. The traced rings run clockwise: the first one
// goes left along the bottom, up the left side and right along the top.
TEST(WeilerAthertonClip, PartCases) {
    struct Case {
        const char* label;
        PlanePolygonPtr a, b;
        PolyCollectionType type;
        std::vector<PointList> expected;
    };
    // In the last row B's lower edge meets A's right side at (1, -0.995). That is 0.005 from the
    // vertex (1, -1), squared 0.000025 and so below 0.00005, which removes the crossing. The other
    // crossing at (1, 0.5) is far from any vertex and stays.
    const std::vector<Case> cases = {
        {"A minus B, B covering A's right half",
         PolyPtr(kSquare2),
         PolyPtr({{0, -2}, {2, -2}, {2, 2}, {0, 2}}),
         PolyCollectionType::ASUBB,
         {{{0, -1}, {-1, -1}, {-1, 1}, {0, 1}}}},
        {"A minus a band across it: two pieces",
         PolyPtr(kSquare2),
         PolyPtr({{-2, -0.25f}, {2, -0.25f}, {2, 0.25f}, {-2, 0.25f}}),
         PolyCollectionType::ASUBB,
         {{{1, -0.25f}, {1, -1}, {-1, -1}, {-1, -0.25f}}, {{-1, 0.25f}, {-1, 1}, {1, 1}, {1, 0.25f}}}},
        {"A union a tab sticking out",
         PolyPtr({{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}),
         PolyPtr({{0, -0.25f}, {1, -0.25f}, {1, 0.25f}, {0, 0.25f}}),
         PolyCollectionType::AUNIONB,
         {{{0.5f, -0.25f},
           {0.5f, -0.5f},
           {-0.5f, -0.5f},
           {-0.5f, 0.5f},
           {0.5f, 0.5f},
           {0.5f, 0.25f},
           {1, 0.25f},
           {1, -0.25f}}}},
        {"edges lying along each other: A's outline through the overlap ends, repeats dropped",
         PolyPtr({{0, 0}, {2, 0}, {2, 2}, {0, 2}}),
         PolyPtr({{1, 0}, {3, 0}, {3, 2}, {1, 2}}),
         PolyCollectionType::ASUBB,
         {{{1, 0}, {0, 0}, {0, 2}, {1, 2}, {2, 2}, {2, 0}}}},
        {"intersection is not traced",
         PolyPtr(kSquare2),
         PolyPtr({{0, -2}, {2, -2}, {2, 2}, {0, 2}}),
         PolyCollectionType::AANDB,
         {}},
        {"B minus A is not traced",
         PolyPtr(kSquare2),
         PolyPtr({{0, -2}, {2, -2}, {2, 2}, {0, 2}}),
         PolyCollectionType::BSUBA,
         {}},
        {"a crossing within sqrt(0.00005) of a vertex is dropped, the vertex stays",
         PolyPtr(kSquare2),
         PolyPtr({{0, -0.995f}, {2, -0.995f}, {2, 0.5f}, {0, 0.5f}}),
         PolyCollectionType::ASUBB,
         {{{1, -1}, {-1, -1}, {-1, 1}, {1, 1}, {1, 0.5f}, {0, 0.5f}, {0, -0.995f}}}},
    };
    // One clipper serves all the rows, so a row would also fail if state from an earlier call
    // leaked into it.
    WeilerAthertonClipper clipper;
    for (const auto& c : cases) {
        EXPECT_EQ(AllPoints(clipper.WeilerAtherton(c.a, c.b, c.type)), c.expected) << c.label;
    }
}

// When the crossings do not pair up there is nothing to trace, and A comes back for all four
// operations. That includes AANDB and BSUBA, which give no rings at all once the outlines properly
// cross.
TEST(WeilerAthertonClip, UnpairedCrossingsReturnAItselfMadeCounterClockwise) {
    struct Case {
        const char* label;
        PointList b;
    };
    const std::vector<Case> cases = {
        {"apart", {{3, 3}, {4, 3}, {4, 4}}},
        {"touching at a vertex", {{1, 1}, {2, 1.5f}, {1.5f, 2}}},
        {"B inside A", {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0, 0.5f}}},
        {"A inside B", {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}},
        // Three overlap end points along A's bottom edge: IN, OUT, IN.
        {"odd overlap count", {{-1, -1}, {0, -1}, {-0.5f, -2}}},
    };
    WeilerAthertonClipper clipper;
    for (const auto& c : cases) {
        for (auto type : {PolyCollectionType::ASUBB, PolyCollectionType::AUNIONB, PolyCollectionType::AANDB,
                          PolyCollectionType::BSUBA}) {
            // A given clockwise: it comes back as the same list object, reversed in place.
            const PlanePolygonPtr a = PolyPtr({{-1, 1}, {1, 1}, {1, -1}, {-1, -1}});
            const PlanePolygonPtr b = std::make_shared<PlanePolygon>();
            for (const auto& [x, y] : c.b) {
                b->emplace_back(x, y, 0.0f);
            }
            // Feeds both windings in: the first four rows become clockwise, while the odd overlap
            // row is listed clockwise and becomes counter-clockwise. B has to end up
            // counter-clockwise in either case.
            std::reverse(b->begin(), b->end());
            const auto result = clipper.WeilerAtherton(a, b, type);
            ASSERT_EQ(result.size(), 1u) << c.label;
            // The pointers are compared, not the points: the result shares its list with the
            // caller, so a change to one is a change to the other.
            EXPECT_EQ(result[0].get(), a.get()) << c.label;
            EXPECT_EQ(Points(*a), Points(Poly(kSquare2))) << c.label;
            EXPECT_TRUE(Orbina::Geometry::CheckAntiClockwise(*a)) << c.label;
            EXPECT_TRUE(Orbina::Geometry::CheckAntiClockwise(*b)) << c.label;
        }
    }
    EXPECT_THROW(clipper.WeilerAtherton(nullptr, PolyPtr(kSquare2), PolyCollectionType::ASUBB),
                 Runtime::ArgumentNullException);
    EXPECT_THROW(clipper.WeilerAtherton(PolyPtr(kSquare2), nullptr, PolyCollectionType::ASUBB),
                 Runtime::ArgumentNullException);
}

// Both inputs are given clockwise. The caller's lists are rewritten even though the result here is
// made of new ones, so code that still needs the old order has to copy first.
TEST(WeilerAthertonClip, ReversesBothCallerListsInPlace) {
    WeilerAthertonClipper clipper;
    const PlanePolygonPtr a = PolyPtr({{-1, 1}, {1, 1}, {1, -1}, {-1, -1}});
    const PlanePolygonPtr b = PolyPtr({{0, 2}, {2, 2}, {2, -2}, {0, -2}});
    const auto result = clipper.WeilerAtherton(a, b, PolyCollectionType::ASUBB);
    EXPECT_EQ(Points(*a), (PointList{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}));
    EXPECT_EQ(Points(*b), (PointList{{0, -2}, {2, -2}, {2, 2}, {0, 2}}));
    // The same ring as in the first row of PartCases, so the winding of the inputs has no
    // influence on the result.
    EXPECT_EQ(AllPoints(result), (std::vector<PointList>{{{0, -1}, {-1, -1}, {-1, 1}, {0, 1}}}));
}

TEST(WeilerAthertonClip, CrossingWithoutUsableParametersIsSkipped) {
    // The edges cross properly by the sign test, but so close to A's end point that the edge
    // parameter rounds to 1: the crossing has no point and must not enter the rings at (0, 0).
    const Engine::Vector3 p1(-8.18902588f, 9.20453453f, 0), p2(9.91977787f, -6.23170757f, 0);
    const Engine::Vector3 q1(10.510664f, -6.18650913f, 0), q2(9.32888603f, -6.2769022f, 0);
    // The two assertions establish the disagreement the test needs: LineLine reports a crossing
    // while GetCrossPoint returns the empty record. If either changes, these numbers no longer
    // exercise the case.
    ASSERT_TRUE(Orbina::Modules::External::MathLib::Geometric::LineLine(p1, p2, q1, q2));
    ASSERT_EQ(Orbina::Modules::External::Slice2D::SliceMath::GetCrossPoint(p1, p2, q1, q2).type,
              IntersectionType::NONE);
    const PlanePolygonPtr a = std::make_shared<PlanePolygon>(PlanePolygon{p1, p2, {12, 12, 0}});
    const PlanePolygonPtr b = std::make_shared<PlanePolygon>(PlanePolygon{q1, q2, {9.3f, -12, 0}});
    WeilerAthertonClipper clipper;
    for (auto type : {PolyCollectionType::ASUBB, PolyCollectionType::AUNIONB}) {
        // A fresh copy for each operation, since the clipper may reverse the lists it is given.
        const PlanePolygonPtr aCopy = std::make_shared<PlanePolygon>(*a);
        const auto result = clipper.WeilerAtherton(aCopy, std::make_shared<PlanePolygon>(*b), type);
        for (const auto& poly : result) {
            for (const auto& point : *poly) {
                // An empty record has its point at (0, 0). B's triangle lies far from the origin
                // and neither triangle has a vertex there, so such a point in a result can only
                // come from a record that should have been skipped.
                EXPECT_FALSE(point.x == 0.0f && point.y == 0.0f);
            }
        }
    }
}

// The pool owns the nodes and the polygons hold raw pointers, so the pool must outlive them.
// Growing the pool moves the unique_ptrs but not the nodes, which keeps earlier pointers valid.
Node* MakeNode(std::vector<std::unique_ptr<Node>>& pool, float x, float y,
               IntersectionType type = IntersectionType::NONE) {
    pool.push_back(std::make_unique<Node>(Vector2D(x, y, 0, 0, "", type)));
    return pool.back().get();
}

// A node goes when it is a crossing (IN or OUT) and its squared distance to the node before or
// after it is below 0.00005. The list is treated as closed, so the last node also has the first as
// its neighbour.
TEST(WeilerAthertonCleanUp, OptimizePolygonDropsOnlyCrossingsNearANeighbour) {
    std::vector<std::unique_ptr<Node>> pool;
    Node* v0 = MakeNode(pool, 0, 0);
    Node* in = MakeNode(pool, 0.005f, 0, IntersectionType::IN); // 2.5e-5 from v0
    Node* v1 = MakeNode(pool, 1, 0);
    Node* overlap = MakeNode(pool, 1, 0.001f);                  // NONE: never dropped
    Node* out = MakeNode(pool, 1, 0.5f, IntersectionType::OUT); // far from both neighbours
    Node* v2 = MakeNode(pool, 0, 1);
    Node* out2 = MakeNode(pool, 0, 1.0071f, IntersectionType::OUT);   // 5.04e-5: kept
    Node* in2 = MakeNode(pool, 0.0f, 0.00001f, IntersectionType::IN); // wraps to v0
    WeilerAthertonClipper::NodePolygon polygon = {v0, in, v1, overlap, out, v2, out2, in2};
    WeilerAthertonClipper::OptimizePolygon(polygon);
    // The kept out2 is the borderline case: 0.0071 from v2 gives 0.00005041, just above the limit.
    // The overlap node is only 0.001 from v1 but has type NONE.
    EXPECT_EQ(polygon, (WeilerAthertonClipper::NodePolygon{v0, v1, overlap, out, v2, out2}));

    // Two crossings close to each other are judged on the unchanged list: both go.
    Node* a = MakeNode(pool, 5, 5, IntersectionType::IN);
    Node* b = MakeNode(pool, 5.001f, 5, IntersectionType::OUT);
    Node* far = MakeNode(pool, 9, 9);
    WeilerAthertonClipper::NodePolygon pair = {far, a, b};
    WeilerAthertonClipper::OptimizePolygon(pair);
    // The crossings a and b are 0.001 apart, squared 0.000001. Removing a before looking at b
    // would leave b with far as its only neighbour, and b would survive.
    EXPECT_EQ(pair, (WeilerAthertonClipper::NodePolygon{far}));

    WeilerAthertonClipper::NodePolygon empty;
    WeilerAthertonClipper::OptimizePolygon(empty);
    EXPECT_TRUE(empty.empty());
}

// The rings behave as sets of points: a ring whose turn it is drops another ring with the same
// number of points when each of its own points is found there. Order and starting point do not
// count.
TEST(WeilerAthertonCleanUp, FinalCheckDuplicateKeepsTheFirstOfEachRing) {
    std::vector<std::unique_ptr<Node>> pool;
    // Each call makes new nodes, so rings with equal coordinates still hold different pointers.
    // The comparisons below work on pointers and thus tell which of two copies survived.
    auto ring = [&](std::initializer_list<std::pair<float, float>> pts) {
        WeilerAthertonClipper::NodePolygon p;
        for (const auto& [x, y] : pts) {
            p.push_back(MakeNode(pool, x, y));
        }
        return p;
    };
    const auto first = ring({{0, 0}, {1, 0}, {1, 1}});
    const auto rotated = ring({{1, 1}, {0, 0}, {1, 0}});
    // Negative zero compares equal to zero though its bits differ, so an index keyed on raw bits
    // would miss this copy.
    const auto negativeZero = ring({{-0.0f, 0}, {1, -0.0f}, {1, 1}});
    const auto other = ring({{0, 0}, {1, 0}, {2, 2}});
    // Holds all three points of the first ring and one more; it stays because the sizes differ.
    const auto bigger = ring({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // Differences whose squares underflow to 0 count as the same point.
    const auto tiny1 = ring({{1e-30f, 5}, {6, 5}, {6, 6}});
    const auto tiny2 = ring({{2e-30f, 5}, {6, 5}, {6, 6}});
    // NaN is not equal to itself, so two rings with a NaN point never count as copies, even with
    // the same numbers.
    const float nan = std::nanf("");
    const auto withNan1 = ring({{nan, 7}, {8, 7}, {8, 8}});
    const auto withNan2 = ring({{nan, 7}, {8, 7}, {8, 8}});
    // Each case runs as it is and again after 40 distinct rings (which stay), past the count where
    // the check starts to index points instead of comparing every pair.
    std::vector<WeilerAthertonClipper::NodePolygon> fillers;
    for (int k = 0; k < 40; ++k) {
        // The fillers start at x = 100 and lie 10 apart, so they share no point with one another
        // or with the cases, whose coordinates go no higher than 13.
        const float x = 100.0f + 10.0f * static_cast<float>(k);
        fillers.push_back(ring({{x, 0}, {x + 1, 0}, {x, 1}}));
    }
    WeilerAthertonClipper clipper;
    auto check = [&](const std::vector<WeilerAthertonClipper::NodePolygon>& input,
                     const std::vector<WeilerAthertonClipper::NodePolygon>& expected, const char* label) {
        std::vector<WeilerAthertonClipper::NodePolygon> polys = input;
        clipper.FinalCheckDuplicate(polys);
        EXPECT_EQ(polys, expected) << label;
        // The fillers go in front, so the rings of the case keep their relative order and the
        // skipping of turns plays out as in the short list.
        polys = fillers;
        polys.insert(polys.end(), input.begin(), input.end());
        std::vector<WeilerAthertonClipper::NodePolygon> padded = fillers;
        padded.insert(padded.end(), expected.begin(), expected.end());
        clipper.FinalCheckDuplicate(polys);
        EXPECT_EQ(polys, padded) << label << ", after the fillers";
    };
    check({first, rotated, other, bigger, negativeZero, tiny1, tiny2, withNan1, withNan2},
          {first, other, bigger, tiny1, withNan1, withNan2}, "copies");

    // A ring with a repeated point covers one without it, not the other way round. When the second
    // ring drops the first, the list closes up and the check goes on at the fourth: the third never
    // takes its turn, and the fourth, which it would cover, stays.
    const auto plain = ring({{0, 0}, {3, 0}, {3, 3}});
    const auto repeated = ring({{0, 0}, {0, 0}, {3, 0}});
    const auto skipped = ring({{10, 0}, {10, 0}, {13, 0}});
    const auto spared = ring({{10, 0}, {13, 0}, {13, 3}});
    check({plain, repeated, skipped, spared}, {repeated, skipped, spared}, "a ring dropped behind the turn");
    // Here the ring with the repeated point comes first: (10, 0) and (13, 0) are both found in
    // spared, which is dropped. The other way round (13, 3) would have no match.
    check({skipped, spared, plain}, {skipped, plain}, "a repeated point covers");
    const WeilerAthertonClipper::NodePolygon none;
    // Two rings without points match trivially and one of them goes; the ring with three points is
    // protected by its size.
    check({none, none, plain}, {none, plain}, "rings without points");
}

// ---------------------------------------------------------------------------------------------
// Properties over random polygons, checked against Clipper on the same 1/1000 grid.

struct GridPoly {
    // The vertex i is x[i] together with y[i], so whatever rotates or reverses one vector must do
    // the same to the other.
    std::vector<std::int64_t> x, y; // thousandths
    std::size_t size() const { return x.size(); }
};

// Takes n random directions around (cx, cy) in rising order, each with a radius of 0.2 to 1 times
// the scale, which gives a star running counter-clockwise. Centre and scale are in plain units,
// the result in thousandths. Neither wide gaps between angles nor rounding are ruled out, so
// callers pass the result through SimpleGrid.
GridPoly RandomGridStar(std::mt19937& rng, int n, double cx, double cy, double scale) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> angles(n);
    for (auto& a : angles) {
        a = unit(rng) * 2.0 * M_PI;
    }
    // Sorting the angles is what keeps the outline going round the centre; unsorted, the edges
    // would criss-cross.
    std::sort(angles.begin(), angles.end());
    GridPoly g;
    for (double a : angles) {
        const double r = scale * (0.2 + 0.8 * unit(rng));
        g.x.push_back(std::llround((cx + r * std::cos(a)) * 1000.0));
        g.y.push_back(std::llround((cy + r * std::sin(a)) * 1000.0));
    }
    return g;
}

// Builds a new list on every call, so the clipper can reverse it in place without touching the
// GridPoly that is compared later.
PlanePolygonPtr ToPlane(const GridPoly& g) {
    auto p = std::make_shared<PlanePolygon>();
    for (std::size_t i = 0; i < g.size(); ++i) {
        p->emplace_back(static_cast<float>(g.x[i] / 1000.0), static_cast<float>(g.y[i] / 1000.0), 0.0f);
    }
    return p;
}

// Clipper works on integer coordinates, so the thousandths go in unscaled and its areas come out
// in square thousandths.
ClipperLib::Path ToPath(const GridPoly& g) {
    ClipperLib::Path path;
    for (std::size_t i = 0; i < g.size(); ++i) {
        path.emplace_back(g.x[i], g.y[i]);
    }
    return path;
}

int Orient(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, std::int64_t cx,
           std::int64_t cy) {
    // Twice the signed area of the triangle a, b, c, exact in integers: (0,0), (1000,0), (0,1000)
    // gives 1000000. Only the sign is returned: 1 when c lies left of a to b, -1 when right, 0
    // when the three are in line.
    const std::int64_t o = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    return (o > 0) - (o < 0);
}

// Distance from p to segment ab, in grid units.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    // Position of the foot of the perpendicular along the segment. A zero-length segment takes 0,
    // which gives the distance to its single point and avoids a division by zero.
    double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0;
    // Without the clamp the distance would be to the endless line. For p (5, 3) and the segment
    // (0, 0) to (4, 0), t is 1.25 and becomes 1, so the distance runs to the end point: hypot(1,
    // 3) = 3.16.
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Accepts a polygon when no two non-adjacent edges meet and every vertex keeps 10 grid units, or
// 0.01, from the edges it does not belong to. The second test also covers what the first leaves
// out, such as repeated vertices and neighbouring edges folding back on each other.
bool SimpleGrid(const GridPoly& g) {
    Vertices v;
    for (std::size_t i = 0; i < g.size(); ++i) {
        v.emplace_back(static_cast<float>(g.x[i]), static_cast<float>(g.y[i]));
    }
    const std::size_t n = g.size();
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            const std::size_t i1 = (i + 1) % n, j1 = (j + 1) % n;
            // Neighbouring edges share a vertex and would count as touching.
            if (j == i1 || j1 == i) {
                continue;
            }
            const int o1 = Orient(g.x[i], g.y[i], g.x[i1], g.y[i1], g.x[j], g.y[j]);
            const int o2 = Orient(g.x[i], g.y[i], g.x[i1], g.y[i1], g.x[j1], g.y[j1]);
            const int o3 = Orient(g.x[j], g.y[j], g.x[j1], g.y[j1], g.x[i], g.y[i]);
            const int o4 = Orient(g.x[j], g.y[j], g.x[j1], g.y[j1], g.x[i1], g.y[i1]);
            if (o1 * o2 <= 0 && o3 * o4 <= 0) {
                return false; // crossing or touching (the star's edges are never collinear-apart here)
            }
        }
        // Every vertex well away from the non-adjacent edges.
        for (std::size_t j = 0; j < n; ++j) {
            const std::size_t j1 = (j + 1) % n;
            // These are the two edges that end at vertex i, whose distance would be 0.
            if (j == i || j1 == i) {
                continue;
            }
            if (SegmentDistance(g.x[i], g.y[i], g.x[j], g.y[j], g.x[j1], g.y[j1]) < 10.0) {
                return false;
            }
        }
    }
    return true;
}

// General position for the pair: every edge pair either crosses properly or stays apart, no vertex
// within 0.01 of the other polygon's boundary, and crossings at least 0.02 apart. Returns the number
// of crossings, or -1 when the pair is not in general position.
int CrossingsInGeneralPosition(const GridPoly& a, const GridPoly& b) {
    // Collected in grid units but as doubles, because a crossing usually falls between grid
    // points.
    std::vector<std::pair<double, double>> crossings;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::size_t i1 = (i + 1) % a.size();
        for (std::size_t j = 0; j < b.size(); ++j) {
            const std::size_t j1 = (j + 1) % b.size();
            // Tests a vertex of each polygon against an edge of the other. The two loops together
            // reach every vertex and edge pair, so after them no vertex can lie on the other
            // outline.
            if (SegmentDistance(a.x[i], a.y[i], b.x[j], b.y[j], b.x[j1], b.y[j1]) < 10.0 ||
                SegmentDistance(b.x[j], b.y[j], a.x[i], a.y[i], a.x[i1], a.y[i1]) < 10.0) {
                return -1;
            }
            const int o1 = Orient(a.x[i], a.y[i], a.x[i1], a.y[i1], b.x[j], b.y[j]);
            const int o2 = Orient(a.x[i], a.y[i], a.x[i1], a.y[i1], b.x[j1], b.y[j1]);
            const int o3 = Orient(b.x[j], b.y[j], b.x[j1], b.y[j1], a.x[i], a.y[i]);
            const int o4 = Orient(b.x[j], b.y[j], b.x[j1], b.y[j1], a.x[i1], a.y[i1]);
            // Both products must be negative: the ends of each edge lie strictly on opposite sides
            // of the other. That also means the edges are not parallel, so the divisor below is
            // not 0.
            if (o1 * o2 < 0 && o3 * o4 < 0) {
                const double dx = a.x[i1] - a.x[i], dy = a.y[i1] - a.y[i];
                const double ex = b.x[j1] - b.x[j], ey = b.y[j1] - b.y[j];
                // Fraction of the way along A's edge. For A (0,0) to (2000,0) and B (500,-1000) to
                // (500,1000) it is 500 * 2000 / (2000 * 2000) = 0.25, which puts the crossing at x
                // = 500.
                const double t = ((b.x[j] - a.x[i]) * ey - (b.y[j] - a.y[i]) * ex) / (dx * ey - dy * ex);
                crossings.emplace_back(a.x[i] + t * dx, a.y[i] + t * dy);
            }
        }
    }
    for (std::size_t k = 0; k < crossings.size(); ++k) {
        for (std::size_t m = k + 1; m < crossings.size(); ++m) {
            // 20 grid units are 0.02, well above the distance of about 0.0071 below which the
            // clipper drops a crossing, so its clean-up has nothing to remove among these.
            if (std::hypot(crossings[k].first - crossings[m].first,
                           crossings[k].second - crossings[m].second) < 20.0) {
                return -1;
            }
        }
    }
    // A result of 0 is a valid answer, meaning the outlines stay apart or one lies within the
    // other; callers must keep it distinct from -1.
    return static_cast<int>(crossings.size());
}

// With strictlySimple, rings that would touch themselves at a vertex come out as separate rings.
ClipperLib::Paths ClipperSolution(const GridPoly& a, const GridPoly& b, ClipperLib::ClipType type,
                                  bool strictlySimple) {
    ClipperLib::Clipper clipper;
    clipper.StrictlySimple(strictlySimple);
    clipper.AddPath(ToPath(a), ClipperLib::ptSubject, true);
    clipper.AddPath(ToPath(b), ClipperLib::ptClip, true);
    ClipperLib::Paths solution;
    // With the non-zero rule a simple ring fills the same region in either winding, so the inputs
    // need not be turned first.
    clipper.Execute(type, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return solution;
}

std::vector<double> ClipperAreas(const GridPoly& a, const GridPoly& b, ClipperLib::ClipType type,
                                 bool strictlySimple = false) {
    std::vector<double> areas;
    for (const auto& path : ClipperSolution(a, b, type, strictlySimple)) {
        // Clipper: outer rings positive, holes negative. Ours run the other way round.
        areas.push_back(-ClipperLib::Area(path) / 1e6);
    }
    // Ascending order puts the negative outer rings before the positive holes and lets rings be
    // compared index by index with OurAreas.
    std::sort(areas.begin(), areas.end());
    return areas;
}

// The two results the clipper traces, beside Clipper's operations.
struct TracedOp {
    // Operation codes on both sides that mean the same region, so one loop can run the two
    // clippers side by side.
    PolyCollectionType ours;
    ClipperLib::ClipType theirs;
    const char* name;
};
const TracedOp kTracedOps[] = {{PolyCollectionType::ASUBB, ClipperLib::ctDifference, "difference"},
                               {PolyCollectionType::AUNIONB, ClipperLib::ctUnion, "union"}};

// Areas keep their sign: outer rings negative, holes positive. A hole returned with the wrong
// winding therefore fails the comparison even if its size is right.
std::vector<double> OurAreas(const std::vector<PlanePolygonPtr>& result) {
    std::vector<double> areas;
    for (const auto& p : result) {
        areas.push_back(SignedArea(*p));
    }
    std::sort(areas.begin(), areas.end());
    return areas;
}

// Draws pairs of random stars until 2500 of them cross in general position, then requires the same
// number of rings and nearly the same areas as Clipper for both traced operations.
TEST(WeilerAthertonProperties, UnionAndDifferenceAgreeWithClipperInGeneralPosition) {
    WarningCounter warnings;
    // A fixed seed makes the pairs repeatable. The digest at the end depends on them, so adding,
    // dropping or reordering random draws calls for a new expected value.
    std::mt19937 rng(424242u);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> sizes(3, 24);
    WeilerAthertonClipper clipper;
    ResultDigest digest;
    int compared = 0;
    int attempts = 0;
    int severalRings = 0;
    // The second condition ends the loop if the filters reject nearly everything; the count after
    // the loop then reports it.
    while (compared < 2500 && attempts < 200000) {
        ++attempts;
        const double scale = 0.5 + unit(rng) * 4.0;
        const GridPoly a = RandomGridStar(rng, sizes(rng), 0, 0, scale);
        // B's centre is up to 1.25 times the scale away from A's along each axis and B's own scale
        // is 0.3 to 1.3 times A's, so overlapping, nested and separate pairs all come up.
        const GridPoly b = RandomGridStar(rng, sizes(rng), (unit(rng) - 0.5) * 2.5 * scale,
                                          (unit(rng) - 0.5) * 2.5 * scale, scale * (0.3 + unit(rng)));
        if (!SimpleGrid(a) || !SimpleGrid(b)) {
            continue;
        }
        const int crossings = CrossingsInGeneralPosition(a, b);
        // Drops both the pairs not in general position and those without crossings. For the latter
        // the clipper returns A, which DisjointAndNestedPairsReturnAItself checks.
        if (crossings <= 0) {
            continue;
        }
        ++compared;
        // Largest absolute coordinate of the pair, in plain units. With 4 crossings and an extent
        // of 3 the tolerance becomes 4 * 0.0015 * 2 * 3, about 0.036.
        double extent = 0.0;
        for (const GridPoly* g : {&a, &b}) {
            for (std::size_t i = 0; i < g->size(); ++i) {
                extent = std::max({extent, std::fabs(g->x[i] / 1000.0), std::fabs(g->y[i] / 1000.0)});
            }
        }
        // Both sides put each crossing on the grid: at most 0.0007 off, moving the area by at most
        // that times the polygon's size, per crossing and per side.
        const double tolerance = crossings * 0.0015 * 2.0 * extent + 1e-6;
        for (const TracedOp& op : kTracedOps) {
            const auto result = clipper.WeilerAtherton(ToPlane(a), ToPlane(b), op.ours);
            digest.Add(result);
            const auto ours = OurAreas(result);
            const auto theirs = ClipperAreas(a, b, op.theirs);
            const std::string label = std::string(op.name) + " of pair " + std::to_string(compared) + " (" +
                                      std::to_string(crossings) + " crossings)";
            // Has to stop the test, because the loop below uses the index into ours for theirs
            // too.
            ASSERT_EQ(ours.size(), theirs.size()) << label;
            if (ours.size() > 1) {
                ++severalRings;
            }
            for (std::size_t k = 0; k < ours.size(); ++k) {
                EXPECT_NEAR(ours[k], theirs[k], tolerance) << label << " ring " << k;
            }
        }
        // Failed EXPECT checks do not leave the loop by themselves. Stopping at the first bad pair
        // keeps the output readable, though the totals below then fail as well.
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
    EXPECT_EQ(compared, 2500) << "too few pairs in general position";
    // Guards the generator: pairs that all gave a single ring would pass without testing separate
    // pieces or holes.
    EXPECT_GT(severalRings, 250) << "pieces and holes must be well represented";
    // The area tolerance would let small shifts of points through; the digest is there to notice a
    // change in the results themselves. On failure the message prints the new value in
    // hexadecimal.
    EXPECT_EQ(digest.value, 0x70cfedb0d3f4a277ull) << std::hex << digest.value;
    EXPECT_EQ(warnings.count, 0) << warnings.last;
}

// Cycles through three layouts: B far to the right, B small around A's centre, and B large around
// it. Without crossings the clipper hands A back, whatever the nesting.
TEST(WeilerAthertonProperties, DisjointAndNestedPairsReturnAItself) {
    std::mt19937 rng(99u);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    WeilerAthertonClipper clipper;
    int checked = 0;
    for (int k = 0; k < 3000 && checked < 600; ++k) {
        // With a scale of 2 the vertices of A lie 0.4 to 2 from the origin. A B of scale 0.3 stays
        // within 0.3, and one of scale 12 has its vertices at least 2.4 out.
        const GridPoly a = RandomGridStar(rng, 3 + static_cast<int>(unit(rng) * 20), 0, 0, 2.0);
        GridPoly b;
        const int kind = k % 3;
        if (kind == 0) {
            b = RandomGridStar(rng, 3 + static_cast<int>(unit(rng) * 20), 10, unit(rng) * 4, 2.0); // apart
        } else {
            // Well inside A's inner radius (0.4), or A well inside B.
            b = RandomGridStar(rng, 3 + static_cast<int>(unit(rng) * 20), 0, 0, kind == 1 ? 0.3 : 12.0);
        }
        // The radii limit the vertices but not the edges: across a wide gap between angles an edge
        // can cut close to the centre and cross the other outline. Such pairs are dropped here.
        if (!SimpleGrid(a) || !SimpleGrid(b) || CrossingsInGeneralPosition(a, b) != 0) {
            continue;
        }
        ++checked;
        for (auto type : {PolyCollectionType::ASUBB, PolyCollectionType::AUNIONB}) {
            const PlanePolygonPtr pa = ToPlane(a);
            const auto result = clipper.WeilerAtherton(pa, ToPlane(b), type);
            ASSERT_EQ(result.size(), 1u) << k;
            EXPECT_EQ(result[0].get(), pa.get()) << k;
        }
    }
    EXPECT_GE(checked, 600);
}

TEST(WeilerAthertonProperties, UnionWithAnEnclosedHoleGivesOuterAndHoleRings) {
    // Two C shapes facing each other enclose a hole.
    const PlanePolygonPtr left = PolyPtr({{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {3, 3}, {3, 4}, {0, 4}});
    const PlanePolygonPtr right =
        PolyPtr({{2, -0.5f}, {5, -0.5f}, {5, 4.5f}, {2, 4.5f}, {2, 3.5f}, {4, 3.5f}, {4, 0.5f}, {2, 0.5f}});
    WeilerAthertonClipper clipper;
    const auto result = clipper.WeilerAtherton(left, right, PolyCollectionType::AUNIONB);
    const auto areas = OurAreas(result);
    // Sorting puts the negative outer ring at index 0 and the positive hole at index 1.
    ASSERT_EQ(areas.size(), 2u);
    // The union covers 8 + 9 - 1 = 16 and encloses a hole of 4 + 3 = 7: the outer ring runs
    // clockwise around 23, the hole ring counter-clockwise.
    EXPECT_NEAR(areas[0], -23.0, 1e-4);
    EXPECT_NEAR(areas[1], 7.0, 1e-4);
}

TEST(WeilerAthertonClip, TraceThatNeverComesBackIsStoppedAndDropped) {
    // B folds back on itself (a zero-area sliver with a repeated end): one trace runs around a loop
    // that does not contain its start node.
    WarningCounter warnings;
    WeilerAthertonClipper clipper;
    const auto result =
        clipper.WeilerAtherton(PolyPtr({{1, -2}, {-1, -1}, {1, 2}}), PolyPtr({{1, -1}, {-1, 0}, {1, -1}}),
                               PolyCollectionType::ASUBB);
    EXPECT_EQ(warnings.count, 1);
    // Matches part of the warning's wording, so rewording that message means changing this check
    // too.
    EXPECT_NE(warnings.last.find("did not come back"), std::string::npos) << warnings.last;
    // Only the runaway trace is thrown away; a ring from another start node is still returned.
    EXPECT_EQ(result.size(), 1u);
}

// Feeds random point lists that are mostly no proper polygons and checks only what must hold for
// any input: the call returns, and new rings have at least three points with no point repeated in
// a row.
TEST(WeilerAthertonProperties, DegenerateInputNeitherHangsNorCrashes) {
    WarningCounter warnings;
    std::mt19937 rng(31337u);
    std::uniform_int_distribution<int> coord(-3, 3);
    // Starts at 1, so single points and two-point lists are included.
    std::uniform_int_distribution<int> sizes(1, 12);
    WeilerAthertonClipper clipper;
    ResultDigest digest;
    for (int k = 0; k < 4000; ++k) {
        // Coarse grid points in random order: self-touching, collinear, repeated and crossing edges.
        auto random = [&]() {
            auto p = std::make_shared<PlanePolygon>();
            const int n = sizes(rng);
            for (int i = 0; i < n; ++i) {
                // Coordinates are the halves from -1.5 to 1.5. With just 7 * 7 = 49 places for up
                // to 12 points, repeats and shared lines are frequent.
                p->emplace_back(coord(rng) * 0.5f, coord(rng) * 0.5f, 0.0f);
            }
            return p;
        };
        const PlanePolygonPtr a = random();
        // Passing one list as both arguments means that a reversal in place affects A and B at
        // once.
        const PlanePolygonPtr b = k % 5 == 0 ? a : random(); // sometimes the same list twice
        // Runs through the enum values 0 to 3. Since 4 and 5 have no common factor, the shared
        // list above meets each of them in turn.
        const auto type = static_cast<PolyCollectionType>(k % 4);
        const auto result = clipper.WeilerAtherton(a, b, type);
        digest.Add(result);
        for (const auto& poly : result) {
            // A handed back as it is keeps whatever the input had, including fewer than three
            // points or repeated ones, so the checks below apply to newly traced rings.
            if (poly == a) {
                continue;
            }
            ASSERT_GE(poly->size(), 3u) << k;
            for (std::size_t i = 0; i < poly->size(); ++i) {
                const auto& p = (*poly)[i];
                // The index wraps, so the last point is compared with the first as well.
                const auto& q = (*poly)[(i + 1) % poly->size()];
                EXPECT_FALSE(p.x == q.x && p.y == q.y) << "repeated point in result of input " << k;
            }
        }
    }
    // Stopped traces are logged, not fatal; some of these inputs are expected to stop one.
    EXPECT_GT(warnings.count, 0);
    // Degenerate input has no reference result from Clipper here; the digest holds the outcome
    // steady instead.
    EXPECT_EQ(digest.value, 0x505b918091b56677ull) << std::hex << digest.value;
}

TEST(WeilerAthertonClip, CutsAlongEdgesAndThroughVerticesAgreeWithClipper) {
    // A 4 x 2 body; each clip runs partly along the body's edges or through its vertices and also
    // crosses it properly somewhere. Areas are signed as ours come out: outer rings clockwise.
    struct Case {
        const char* label;
        PointList b;
        PolyCollectionType type;
        std::vector<double> areas; // sorted
    };
    // The triangle has area 3, and its tip above y = 2 has area 1/3, so it removes 8/3 from the
    // body's 8 and leaves two equal pieces of 8/3. In the union row the strip adds 4 and shares 2
    // with the body: 8 + 4 - 2 = 10. The pieces of the last row meet at (2, 0).
    const std::vector<Case> cases = {
        {"band whose top runs along the body's top",
         {{1, -1}, {3, -1}, {3, 2}, {1, 2}},
         PolyCollectionType::ASUBB,
         {-2, -2}},
        {"band whose bottom runs along the body's bottom",
         {{1, 0}, {3, 0}, {3, 3}, {1, 3}},
         PolyCollectionType::ASUBB,
         {-2, -2}},
        {"strip whose left side runs along the body's left side",
         {{0, -1}, {1, -1}, {1, 3}, {0, 3}},
         PolyCollectionType::ASUBB,
         {-6}},
        {"triangle standing on the body's bottom",
         {{1, 0}, {3, 0}, {2, 3}},
         PolyCollectionType::ASUBB,
         {-8.0 / 3.0, -8.0 / 3.0}},
        {"union with a strip along the body's left side",
         {{0, -1}, {1, -1}, {1, 3}, {0, 3}},
         PolyCollectionType::AUNIONB,
         {-10}},
        {"pieces left touching at a point come out apart",
         {{2, 0}, {5, 1}, {5, 3}, {1, 1}},
         PolyCollectionType::ASUBB,
         {-3.5, -2.0 / 3.0}},
    };
    WarningCounter warnings;
    WeilerAthertonClipper clipper;
    for (const auto& c : cases) {
        GridPoly ga, gb;
        for (const auto& [x, y] : PointList{{0, 0}, {4, 0}, {4, 2}, {0, 2}}) {
            // Both clippers get their input from the same grid values, so no difference can come
            // from converting the table.
            ga.x.push_back(std::llround(x * 1000));
            ga.y.push_back(std::llround(y * 1000));
        }
        for (const auto& [x, y] : c.b) {
            gb.x.push_back(std::llround(x * 1000));
            gb.y.push_back(std::llround(y * 1000));
        }
        const auto ours = OurAreas(clipper.WeilerAtherton(ToPlane(ga), ToPlane(gb), c.type));
        // Strictly simple output is needed for the last row, where Clipper could otherwise join
        // the two pieces through their common point into one ring.
        const auto theirs = ClipperAreas(
            ga, gb, c.type == PolyCollectionType::ASUBB ? ClipperLib::ctDifference : ClipperLib::ctUnion,
            true);
        ASSERT_EQ(theirs.size(), c.areas.size()) << c.label;
        // Reported without leaving the test, so the remaining rows still run; the continue keeps
        // the loop below from reading past the shorter list.
        if (ours.size() != c.areas.size()) {
            ADD_FAILURE() << c.label << ": " << ours.size() << " rings";
            continue;
        }
        for (std::size_t k = 0; k < ours.size(); ++k) {
            // Checks the hand-calculated table against Clipper first, so a failure shows whether
            // the table or our result is off.
            EXPECT_NEAR(theirs[k], c.areas[k], 1e-3) << c.label;
            EXPECT_NEAR(ours[k], c.areas[k], 1e-3) << c.label << " ring " << k;
        }
    }
    EXPECT_EQ(warnings.count, 0) << warnings.last;
}

// Simple polygons on a coarse grid, so that edges of the two run along each other and vertices
// land on edges and vertices often.
GridPoly RandomCoarsePolygon(std::mt19937& rng) {
    // Values 0 to 8 stand for 0 to 4 in plain units; multiplying by 500 turns them into
    // thousandths.
    std::uniform_int_distribution<int> cell(0, 8); // half units
    std::uniform_int_distribution<int> kind(0, 2);
    GridPoly g;
    // About one polygon in three is an axis-parallel rectangle, which makes edges running along
    // each other common. The others are stars moved onto the coarse grid.
    if (kind(rng) == 0) {
        int x0 = cell(rng), x1 = cell(rng), y0 = cell(rng), y1 = cell(rng);
        // No width or no height: the empty polygon tells the caller to skip it. Returning here
        // also matters for the rotation below, where g.size() - 1 would wrap around for an empty
        // list.
        if (x0 == x1 || y0 == y1) {
            return g;
        }
        if (x0 > x1) {
            std::swap(x0, x1);
        }
        if (y0 > y1) {
            std::swap(y0, y1);
        }
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) {
            g.x.push_back(x * 500);
            g.y.push_back(y * 500);
        }
    } else {
        std::uniform_int_distribution<int> sizes(3, 9);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        const GridPoly star =
            RandomGridStar(rng, sizes(rng), cell(rng) * 0.5, cell(rng) * 0.5, 0.75 + unit(rng) * 1.75);
        for (std::size_t i = 0; i < star.size(); ++i) {
            // Rounds to the nearest half unit: 1240 / 500 = 2.48 becomes 2 and so 1000. This can
            // merge vertices or make edges touch, which is why callers still check with
            // SimpleGrid.
            g.x.push_back(std::llround(star.x[i] / 500.0) * 500);
            g.y.push_back(std::llround(star.y[i] / 500.0) * 500);
        }
    }
    // Start anywhere, in either winding.
    const std::size_t shift = std::uniform_int_distribution<std::size_t>(0, g.size() - 1)(rng);
    // The same shift for both vectors, or the coordinates would be paired up wrongly.
    std::rotate(g.x.begin(), g.x.begin() + static_cast<std::ptrdiff_t>(shift), g.x.end());
    std::rotate(g.y.begin(), g.y.begin() + static_cast<std::ptrdiff_t>(shift), g.y.end());
    if (std::uniform_int_distribution<int>(0, 1)(rng) == 1) {
        std::reverse(g.x.begin(), g.x.end());
        std::reverse(g.y.begin(), g.y.end());
    }
    return g;
}

struct PairContacts {
    int proper = 0;   // edge pairs crossing properly
    int contacts = 0; // vertices of one lying on the other's boundary
    // Set when a crossing lies within 0.02 of another crossing or of a vertex; the caller then
    // leaves the pair out.
    bool nearDuplicate = false;
};

PairContacts CountContacts(const GridPoly& a, const GridPoly& b) {
    PairContacts c;
    std::vector<std::pair<double, double>> crossings;
    auto onSegment = [](std::int64_t px, std::int64_t py, std::int64_t ax, std::int64_t ay, std::int64_t bx,
                        std::int64_t by) {
        // In line with the segment and within its bounding box, ends included. In integers this is
        // exact, so a vertex either lies on the edge or does not, with no tolerance.
        return Orient(ax, ay, bx, by, px, py) == 0 && std::min(ax, bx) <= px && px <= std::max(ax, bx) &&
               std::min(ay, by) <= py && py <= std::max(ay, by);
    };
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::size_t i1 = (i + 1) % a.size();
        for (std::size_t j = 0; j < b.size(); ++j) {
            const std::size_t j1 = (j + 1) % b.size();
            const int o1 = Orient(a.x[i], a.y[i], a.x[i1], a.y[i1], b.x[j], b.y[j]);
            const int o2 = Orient(a.x[i], a.y[i], a.x[i1], a.y[i1], b.x[j1], b.y[j1]);
            const int o3 = Orient(b.x[j], b.y[j], b.x[j1], b.y[j1], a.x[i], a.y[i]);
            const int o4 = Orient(b.x[j], b.y[j], b.x[j1], b.y[j1], a.x[i1], a.y[i1]);
            // Strictly opposite sides, so a vertex touching an edge is not counted here but under
            // contacts.
            if (o1 * o2 < 0 && o3 * o4 < 0) {
                ++c.proper;
                const double dx = a.x[i1] - a.x[i], dy = a.y[i1] - a.y[i];
                const double ex = b.x[j1] - b.x[j], ey = b.y[j1] - b.y[j];
                const double t = ((b.x[j] - a.x[i]) * ey - (b.y[j] - a.y[i]) * ex) / (dx * ey - dy * ex);
                crossings.emplace_back(a.x[i] + t * dx, a.y[i] + t * dy);
            }
            // A vertex that meets a vertex of the other polygon lies on two of its edges and is
            // counted for both. The number is thus not a count of points; the caller only asks
            // whether it is above 0.
            c.contacts += onSegment(a.x[i], a.y[i], b.x[j], b.y[j], b.x[j1], b.y[j1]);
            c.contacts += onSegment(b.x[j], b.y[j], a.x[i], a.y[i], a.x[i1], a.y[i1]);
        }
    }
    // The clipper drops crossings within sqrt(0.00005) of a neighbour in a traced polygon; Clipper
    // keeps them. Crossings that close to each other or to a vertex make the pair incomparable.
    for (std::size_t k = 0; k < crossings.size(); ++k) {
        for (std::size_t m = k + 1; m < crossings.size(); ++m) {
            c.nearDuplicate |= std::hypot(crossings[k].first - crossings[m].first,
                                          crossings[k].second - crossings[m].second) < 20.0;
        }
        for (const GridPoly* g : {&a, &b}) {
            for (std::size_t v = 0; v < g->size(); ++v) {
                // Vertices of both polygons are checked, since a crossing close to the end of
                // either edge is at risk of being dropped.
                c.nearDuplicate |=
                    std::hypot(crossings[k].first - g->x[v], crossings[k].second - g->y[v]) < 20.0;
            }
        }
    }
    return c;
}

// Writes the points in plain units for failure labels, so a failing pair can be rebuilt by hand
// from the message.
std::string Describe(const GridPoly& g) {
    std::string out;
    for (std::size_t i = 0; i < g.size(); ++i) {
        out += "(" + std::to_string(g.x[i] / 1000.0) + "," + std::to_string(g.y[i] / 1000.0) + ")";
    }
    return out;
}

// Rings of a result on the grid of thousandths, each split where it touches itself (a vertex on or
// within a grid unit of another of its own edges), so that results that draw the same region count
// their rings the same way however they pass through a point where the region touches itself.
using GridRing = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Works through a stack of rings. A ring that touches itself is cut in two and both parts go back
// on the stack; one that does not adds its signed area. Both parts have fewer points than the ring
// they came from, so the loop ends.
std::vector<double> SplitRingAreas(std::vector<GridRing> rings) {
    std::vector<double> areas;
    while (!rings.empty()) {
        GridRing ring = std::move(rings.back());
        rings.pop_back();
        const std::size_t n = ring.size();
        bool split = false;
        for (std::size_t i = 0; i < n && !split; ++i) {
            for (std::size_t j = 0; j < n && !split; ++j) {
                const std::size_t j1 = (j + 1) % n;
                // Edges ending or starting at vertex i always contain it and say nothing about the
                // ring touching itself.
                if (j == i || j1 == i) {
                    continue;
                }
                // Crossing points are rounded to the grid, so a point where the region touches
                // itself may sit a grid unit off the edge it touches.
                const auto [px, py] = ring[i];
                const auto [ax, ay] = ring[j];
                const auto [bx, by] = ring[j1];
                // The limit of 1.5 admits a point that is one grid unit off in both directions,
                // about 1.41 away.
                if (SegmentDistance(px, py, ax, ay, bx, by) > 1.5) {
                    continue;
                }
                // ring[i] lies on edge j: one ring from i round to j, the other from j + 1 round to i.
                GridRing first, second;
                // Both walks wrap around the end of the list. With n = 6, i = 0 and j = 2 the
                // first ring takes 0, 1, 2 and the second 0, 3, 4, 5: vertex i belongs to both and
                // every other vertex to one.
                for (std::size_t k = i;; k = (k + 1) % n) {
                    first.push_back(ring[k]);
                    if (k == j) {
                        break;
                    }
                }
                second.push_back(ring[i]);
                for (std::size_t k = j1; k != i; k = (k + 1) % n) {
                    second.push_back(ring[k]);
                }
                rings.push_back(std::move(first));
                rings.push_back(std::move(second));
                split = true;
            }
        }
        if (!split) {
            // Twice the signed area in square grid units, hence the division by 2 * 1000000 below.
            // Doubles keep the products away from integer overflow.
            double sum = 0.0;
            for (std::size_t k = 0; k < n; ++k) {
                const auto& p = ring[k];
                const auto& q = ring[(k + 1) % n];
                sum += static_cast<double>(p.first) * q.second - static_cast<double>(p.second) * q.first;
            }
            // Parts without area, such as a two-point spike left by a cut, draw no region and
            // would upset the ring count.
            if (sum != 0.0) {
                areas.push_back(sum / 2e6);
            }
        }
    }
    std::sort(areas.begin(), areas.end());
    return areas;
}

std::vector<double> OurSplitAreas(const std::vector<PlanePolygonPtr>& result) {
    std::vector<GridRing> rings;
    for (const auto& poly : result) {
        GridRing ring;
        for (const auto& p : *poly) {
            // Multiplying the float by a double and rounding recovers the grid integer that the
            // coordinate was made from.
            ring.emplace_back(std::llround(p.x * 1000.0), std::llround(p.y * 1000.0));
        }
        rings.push_back(std::move(ring));
    }
    return SplitRingAreas(std::move(rings));
}

std::vector<double> ClipperSplitAreas(const GridPoly& a, const GridPoly& b, ClipperLib::ClipType type) {
    std::vector<GridRing> rings;
    // Strictly simple output already separates rings at shared vertices; SplitRingAreas then
    // treats both sides alike for the touches that remain.
    for (const auto& path : ClipperSolution(a, b, type, true)) {
        // Clipper's rings run the other way round: reversed, they are signed as ours.
        GridRing ring;
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            ring.emplace_back(it->X, it->Y);
        }
        rings.push_back(std::move(ring));
    }
    return SplitRingAreas(std::move(rings));
}

// Area in plain units without its sign, because RandomCoarsePolygon returns either winding.
double GridArea(const GridPoly& g) {
    double sum = 0.0;
    for (std::size_t i = 0; i < g.size(); ++i) {
        const std::size_t i1 = (i + 1) % g.size();
        sum += static_cast<double>(g.x[i]) * g.y[i1] - static_cast<double>(g.y[i]) * g.x[i1];
    }
    return std::fabs(sum) / 2e6;
}

// Compares results on coarse polygons whose outlines often share edges and vertices. Pairs with at
// least one proper crossing are checked against Clipper ring by ring; the others must give A back.
TEST(WeilerAthertonProperties, EdgeAlignedPairsAgreeWithClipper) {
    WarningCounter warnings;
    WeilerAthertonClipper clipper;
    int compared = 0;
    // These counters do not judge results. They are checked at the end to show that the generator
    // produced enough of each kind of pair.
    int degenerate = 0;
    int severalRings = 0;
    int touchingOnly = 0;
    ResultDigest digest;
    for (const unsigned seed : {7u, 1234u, 90210u, 4711u, 31u, 2718u, 1618u, 65537u}) {
        // The generator starts anew for each seed, so a pair named in a label is reached again by
        // drawing the earlier pairs of that seed.
        std::mt19937 rng(seed);
        for (int k = 0; k < 5000; ++k) {
            const GridPoly a = RandomCoarsePolygon(rng);
            const GridPoly b = RandomCoarsePolygon(rng);
            // The sizes are tested first, which also discards the empty polygons from
            // RandomCoarsePolygon.
            if (a.size() < 3 || b.size() < 3 || !SimpleGrid(a) || !SimpleGrid(b)) {
                continue;
            }
            const PairContacts contacts = CountContacts(a, b);
            if (contacts.nearDuplicate) {
                continue;
            }
            for (const TracedOp& op : kTracedOps) {
                const std::string label = std::string(op.name) + " of pair " + std::to_string(k) + " seed " +
                                          std::to_string(seed) + ": A " + Describe(a) + " B " + Describe(b);
                const auto result = clipper.WeilerAtherton(ToPlane(a), ToPlane(b), op.ours);
                digest.Add(result);
                // Covers outlines that touch or share edges as well as those that are apart or
                // nested, since contacts.proper counts strict crossings only.
                if (contacts.proper == 0) {
                    const auto ours = OurAreas(result);
                    // Boundaries that only touch or run along each other never switch the trace
                    // between the rings: A comes back, through the points where they meet.
                    ASSERT_EQ(ours.size(), 1u) << label;
                    // The sign is dropped because A can come back as its own list,
                    // counter-clockwise, while traced outer rings run clockwise.
                    EXPECT_NEAR(std::fabs(ours[0]), GridArea(a), 1e-4) << label;
                    // Adds 1 when the outlines touch somewhere; pairs that are apart or nested
                    // without contact add 0.
                    touchingOnly += contacts.contacts > 0;
                    continue;
                }
                for (auto untraced : {PolyCollectionType::AANDB, PolyCollectionType::BSUBA}) {
                    // With a proper crossing present these two operations yield no rings. They get
                    // new lists, so the earlier call's reversals do not matter.
                    EXPECT_TRUE(clipper.WeilerAtherton(ToPlane(a), ToPlane(b), untraced).empty()) << label;
                }
                // Ours come out apart already where the region touches itself.
                const auto ours = OurSplitAreas(result);
                // Splitting must find nothing left to cut: equal counts mean that no returned ring
                // touches itself and none is without area.
                EXPECT_EQ(ours.size(), result.size()) << label;
                const auto theirs = ClipperSplitAreas(a, b, op.theirs);
                ASSERT_EQ(ours.size(), theirs.size()) << label;
                for (std::size_t r = 0; r < ours.size(); ++r) {
                    // The bound of UnionAndDifferenceAgreeWithClipperInGeneralPosition, with a
                    // fixed extent: coordinates reach at most 4 + 2.5 = 6.5, and 0.0015 * 2 * 6.5
                    // = 0.0195 per crossing, which 0.02 covers.
                    EXPECT_NEAR(ours[r], theirs[r], contacts.proper * 0.02 + 1e-6) << label << " ring " << r;
                }
                // Counted per operation, so a pair that passes both adds 2.
                ++compared;
                degenerate += contacts.contacts > 0;
                severalRings += ours.size() > 1;
            }
            if (::testing::Test::HasFailure()) {
                // Leaves the whole test at the first failing pair, without the totals, which would
                // be incomplete and fail too.
                return;
            }
        }
    }
    EXPECT_GT(compared, 6000);
    EXPECT_GT(degenerate, 4000) << "edges along edges and vertices on edges must be well represented";
    EXPECT_GT(severalRings, 800);
    EXPECT_GT(touchingOnly, 4000);
    // Depends on the seeds, their order and the order of the operations in kTracedOps, so changing
    // any of these changes the expected value.
    EXPECT_EQ(digest.value, 0xce65149ccc00a624ull) << std::hex << digest.value;
    EXPECT_EQ(warnings.count, 0) << warnings.last;
}

} // namespace
