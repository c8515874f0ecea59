// Triangulation of outlines with holes: every region covered once (the triangles' areas add up to
// the outline's less its holes, and points inside holes lie in no triangle), counter-clockwise
// triangles, and the outlines that are left out.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/engine/ui/PolygonTriangulation.h"

using Engine::PolygonTriangulation;
using Engine::Triangulation;
using Engine::Vector2;

namespace {

using Path = std::vector<Vector2>;

// Sums the cross products of neighbouring corners, with the modulo closing the path from last to
// first. The absolute value makes the winding irrelevant: a 2 by 1 rectangle sums to 4 or -4 and
// gives 2 either way.
double Area(const Path& p) {
    double s = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Vector2& a = p[i];
        const Vector2& b = p[(i + 1) % p.size()];
        s += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return std::fabs(s) / 2;
}

// `k` is the position of the triangle's first index in `triangles`, so it must be a multiple of
// three. With `signedArea` the result is positive for counter-clockwise corners and negative for
// clockwise ones.
double TriangleArea(const Triangulation& t, std::size_t k, bool signedArea = false) {
    const Vector2& a = t.vertices[t.triangles[k]];
    const Vector2& b = t.vertices[t.triangles[k + 1]];
    const Vector2& c = t.vertices[t.triangles[k + 2]];
    const double s =
        ((b.x - a.x) * static_cast<double>(c.y - a.y) - (b.y - a.y) * static_cast<double>(c.x - a.x)) / 2;
    return signedArea ? s : std::fabs(s);
}

// Adds absolute areas, so overlapping triangles count twice instead of cancelling. An overlap as
// large as a gap would still give the right sum, which is why the tests also count hits at single
// points.
double Covered(const Triangulation& t) {
    double sum = 0;
    for (std::size_t k = 0; k < t.triangles.size(); k += 3)
        sum += TriangleArea(t, k);
    return sum;
}

// How many triangles hold the point strictly inside.
int Hits(const Triangulation& t, Vector2 p) {
    int hits = 0;
    for (std::size_t k = 0; k < t.triangles.size(); k += 3) {
        const Vector2& a = t.vertices[t.triangles[k]];
        const Vector2& b = t.vertices[t.triangles[k + 1]];
        const Vector2& c = t.vertices[t.triangles[k + 2]];
        // Positive when the point lies left of the line from u to v. All three sides can be
        // positive only for a counter-clockwise triangle, and a point on an edge shared by two
        // triangles counts for neither, so sample points must keep off the edges.
        auto side = [&](const Vector2& u, const Vector2& v) {
            return (v.x - u.x) * static_cast<double>(p.y - u.y) -
                   (v.y - u.y) * static_cast<double>(p.x - u.x);
        };
        hits += side(a, b) > 0 && side(b, c) > 0 && side(c, a) > 0;
    }
    return hits;
}

// The corners run counter-clockwise as long as x0 < x1 and y0 < y1.
Path Rect(float x0, float y0, float x1, float y1, bool clockwise = false) {
    Path p{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    if (clockwise)
        std::reverse(p.begin(), p.end());
    return p;
}

// Makes two corners per point, alternating between the outer radius at even k and the inner one at
// odd k, counter-clockwise from angle 0. Star(4, ...) thus has 8 corners.
Path Star(int points, float inner, float outer, Vector2 centre) {
    Path p;
    for (int k = 0; k < 2 * points; ++k) {
        const float a = 3.14159265f * k / points;
        const float r = k % 2 ? inner : outer;
        p.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
    }
    return p;
}

} // namespace

TEST(PolygonTriangulation, OutlinesWithAndWithoutHolesAreCoveredOnceEach) {
    struct Case {
        const char* name;
        std::vector<Path> paths;
        double area;
        std::vector<Vector2> inside, outside;
    };
    // Nesting decides what is a hole, not winding: the square's hole runs the same way as its
    // outline, and the two-hole case mixes both directions. A path inside a hole is filled again,
    // so the island case covers 81 - 25 + 1 = 57. The notch is 1 wide and 3 deep, hence the 3
    // taken from 36.
    const Case cases[] = {
        {"square", {Rect(0, 0, 1, 1)}, 1, {{0.3f, 0.55f}}, {{2, 2}}},
        {"clockwise square", {Rect(0, 0, 2, 1, true)}, 2, {{1.5f, 0.5f}}, {}},
        {"concave L",
         {{{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}},
         5,
         {{0.5f, 2.5f}, {2.5f, 0.5f}},
         {{2, 2}}},
        {"star", {Star(5, 0.4f, 1, {0, 0})}, Area(Star(5, 0.4f, 1, {0, 0})), {{0, 0}}, {{0.6f, 0.45f}}},
        {"square with a hole",
         {Rect(-1, -1, 1, 1), Rect(-0.5f, -0.5f, 0.5f, 0.5f)},
         3,
         {{0.75f, 0}},
         {{0, 0}}},
        {"two holes, either winding",
         {Rect(0, 0, 10, 4), Rect(1, 1, 3, 3, true), Rect(6, 1, 9, 3)},
         40 - 4 - 6,
         {{4.6f, 2.1f}, {0.5f, 2.1f}, {9.5f, 2.1f}},
         {{2, 2}, {7.5f, 2}}},
        {"hole beside a notch",
         {{{0, 0}, {6, 0}, {6, 6}, {4, 6}, {4, 3}, {3, 3}, {3, 6}, {0, 6}}, Star(4, 0.5f, 1, {1.5f, 1.5f})},
         36 - 3 - Area(Star(4, 0.5f, 1, {1.5f, 1.5f})),
         {{5, 5}, {1.5f, 5}},
         {{3.5f, 5}, {1.5f, 1.5f}}},
        {"island in a hole",
         {Rect(0, 0, 9, 9), Rect(2, 2, 7, 7), Rect(4, 4, 5, 5)},
         81 - 25 + 1,
         {{1.1f, 0.7f}, {4.3f, 4.6f}},
         {{3, 3}}},
        {"collinear points along the sides",
         {{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {0, 2}}},
         4,
         {{1.1f, 0.7f}},
         {}},
    };
    for (const Case& c : cases) {
        const Triangulation t = PolygonTriangulation::Triangulate(c.paths);
        EXPECT_NEAR(Covered(t), c.area, 1e-4) << c.name;
        // Strictly positive rules out flat triangles as well as clockwise ones, which matters for
        // the case with collinear points along its sides.
        for (std::size_t k = 0; k < t.triangles.size(); k += 3)
            EXPECT_GT(TriangleArea(t, k, true), 0) << c.name << " triangle " << k / 3;
        for (const Vector2& p : c.inside)
            EXPECT_EQ(Hits(t, p), 1) << c.name << " at " << p.x << ", " << p.y;
        for (const Vector2& p : c.outside)
            EXPECT_EQ(Hits(t, p), 0) << c.name << " at " << p.x << ", " << p.y;
        std::size_t points = 0;
        for (const Path& p : c.paths)
            points += p.size();
        // The vertices are as many as the input points: none is added for joining holes to the
        // outline and none is dropped for being collinear.
        EXPECT_EQ(t.vertices.size(), points) << c.name;
    }
}

// No paths, a path of two points and a path of collinear points all give an empty triangle list
// instead of an error.
TEST(PolygonTriangulation, OutlinesWithoutAreaAreLeftOut) {
    EXPECT_TRUE(PolygonTriangulation::Triangulate({}).triangles.empty());
    EXPECT_TRUE(PolygonTriangulation::Triangulate({{{0, 0}, {1, 1}}}).triangles.empty());
    EXPECT_TRUE(PolygonTriangulation::Triangulate({{{0, 0}, {1, 1}, {2, 2}}}).triangles.empty());
    // The two-point path still takes vertices 0 and 1, so the square's corners are 2 to 5 and
    // indices keep matching the order of the input points.
    const Triangulation t = PolygonTriangulation::Triangulate({{{0, 0}, {1, 0}}, Rect(0, 0, 1, 1)});
    EXPECT_EQ(t.vertices.size(), 6u);
    EXPECT_NEAR(Covered(t), 1, 1e-6);
    for (int index : t.triangles)
        EXPECT_GE(index, 2); // the two-point path gives no triangle
}

TEST(PolygonTriangulation, ManyHolesInAGrid) {
    // A plate with a grid of small holes, some turned, as sliced bodies end up.
    std::vector<Path> paths{Rect(0, 0, 20, 20)};
    double area = 400;
    // The fixed seed repeats the same layout on each run, though the distribution may turn it into
    // other numbers under another standard library. The expected area is therefore summed from the
    // holes actually made.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> jitter(-0.2f, 0.2f);
    std::vector<Vector2> centres;
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) {
            // Neighbouring centres stay at least 3.2 - 0.4 = 2.8 apart and the stars reach 0.9, so
            // holes cannot touch. The outermost centres lie between 1.8 and 18.2, which keeps the
            // holes within the plate.
            centres.push_back({2 + 3.2f * i + jitter(random), 2 + 3.2f * j + jitter(random)});
            const Path hole = Star(3 + (i + j) % 4, 0.3f, 0.9f, centres.back());
            area -= Area(hole);
            paths.push_back(hole);
        }
    }
    const Triangulation t = PolygonTriangulation::Triangulate(paths);
    EXPECT_NEAR(Covered(t), area, 1e-3);
    // The points are set slightly off the centres, because a triangle edge running exactly through
    // a centre would score no hit even if the hole were covered.
    for (const Vector2& c : centres)
        EXPECT_EQ(Hits(t, {c.x + 0.01f, c.y + 0.02f}), 0);
}
