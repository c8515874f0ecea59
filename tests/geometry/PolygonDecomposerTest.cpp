#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DecompositionShapes.h"
#include "GeometryTestUtil.h"
#include "geometry/DecomposerLineSearches.h"
#include "geometry/PolygonDecomposerAPI.h"
#include "platform/engine/Debug.h"
#include "platform/runtime/Exceptions.h"

namespace {

using namespace GeometryTest;
using Engine::Vector2;
using API = Orbina::Geometry::PolygonDecomposerAPI;

VerticesPtr RegularPolygon(int n, float r = 1.0f) {
    auto v = std::make_shared<Vertices>();
    for (int k = 0; k < n; ++k) {
        const double a = 2.0 * M_PI * k / n;
        v->emplace_back(static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)));
    }
    return v;
}

// Counts the engine log's warnings while alive.
class WarningCounter {
public:
    WarningCounter() {
        Engine::Debug::SetStdoutEnabled(false);
        Engine::Debug::SetSink([this](Engine::LogType type, const std::string& message) {
            if (type == Engine::LogType::Warning) {
                ++count;
                last = message;
            }
        });
    }
    ~WarningCounter() {
        Engine::Debug::SetSink({});
        Engine::Debug::SetStdoutEnabled(true);
    }
    int count = 0;
    std::string last;
};

// Twice the signed area of each consecutive triple, in double precision, must not turn right by
// more than rounding; the piece itself must have a positive area.
void ExpectConvexPiece(const Vertices& piece, double tolerance, const std::string& label) {
    ASSERT_GE(piece.size(), 3u) << label;
    EXPECT_LE(piece.size(), 8u) << label;
    EXPECT_GT(SignedArea(piece), 0.0) << label;
    const std::size_t n = piece.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vector2& a = piece[(i + n - 1) % n];
        const Vector2& b = piece[i];
        const Vector2& c = piece[(i + 1) % n];
        const double turn = (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - b.y) -
                            (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - b.x);
        EXPECT_GE(turn, -tolerance) << label << " vertex " << i;
    }
}

TEST(PolygonDecomposerHelpers, AtAndCopyWrapBothWays) {
    const Vertices v = *Verts({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    struct AtCase {
        int i;
        float x;
    };
    for (const AtCase& c :
         std::vector<AtCase>{{0, 0}, {4, 4}, {5, 0}, {12, 2}, {-1, 4}, {-5, 0}, {-6, 4}, {-13, 2}}) {
        EXPECT_EQ(API::At(c.i, v).x, c.x) << c.i;
    }
    struct CopyCase {
        int i, j;
        std::vector<float> xs;
    };
    const std::vector<CopyCase> copies = {
        {1, 3, {1, 2, 3}},     {3, 1, {3, 4, 0, 1}}, // j raised by n
        {2, 2, {2}},           {0, 4, {0, 1, 2, 3, 4}},
        {4, 0, {4, 0}},        {-1, 1, {4, 0, 1}}, // negative start wraps
        {3, -4, {3, 4, 0, 1}},                     // j raised until not below i
    };
    for (const auto& c : copies) {
        const VerticesPtr copy = API::Copy(c.i, c.j, v);
        std::vector<float> xs;
        for (const auto& p : *copy) {
            xs.push_back(p.x);
        }
        EXPECT_EQ(xs, c.xs) << c.i << ".." << c.j;
    }
    const Vertices empty;
    EXPECT_THROW(API::At(0, empty), Runtime::ArgumentOutOfRangeException);
    EXPECT_THROW(API::Copy(0, 1, empty), Runtime::ArgumentOutOfRangeException);
}

TEST(PolygonDecomposerHelpers, FloatComparisons) {
    const float eps = 1.1920929e-7f;
    EXPECT_TRUE(API::FloatEquals(1.0f, 1.0f));
    EXPECT_TRUE(API::FloatEquals(0.0f, eps));
    EXPECT_FALSE(API::FloatEquals(0.0f, std::nextafter(eps, 1.0f)));
    EXPECT_TRUE(API::FloatEquals(1.0f, 1.5f, 0.5f));
    EXPECT_TRUE(API::FloatEquals(2.0f, 1.5f, 0.5f));
    EXPECT_FALSE(API::FloatEquals(2.0f, 1.5f, 0.25f));
    EXPECT_TRUE(API::FloatInRange(1.0f, 1.0f, 2.0f));
    EXPECT_TRUE(API::FloatInRange(2.0f, 1.0f, 2.0f));
    EXPECT_FALSE(API::FloatInRange(0.5f, 1.0f, 2.0f));
    EXPECT_FALSE(API::FloatInRange(std::nanf(""), 1.0f, 2.0f));
}

TEST(PolygonDecomposerHelpers, LineIntersectForms) {
    // Infinite lines.
    const Vector2 meet = API::LineIntersect({0, 0}, {1, 1}, {0, 2}, {2, 0});
    EXPECT_EQ(meet.x, 1.0f);
    EXPECT_EQ(meet.y, 1.0f);
    const Vector2 beyond = API::LineIntersect({0, 0}, {1, 0}, {3, 1}, {3, 2});
    EXPECT_EQ(beyond.x, 3.0f);
    EXPECT_EQ(beyond.y, 0.0f);
    const Vector2 parallel = API::LineIntersect({0, 0}, {1, 0}, {0, 1}, {5, 1});
    EXPECT_EQ(parallel.x, 0.0f);
    EXPECT_EQ(parallel.y, 0.0f);

    struct Case {
        const char* label;
        Vector2 p1, p2, p3, p4;
        bool first, second, expected;
        Vector2 point;
    };
    const std::vector<Case> cases = {
        {"crossing segments", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true, true, true, {1, 1}},
        {"parallel", {0, 0}, {2, 0}, {0, 1}, {2, 1}, true, true, false, {0, 0}},
        {"collinear", {0, 0}, {2, 0}, {1, 0}, {3, 0}, true, true, false, {0, 0}},
        {"touching only at both start points", {0, 0}, {1, 0}, {0, 0}, {0, 1}, true, true, false, {0, 0}},
        {"end of the first on the start of the second",
         {0, 0},
         {1, 0},
         {1, 0},
         {1, 1},
         true,
         true,
         true,
         {1, 0}},
        {"start of the first on the end of the second",
         {0, 0},
         {1, 0},
         {0, -1},
         {0, 0},
         true,
         true,
         true,
         {0, 0}},
        {"both ends", {0, 0}, {1, 0}, {1, 1}, {1, 0}, true, true, true, {1, 0}},
        {"beyond the first segment", {0, 0}, {1, 0}, {2, -1}, {2, 1}, true, true, false, {0, 0}},
        {"beyond the first, as a line", {0, 0}, {1, 0}, {2, -1}, {2, 1}, false, true, true, {2, 0}},
        {"beyond the second segment", {0, 0}, {4, 0}, {2, 1}, {2, 2}, true, true, false, {0, 0}},
        {"beyond the second, as a line", {0, 0}, {4, 0}, {2, 1}, {2, 2}, true, false, true, {2, 0}},
    };
    for (const auto& c : cases) {
        Vector2 point(9, 9);
        EXPECT_EQ(API::LineIntersect(c.p1, c.p2, c.p3, c.p4, c.first, c.second, point), c.expected)
            << c.label;
        EXPECT_EQ(point.x, c.point.x) << c.label;
        EXPECT_EQ(point.y, c.point.y) << c.label;
        if (c.first && c.second) {
            Vector2 same(9, 9);
            EXPECT_EQ(API::LineIntersect(c.p1, c.p2, c.p3, c.p4, same), c.expected) << c.label;
            EXPECT_EQ(same.x, c.point.x) << c.label;
        }
    }
}

TEST(PolygonDecomposerHelpers, PredicatesAndVisibility) {
    EXPECT_EQ(API::Area({0, 0}, {1, 0}, {0, 1}), 1.0f);
    EXPECT_TRUE(API::Left({0, 0}, {1, 0}, {0, 1}));
    EXPECT_FALSE(API::Left({0, 0}, {1, 0}, {2, 0}));
    EXPECT_TRUE(API::LeftOn({0, 0}, {1, 0}, {2, 0}));
    EXPECT_TRUE(API::RightOn({0, 0}, {1, 0}, {2, 0}));
    EXPECT_TRUE(API::Right({0, 0}, {1, 0}, {1, -1}));
    EXPECT_EQ(API::SquareDist({1, 1}, {4, 5}), 25.0f);

    // The L shape: (1, 1) is its only reflex vertex.
    const Vertices l = *Verts({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(API::Reflex(i, l), i == 3) << i;
    }
    EXPECT_TRUE(API::CanSee(3, 0, l));
    EXPECT_TRUE(API::CanSee(0, 3, l));
    EXPECT_TRUE(API::CanSee(3, 6, l)) << "indices past the end wrap";
    EXPECT_FALSE(API::CanSee(3, 2, l)) << "a neighbour is no diagonal";
    EXPECT_FALSE(API::CanSee(1, 5, l)) << "runs outside through the notch";
    // A diagonal inside both end cones that crosses an edge.
    const Vertices zig = *Verts({{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}});
    EXPECT_FALSE(API::CanSee(0, 2, zig));
    EXPECT_TRUE(API::CanSee(0, 3, zig));
}

// The large parts' search for the best visible vertex bounds a reflex candidate's score by 3: it
// relies on the float area changing sign exactly, to the bit, when its first two points swap, so a
// reflex vertex's own cone test turns away every diagonal that would resolve it too.
TEST(PolygonDecomposerHelpers, AreaIsExactlyAntisymmetricInItsFirstTwoPoints) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-60, 60);
    for (int round = 0; round < 20000; ++round) {
        // Mixed magnitudes, near-collinear triples and points on the 1/1000 grid.
        const float size = std::ldexp(1.0f, exponent(random));
        Vector2 a(unit(random) * size, unit(random) * size);
        Vector2 b(unit(random) * size, unit(random) * size);
        Vector2 c = round % 3 == 0 ? Vector2(a.x + (b.x - a.x) * 0.37f, a.y + (b.y - a.y) * 0.37f)
                                   : Vector2(unit(random) * size, unit(random) * size);
        if (round % 5 == 0) {
            for (Vector2* p : {&a, &b, &c}) {
                p->x = std::round(p->x * 1000.0f) / 1000.0f;
                p->y = std::round(p->y * 1000.0f) / 1000.0f;
            }
        }
        const float forward = API::Area(a, b, c);
        const float swapped = API::Area(b, a, c);
        ASSERT_EQ(forward, -swapped) << round;
        ASSERT_EQ(API::LeftOn(a, b, c), API::RightOn(b, a, c)) << round;
    }
}

TEST(PolygonDecomposerDecompose, PartCases) {
    // Convex of at most 8 vertices: the same list object, alone.
    for (int n : {3, 4, 8}) {
        const VerticesPtr polygon = RegularPolygon(n);
        const auto pieces = API::DecomposePolygon(polygon);
        ASSERT_EQ(pieces.size(), 1u) << n;
        EXPECT_EQ(pieces[0].get(), polygon.get()) << n;
    }
    // Convex 10- and 20-gons are halved until they fit.
    const VerticesPtr ten = RegularPolygon(10);
    auto pieces = API::DecomposePolygon(ten);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(Points(*pieces[0]), Points(*API::Copy(0, 5, *ten)));
    EXPECT_EQ(Points(*pieces[1]), Points(*API::Copy(5, 10, *ten)));
    pieces = API::DecomposePolygon(RegularPolygon(20));
    std::vector<std::size_t> sizes;
    for (const auto& p : pieces) {
        sizes.push_back(p->size());
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{6, 7, 6, 7}));

    // The L shape splits at (1, 1) towards (0, 0), the part after the reflex vertex first.
    pieces = API::DecomposePolygon(Verts({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}));
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(Points(*pieces[0]), Points(*Verts({{1, 1}, {1, 2}, {0, 2}, {0, 0}})));
    EXPECT_EQ(Points(*pieces[1]), Points(*Verts({{0, 0}, {2, 0}, {2, 1}, {1, 1}})));

    // The notched square: no vertex between the two crossings, so the midpoint (2, 0) is added.
    pieces = API::DecomposePolygon(Verts({{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}}));
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(Points(*pieces[0]), Points(*Verts({{2, 1}, {0, 4}, {0, 0}, {2, 0}})));
    EXPECT_EQ(Points(*pieces[1]), Points(*Verts({{4, 0}, {4, 4}, {2, 1}, {2, 0}})));

    EXPECT_THROW(API::DecomposePolygon(nullptr), Runtime::ArgumentNullException);
    const VerticesPtr empty = std::make_shared<Vertices>();
    pieces = API::DecomposePolygon(empty);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].get(), empty.get());
}

// Random simple polygons: star-shaped about a random centre, with random radii, on the 1/1000 grid.
VerticesPtr RandomStar(std::mt19937& rng, int n) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> angles(n);
    for (auto& a : angles) {
        a = unit(rng) * 2.0 * M_PI;
    }
    std::sort(angles.begin(), angles.end());
    const double cx = (unit(rng) - 0.5) * 20.0;
    const double cy = (unit(rng) - 0.5) * 20.0;
    const double scale = 0.5 + unit(rng) * 5.0;
    auto v = std::make_shared<Vertices>();
    for (double a : angles) {
        const double r = scale * (0.02 + 0.98 * unit(rng) * unit(rng)); // spiky: many short radii
        v->emplace_back(static_cast<float>(std::round((cx + r * std::cos(a)) * 1000.0) / 1000.0),
                        static_cast<float>(std::round((cy + r * std::sin(a)) * 1000.0) / 1000.0));
    }
    // With a gap of more than half a turn the centre lies outside and the outline may run clockwise.
    if (SignedArea(*v) < 0.0) {
        std::reverse(v->begin(), v->end());
    }
    return v;
}

// Exact simplicity test on the grid's integer coordinates: no two non-adjacent edges meet and no
// two adjacent edges fold back on each other; no repeated vertex.
bool IsSimple(const Vertices& v) {
    const std::size_t n = v.size();
    std::vector<std::int64_t> xs(n), ys(n);
    for (std::size_t i = 0; i < n; ++i) {
        xs[i] = std::llround(static_cast<double>(v[i].x) * 1000.0);
        ys[i] = std::llround(static_cast<double>(v[i].y) * 1000.0);
    }
    auto orient = [&](std::size_t a, std::size_t b, std::size_t c) {
        const std::int64_t o = (xs[b] - xs[a]) * (ys[c] - ys[a]) - (ys[b] - ys[a]) * (xs[c] - xs[a]);
        return (o > 0) - (o < 0);
    };
    auto onSeg = [&](std::size_t a, std::size_t b, std::size_t p) {
        return std::min(xs[a], xs[b]) <= xs[p] && xs[p] <= std::max(xs[a], xs[b]) &&
               std::min(ys[a], ys[b]) <= ys[p] && ys[p] <= std::max(ys[a], ys[b]);
    };
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            if (xs[i] == xs[j] && ys[i] == ys[j]) {
                return false;
            }
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t i1 = (i + 1) % n;
        for (std::size_t j = i + 1; j < n; ++j) {
            const std::size_t j1 = (j + 1) % n;
            if (j == i1 || j1 == i) {
                // Adjacent edges: they must not fold back along each other.
                const std::size_t shared = j == i1 ? i1 : i;
                const std::size_t a = j == i1 ? i : i1;
                const std::size_t b = j == i1 ? j1 : j;
                if (orient(a, shared, b) == 0 && onSeg(shared, a, b)) {
                    return false;
                }
                if (orient(a, shared, b) == 0 && onSeg(shared, b, a)) {
                    return false;
                }
                continue;
            }
            const int o1 = orient(i, i1, j), o2 = orient(i, i1, j1), o3 = orient(j, j1, i),
                      o4 = orient(j, j1, i1);
            if (o1 != o2 && o3 != o4) {
                return false;
            }
            if ((o1 == 0 && onSeg(i, i1, j)) || (o2 == 0 && onSeg(i, i1, j1)) ||
                (o3 == 0 && onSeg(j, j1, i)) || (o4 == 0 && onSeg(j, j1, i1))) {
                return false;
            }
        }
    }
    return true;
}

TEST(PolygonDecomposerProperties, RandomSimplePolygonsGiveConvexPiecesThatTileThem) {
    WarningCounter warnings;
    std::mt19937 rng(20240611u);
    std::uniform_int_distribution<int> sizes(3, 48);
    int tested = 0;
    while (tested < 3000) {
        const VerticesPtr polygon = RandomStar(rng, sizes(rng));
        if (!IsSimple(*polygon)) {
            continue;
        }
        ++tested;
        const double area = SignedArea(*polygon);
        ASSERT_GT(area, 0.0);
        const auto pieces = API::DecomposePolygon(polygon);
        double sum = 0.0;
        double extent = 0.0;
        for (const auto& p : *polygon) {
            extent =
                std::max({extent, std::fabs(static_cast<double>(p.x)), std::fabs(static_cast<double>(p.y))});
        }
        const std::string label =
            "polygon " + std::to_string(tested) + " of " + std::to_string(polygon->size());
        for (const auto& piece : pieces) {
            ExpectConvexPiece(*piece, 1e-5 * extent * extent, label);
            sum += SignedArea(*piece);
        }
        EXPECT_NEAR(sum, area, 1e-5 * std::max(1.0, area) + 1e-6 * extent * extent) << label;
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
    EXPECT_EQ(warnings.count, 0) << warnings.last;
}

// 4 to maxSize random points on the integer grid of [-5, 5]^2, in random order: not simple at all,
// and the coarse grid makes repeated and collinear points common.
VerticesPtr CoarseCloud(std::mt19937& rng, int maxSize) {
    std::uniform_real_distribution<float> coord(-5.0f, 5.0f);
    auto v = std::make_shared<Vertices>();
    const int n = std::uniform_int_distribution<int>(4, maxSize)(rng);
    for (int i = 0; i < n; ++i) {
        v->emplace_back(std::round(coord(rng)), std::round(coord(rng)));
    }
    return v;
}

// Shapes for the pinned corpus, each counter-clockwise.
VerticesPtr AlternatingStar(int n, float outer, float inner, double phase, bool onGrid) {
    auto v = std::make_shared<Vertices>();
    for (int k = 0; k < n; ++k) {
        const double a = phase + 2.0 * M_PI * k / n;
        const double r = k % 2 == 0 ? outer : inner;
        double x = r * std::cos(a);
        double y = r * std::sin(a);
        if (onGrid) {
            x = std::round(x * 1000.0) / 1000.0;
            y = std::round(y * 1000.0) / 1000.0;
        }
        v->emplace_back(static_cast<float>(x), static_cast<float>(y));
    }
    return v;
}

// A band wound `turns` times around the origin: the outer side outwards, then the inner side back.
VerticesPtr Spiral(int perSide, double turns, double width) {
    auto v = std::make_shared<Vertices>();
    const double gap = 2.5 * width;
    auto at = [&](int k, double offset) {
        const double t = turns * 2.0 * M_PI * k / (perSide - 1);
        const double r = 1.0 + gap * t / (2.0 * M_PI) + offset;
        return Vector2(static_cast<float>(r * std::cos(t)), static_cast<float>(r * std::sin(t)));
    };
    for (int k = 0; k < perSide; ++k) {
        v->push_back(at(k, width));
    }
    for (int k = perSide - 1; k >= 0; --k) {
        v->push_back(at(k, 0.0));
    }
    return v;
}

// A bar with `teeth` rectangular teeth on top; `basePoints` extra collinear points on the bottom.
VerticesPtr Comb(int teeth, float toothWidth, float gapWidth, float height, int basePoints) {
    auto v = std::make_shared<Vertices>();
    const float length = teeth * toothWidth + (teeth - 1) * gapWidth;
    v->emplace_back(0.0f, 0.0f);
    for (int k = 1; k <= basePoints; ++k) {
        v->emplace_back(length * k / (basePoints + 1), 0.0f);
    }
    v->emplace_back(length, 0.0f);
    for (int t = teeth - 1; t >= 0; --t) {
        const float x1 = t * (toothWidth + gapWidth) + toothWidth;
        const float x0 = x1 - toothWidth;
        v->emplace_back(x1, 1.0f + height);
        v->emplace_back(x0, 1.0f + height);
        if (t > 0) {
            v->emplace_back(x0, 1.0f);
            v->emplace_back(x0 - gapWidth, 1.0f);
        }
    }
    return v;
}

// Axis-aligned staircase with every step's edges cut into collinear pieces.
VerticesPtr Staircase(int steps, int cuts) {
    auto v = std::make_shared<Vertices>();
    auto line = [&](Vector2 from, Vector2 to) {
        for (int k = 0; k < cuts; ++k) {
            const float t = static_cast<float>(k) / cuts;
            v->emplace_back(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
        }
    };
    const float s = static_cast<float>(steps);
    line({0, 0}, {s, 0});
    line({s, 0}, {s, s});
    for (int k = steps; k > 0; --k) {
        const float f = static_cast<float>(k);
        line({f, f}, {f - 1, f});
        line({f - 1, f}, {f - 1, f - 1});
    }
    return v;
}

struct CorpusResult {
    std::uint64_t digest;
    std::size_t pieces;
};

CorpusResult DecomposeAll(const std::vector<VerticesPtr>& corpus) {
    ResultDigest digest;
    std::size_t pieces = 0;
    for (const VerticesPtr& polygon : corpus) {
        const auto result = API::DecomposePolygon(polygon);
        digest.Add(result);
        pieces += result.size();
    }
    return {digest.value, pieces};
}

// Every decomposition of the corpus, in order, digested. The digest was taken before the searches
// for crossings and visible vertices used a spatial index; the index must leave every piece as the
// scan of every edge made it.
TEST(PolygonDecomposerProperties, CorpusResultsArePinned) {
    WarningCounter warnings;
    std::vector<VerticesPtr> corpus;
    for (int n : {16, 40, 128, 400, 1000}) {
        corpus.push_back(AlternatingStar(n, 100.0f, 60.0f, 0.0, true));
        corpus.push_back(AlternatingStar(n, 3.0f, 0.4f, 0.3, false));
    }
    for (int perSide : {20, 60, 200}) {
        corpus.push_back(Spiral(perSide, 2.5, 0.2));
        corpus.push_back(Spiral(perSide, 0.9, 0.5));
    }
    for (int teeth : {3, 10, 60}) {
        corpus.push_back(Comb(teeth, 0.5f, 0.25f, 2.0f, 0));
        corpus.push_back(Comb(teeth, 0.1f, 1.0f, 7.0f, teeth));
    }
    for (int steps : {3, 12, 40}) {
        corpus.push_back(Staircase(steps, 1));
        corpus.push_back(Staircase(steps, 3));
    }
    std::mt19937 rng(424242u);
    std::uniform_int_distribution<int> sizes(3, 160);
    while (corpus.size() < 400) {
        const VerticesPtr polygon = RandomStar(rng, sizes(rng));
        if (IsSimple(*polygon)) {
            corpus.push_back(polygon);
        }
    }
    // Some of them far from the origin, tiny and huge, where float rounding is coarse against the
    // features.
    struct Placement {
        float scale, dx, dy;
    };
    for (const Placement& place : std::vector<Placement>{
             {1.0f, 2000.0f, -3000.0f}, {1e-3f, 0.0f, 0.0f}, {1e5f, 0.0f, 0.0f}, {1.0f, 1e5f, 0.0f}}) {
        for (std::size_t k = 300; k < 340; ++k) {
            auto moved = std::make_shared<Vertices>();
            for (const Vector2& p : *corpus[k]) {
                moved->emplace_back(p.x * place.scale + place.dx, p.y * place.scale + place.dy);
            }
            corpus.push_back(moved);
        }
    }
    // Degenerate: collinear runs, repeated points, spikes, crossings, coarse random clouds.
    corpus.push_back(Verts({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}}));
    corpus.push_back(Verts({{0, 0}, {4, 0}, {4, 4}, {2, 4}, {2, 1}, {2, 4}, {0, 4}}));
    corpus.push_back(Verts({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 2}, {0, 2}}));
    corpus.push_back(
        Verts({{0, 0}, {1, 0.5f}, {2, 1}, {3, 1.5f}, {4, 2}, {4, 0}, {3, 0.5f}, {2, 1}, {1, 1.5f}, {0, 2}}));
    corpus.push_back(Verts({{-3, 0}, {3, -2}, {0, 1}, {0, -1}, {-2, 1}}));
    for (int k = 0; k < 100; ++k) {
        corpus.push_back(CoarseCloud(rng, 120));
    }

    const CorpusResult result = DecomposeAll(corpus);
    EXPECT_EQ(corpus.size(), 665u);
    EXPECT_EQ(result.pieces, 23680u);
    EXPECT_EQ(warnings.count, 145)
        << "the degenerate inputs and some moved far out, where rounding folds them";
    EXPECT_EQ(result.digest, 0x131043701a7981d4ull) << std::hex << result.digest;
}

// Polygons of hundreds to thousands of vertices, whose parts stay large over many splits: stars and
// combs that peel one small piece at a time, spirals and random outlines whose splits search wide
// ranges, a convex polygon that is halved, coarse copies and point clouds that stall. Digested as
// above, from the decomposition that copied and rescanned every part.
TEST(PolygonDecomposerProperties, LargePartResultsArePinned) {
    WarningCounter warnings;
    std::vector<VerticesPtr> corpus = {
        AlternatingStar(2000, 100.0f, 60.0f, 0.0, true),
        AlternatingStar(1500, 3.0f, 0.4f, 0.3, false),
        Spiral(600, 3.0, 0.2),
        Spiral(700, 1.5, 0.5),
        Comb(300, 0.5f, 0.25f, 2.0f, 0),
        Comb(200, 0.1f, 1.0f, 7.0f, 50),
        Staircase(100, 2),
        RegularPolygon(1000, 5.0f),
    };
    std::mt19937 rng(99173u);
    std::uniform_int_distribution<int> sizes(200, 1800);
    while (corpus.size() < 20) {
        const VerticesPtr polygon = RandomStar(rng, sizes(rng));
        if (IsSimple(*polygon)) {
            corpus.push_back(polygon);
        }
    }
    for (std::size_t k = 8; k < 14; ++k) {
        for (const float scale : {1e-3f, 1e5f}) {
            auto moved = std::make_shared<Vertices>();
            for (const Vector2& p : *corpus[k]) {
                moved->emplace_back(p.x * scale + 3.0f * scale, p.y * scale);
            }
            corpus.push_back(moved);
        }
    }
    // Every vertex of a star twice, and clouds that are not simple at all.
    const VerticesPtr star = AlternatingStar(600, 10.0f, 7.0f, 0.1, true);
    auto doubled = std::make_shared<Vertices>();
    for (const Vector2& p : *star) {
        doubled->push_back(p);
        doubled->push_back(p);
    }
    corpus.push_back(doubled);
    for (int k = 0; k < 6; ++k) {
        corpus.push_back(CoarseCloud(rng, 700));
    }

    const CorpusResult result = DecomposeAll(corpus);
    EXPECT_EQ(corpus.size(), 39u);
    EXPECT_EQ(result.pieces, 9297u);
    EXPECT_EQ(warnings.count, 13) << "the point clouds, the doubled star and some coarse copies stall";
    EXPECT_EQ(result.digest, 0x174f97095b9ee430ull) << std::hex << result.digest;
}

// The benchmark's four shapes at every size it times, each digested on its own, pinned from the
// decomposition whose searches bounded the rounding of their float tests by the part's largest
// coordinate: a search may skip more runs of edges, but only edges the float tests turn away, so
// no piece moves.
TEST(PolygonDecomposerProperties, BenchmarkShapesKeepTheirPieces) {
    struct Pinned {
        const char* shape;
        int n;
        std::uint64_t digest;
    };
    const Pinned pinned[] = {
        {"star", 16, 0x29065b1dbdc7fb18ull},      {"star", 32, 0x36fc7754024adefaull},
        {"star", 64, 0x5181527bd8203172ull},      {"star", 128, 0x167351a47f2f9a59ull},
        {"star", 256, 0x16f3851c4cc7c9f5ull},     {"star", 512, 0xdaa13e9cb48779a4ull},
        {"star", 1024, 0xd2c938bde3f51895ull},    {"star", 2048, 0x8789f08fcefab08aull},
        {"star", 4096, 0xad41452c831f3209ull},    {"star", 8192, 0xdb6f6d6afb78a09eull},
        {"star", 16384, 0x70c132e865ab90eaull},   {"random", 16, 0xd4b310c1b9002eb6ull},
        {"random", 32, 0xc59d6102d5b1b0f2ull},    {"random", 64, 0x6ce9af59775c078full},
        {"random", 128, 0xf8db8e8b6bd68610ull},   {"random", 256, 0x57a557535c6d82d1ull},
        {"random", 512, 0xebc996d8c176ff26ull},   {"random", 1024, 0xfe4bc80c29a75b24ull},
        {"random", 2048, 0x83a3aec538d8d2f7ull},  {"random", 4096, 0x6c612058fabcfad9ull},
        {"random", 8192, 0x3bdbb2e4fae9f962ull},  {"random", 16384, 0x7a316aad6c0e711cull},
        {"spiral", 16, 0x5ee043d52b07a71cull},    {"spiral", 32, 0x23f0119d81886fc4ull},
        {"spiral", 64, 0xb6ba9e455f7966d2ull},    {"spiral", 128, 0xb47f4de2a985f2baull},
        {"spiral", 256, 0x2f0720835e31e73eull},   {"spiral", 512, 0x74658526e864f7a0ull},
        {"spiral", 1024, 0xb3deb334c34b2dc8ull},  {"spiral", 2048, 0xfcc94fac773449aeull},
        {"spiral", 4096, 0x48cbaba58cf23f37ull},  {"spiral", 8192, 0xfe5e4c170c7d7dcaull},
        {"spiral", 16384, 0xda90dd186c92fb3full}, {"comb", 16, 0x17cf0ee77164d0e6ull},
        {"comb", 32, 0xf557a4d94c9f4feeull},      {"comb", 64, 0xea0eb770059ec3feull},
        {"comb", 128, 0x1b4c5e9f9cc54bdeull},     {"comb", 256, 0x577682302d00ec1eull},
        {"comb", 512, 0x503fb00b73eeac9eull},     {"comb", 1024, 0xbef11a16b36eb9eull},
        {"comb", 2048, 0xd7c47a7eb722699eull},    {"comb", 4096, 0xca6bdd0ebccacd9eull},
        {"comb", 8192, 0x48cc82630b1a259eull},    {"comb", 16384, 0x57639d8065ffdd9eull},
    };
    std::size_t checked = 0;
    for (const Orbina::Bench::DecompositionShape& shape : Orbina::Bench::kDecompositionShapes) {
        for (int n = 16; n <= 16384; n *= 2) {
            const auto expected = std::find_if(std::begin(pinned), std::end(pinned), [&](const Pinned& p) {
                return p.shape == std::string(shape.name) && p.n == n;
            });
            ASSERT_NE(expected, std::end(pinned)) << shape.name << " " << n;
            ResultDigest digest;
            digest.Add(API::DecomposePolygon(Orbina::Bench::ToVertices(shape.make(n))));
            EXPECT_EQ(digest.value, expected->digest)
                << shape.name << " " << n << ": 0x" << std::hex << digest.value;
            ++checked;
        }
    }
    EXPECT_EQ(checked, std::size(pinned));
}

// The nearest crossing of an edge at a reflex vertex, extended past it, with the boundary.
struct PlainHit {
    bool found = false;
    float dist = 0.0f;
    int index = 0;
    Vector2 point;
    // Nearest first; on a tie the lower index.
    void Offer(float d, int k, Vector2 p) {
        if (!found || d < dist || (d == dist && k < index)) {
            *this = {true, d, k, p};
        }
    }
};

// Both crossings from reflex vertex i, by a scan of every edge with the class's own predicates.
std::pair<PlainHit, PlainHit> PlainCrossings(const Vertices& v, int i) {
    const int n = static_cast<int>(v.size());
    const Vector2 vi = API::At(i, v);
    const Vector2 prev = API::At(i - 1, v);
    const Vector2 next = API::At(i + 1, v);
    PlainHit lowerHit, upperHit;
    for (int k = 0; k < n; ++k) {
        const Vector2 a = API::At(k, v);
        const Vector2 b = API::At(k + 1, v);
        if (API::Left(prev, vi, b) && API::RightOn(prev, vi, a)) {
            const Vector2 p = API::LineIntersect(prev, vi, b, a);
            if (API::Right(next, vi, p)) {
                lowerHit.Offer(API::SquareDist(vi, p), (k + 1) % n, p);
            }
        }
        if (API::Left(next, vi, b) && API::RightOn(next, vi, a)) {
            const Vector2 p = API::LineIntersect(next, vi, a, b);
            if (API::Left(prev, vi, p)) {
                upperHit.Offer(API::SquareDist(vi, p), k, p);
            }
        }
    }
    return {lowerHit, upperHit};
}

// The decomposition as the plain scans make it, with the class's own predicates: every part a new
// list, every crossing search over every edge, every candidate scored. Stands for the real one only
// where its guard never steps in (no warning logged).
void PlainDecompose(const VerticesPtr& part, std::vector<VerticesPtr>& out) {
    const Vertices& v = *part;
    const int n = static_cast<int>(v.size());
    int i = 0;
    while (i < n && !API::Reflex(i, v)) {
        ++i;
    }
    if (i == n) {
        if (n <= API::MaxPolygonVertices) {
            out.push_back(part);
        } else {
            PlainDecompose(API::Copy(0, n / 2, v), out);
            PlainDecompose(API::Copy(n / 2, 0, v), out);
        }
        return;
    }
    const Vector2 vi = API::At(i, v);
    const auto [lowerHit, upperHit] = PlainCrossings(v, i);
    int lowerIndex = lowerHit.index;
    int upperIndex = upperHit.index;
    if (!lowerHit.found || !upperHit.found) {
        lowerIndex = i + 1;
        upperIndex = i + n - 1;
    } else if (lowerIndex == (upperIndex + 1) % n) {
        const Vector2 p((lowerHit.point.x + upperHit.point.x) * 0.5f,
                        (lowerHit.point.y + upperHit.point.y) * 0.5f);
        const VerticesPtr lower = API::Copy(i, upperIndex, v);
        const VerticesPtr upper = API::Copy(lowerIndex, i, v);
        lower->push_back(p);
        upper->push_back(p);
        PlainDecompose(lower, out);
        PlainDecompose(upper, out);
        return;
    }
    while (upperIndex < lowerIndex) {
        upperIndex += n;
    }
    double highest = 0.0;
    int best = lowerIndex;
    for (int j = lowerIndex; j <= upperIndex; ++j) {
        if (!API::CanSee(i, j, v)) {
            continue;
        }
        const Vector2 vj = API::At(j, v);
        double score = 1.0f / (API::SquareDist(vi, vj) + 1.0f);
        if (!API::Reflex(j, v)) {
            score += 1.0;
        } else if (API::RightOn(API::At(j - 1, v), vj, vi) && API::LeftOn(API::At(j + 1, v), vj, vi)) {
            score += 3.0;
        } else {
            score += 2.0;
        }
        if (score > highest) {
            best = j;
            highest = score;
        }
    }
    PlainDecompose(API::Copy(i, best % n, v), out);
    PlainDecompose(API::Copy(best % n, i, v), out);
}

// Large polygons of every kind: stars, combs, spirals, a convex polygon, a staircase, random
// outlines, some of them scaled far down and up.
std::vector<VerticesPtr> LargeInputs() {
    std::vector<VerticesPtr> inputs;
    for (int n : {64, 66, 100, 256, 500}) {
        inputs.push_back(AlternatingStar(n, 100.0f, 60.0f, 0.0, true));
        inputs.push_back(AlternatingStar(n, 2.0f, 1.5f, 0.7, false));
    }
    for (int teeth : {16, 40, 120}) {
        inputs.push_back(Comb(teeth, 0.5f, 0.25f, 2.0f, 0));
        inputs.push_back(Comb(teeth, 0.3f, 0.6f, 4.0f, teeth / 2));
    }
    for (int perSide : {32, 90, 250}) {
        inputs.push_back(Spiral(perSide, 3.0, 0.2));
    }
    inputs.push_back(RegularPolygon(300, 4.0f));
    inputs.push_back(Staircase(30, 2));
    std::mt19937 rng(31337u);
    std::uniform_int_distribution<int> sizes(64, 400);
    while (inputs.size() < 120) {
        const VerticesPtr polygon = RandomStar(rng, sizes(rng));
        if (IsSimple(*polygon)) {
            inputs.push_back(polygon);
        }
    }
    // Scaled far down and up: there the float line crossing falls back to (0, 0) for most pairs of
    // lines, wherever the edges lie, and products leave the normal range.
    for (std::size_t k = 30; k < 50; ++k) {
        const float scale = k % 4 == 0 ? 1e-20f : k % 4 == 1 ? 1e-30f : k % 4 == 2 ? 1e30f : 1e36f;
        auto scaled = std::make_shared<Vertices>();
        for (const Vector2& p : *inputs[k]) {
            scaled->emplace_back(p.x * scale, p.y * scale);
        }
        inputs.push_back(scaled);
    }
    // Random radii around the origin at 1e-20, where the crossings at (0, 0) are the nearest.
    std::uniform_real_distribution<double> radius(0.2, 1.0);
    for (int n : {300, 700, 300, 700}) {
        auto tiny = std::make_shared<Vertices>();
        for (int k = 0; k < n; ++k) {
            const double a = 2.0 * M_PI * k / n;
            const double r = radius(rng) * 1e-20;
            tiny->emplace_back(static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)));
        }
        inputs.push_back(tiny);
    }
    return inputs;
}

// Large polygons of every kind split exactly as the plain scans split them: the same pieces, in the
// same order, to the bit.
TEST(PolygonDecomposerProperties, LargePolygonsSplitAsThePlainScansSplitThem) {
    WarningCounter warnings;
    const std::vector<VerticesPtr> inputs = LargeInputs();
    int compared = 0;
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        const int before = warnings.count;
        const auto pieces = API::DecomposePolygon(inputs[k]);
        if (warnings.count != before) {
            continue;
        }
        ++compared;
        std::vector<VerticesPtr> plain;
        PlainDecompose(inputs[k], plain);
        ASSERT_EQ(pieces.size(), plain.size()) << "input " << k;
        for (std::size_t p = 0; p < pieces.size(); ++p) {
            ASSERT_EQ(Points(*pieces[p]), Points(*plain[p])) << "input " << k << " piece " << p;
        }
    }
    EXPECT_GE(compared, 130);
}

// An edge other than those at vertices i and k meets the diagonal between them.
bool PlainBlocked(const Vertices& v, int i, int k) {
    const int n = static_cast<int>(v.size());
    for (int e = 0; e < n; ++e) {
        const int e1 = (e + 1) % n;
        Vector2 crossing;
        if (e != i && e1 != i && e != k && e1 != k &&
            API::LineIntersect(API::At(i, v), API::At(k, v), API::At(e, v), API::At(e1, v), crossing)) {
            return true;
        }
    }
    return false;
}

// The searches the decomposition makes from a reflex vertex, run over a tree of the whole polygon
// without splitting, find what scans of every edge find: the same crossings, named by the same
// vertices, at the same points to the bit, and the same blocked diagonals. Also on the benchmark's
// shapes, whose spikes lie within a few degrees of the searched lines.
TEST(PolygonDecomposerProperties, LineSearchesFindWhatScansOfEveryEdgeFind) {
    std::vector<VerticesPtr> inputs = LargeInputs();
    for (const Orbina::Bench::DecompositionShape& shape : Orbina::Bench::kDecompositionShapes) {
        inputs.push_back(Orbina::Bench::ToVertices(shape.make(1024)));
    }
    std::size_t searches = 0;
    std::size_t blocked = 0;
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        const Vertices& v = *inputs[k];
        const auto found = Orbina::Geometry::SearchFromReflexVertices(v);
        std::vector<int> reflex;
        for (int i = 0; i < static_cast<int>(v.size()); ++i) {
            if (API::Reflex(i, v)) {
                reflex.push_back(i);
            }
        }
        ASSERT_EQ(found.size(), reflex.size()) << "input " << k;
        for (std::size_t r = 0; r < found.size(); ++r) {
            const int i = reflex[r];
            const auto [lower, upper] = PlainCrossings(v, i);
            const int n = static_cast<int>(v.size());
            auto diagonalBlocked = [&](const PlainHit& hit) {
                const bool diagonal =
                    hit.found && hit.index != i && hit.index != (i + 1) % n && hit.index != (i + n - 1) % n;
                return diagonal && PlainBlocked(v, i, hit.index);
            };
            const auto& f = found[r];
            ASSERT_EQ(f.vertex, i) << "input " << k;
            ASSERT_EQ(f.lowerFound, lower.found) << "input " << k << " vertex " << i;
            ASSERT_EQ(f.upperFound, upper.found) << "input " << k << " vertex " << i;
            if (lower.found) {
                ASSERT_EQ(f.lowerIndex, lower.index) << "input " << k << " vertex " << i;
                ASSERT_EQ(Points(Vertices{f.lowerPoint}), Points(Vertices{lower.point})) << "input " << k;
            }
            if (upper.found) {
                ASSERT_EQ(f.upperIndex, upper.index) << "input " << k << " vertex " << i;
                ASSERT_EQ(Points(Vertices{f.upperPoint}), Points(Vertices{upper.point})) << "input " << k;
            }
            ASSERT_EQ(f.lowerBlocked, diagonalBlocked(lower)) << "input " << k << " vertex " << i;
            ASSERT_EQ(f.upperBlocked, diagonalBlocked(upper)) << "input " << k << " vertex " << i;
            searches += 2;
            blocked += (f.lowerBlocked ? 1 : 0) + (f.upperBlocked ? 1 : 0);
        }
    }
    EXPECT_GT(searches, 20000u) << searches;
    EXPECT_GT(blocked, 500u) << "the diagonals tested must include blocked ones";
    EXPECT_LT(blocked, searches / 2) << "and open ones: " << blocked << " of " << searches;
}

TEST(PolygonDecomposerProperties, DegenerateInputEndsInPiecesThePhysicsLibraryAccepts) {
    WarningCounter warnings;
    std::vector<VerticesPtr> inputs = {
        // Collinear points only, more than the vertex limit.
        Verts({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}}),
        // A zero-width spike into the square.
        Verts({{0, 0}, {4, 0}, {4, 4}, {2, 4}, {2, 1}, {2, 4}, {0, 4}}),
        // Repeated points at a reflex vertex.
        Verts({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 2}, {0, 2}}),
        // Self-intersecting bow tie with extra points.
        Verts({{0, 0}, {1, 0.5f}, {2, 1}, {3, 1.5f}, {4, 2}, {4, 0}, {3, 0.5f}, {2, 1}, {1, 1.5f}, {0, 2}}),
        // Clockwise (against the caller's promise).
        Verts({{0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}, {0, 0}}),
        // Everything at one point.
        Verts({{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}),
        // Non-finite coordinates.
        Verts({{0, 0}, {2, 0}, {2, 1}, {std::nanf(""), 1}, {1, 2}, {0, 2}}),
        Verts({{0, 0}, {INFINITY, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}),
    };
    // Random point clouds taken in random order: not simple at all.
    std::mt19937 rng(7u);
    for (int k = 0; k < 400; ++k) {
        inputs.push_back(CoarseCloud(rng, 40));
    }
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        const auto pieces = API::DecomposePolygon(inputs[k]);
        for (const auto& piece : pieces) {
            EXPECT_LE(piece->size(), 8u) << "input " << k;
            // Every piece is convex by the splitter's own test: no vertex turns right.
            for (int i = 0; i < static_cast<int>(piece->size()); ++i) {
                EXPECT_FALSE(API::Reflex(i, *piece)) << "input " << k << " vertex " << i;
            }
        }
    }
    EXPECT_GT(warnings.count, 0) << "some of these inputs must have tripped the guard";
}

TEST(PolygonDecomposerDecompose, ReflexVertexCollinearWithItsNeighbourUpToRounding) {
    // At (0.328, -1.333) the extended edge from (0.036, -0.191) runs past (0.474, -1.904) and finds no
    // crossing with the boundary: the split must still give pieces that tile the polygon.
    WarningCounter warnings;
    const VerticesPtr polygon = Verts({{0.036f, -0.191f},
                                       {0.328f, -1.333f},
                                       {0.474f, -1.904f},
                                       {0.442f, -0.837f},
                                       {0.923f, -1.471f},
                                       {1.239f, -0.901f},
                                       {1.218f, -0.802f},
                                       {1.477f, -0.695f},
                                       {1.281f, -0.265f}});
    ASSERT_TRUE(API::Reflex(1, *polygon));
    const auto pieces = API::DecomposePolygon(polygon);
    double sum = 0.0;
    for (const auto& piece : pieces) {
        ExpectConvexPiece(*piece, 1e-6, "piece");
        sum += SignedArea(*piece);
    }
    EXPECT_NEAR(sum, SignedArea(*polygon), 1e-6);
    EXPECT_EQ(warnings.count, 0) << warnings.last;
}

TEST(PolygonDecomposerProperties, StuckSplitFallsBackToHullFansWithOneLogLine) {
    WarningCounter warnings;
    // A self-intersecting pentagon whose splits stop shrinking.
    const VerticesPtr crossed = Verts({{-3, 0}, {3, -2}, {0, 1}, {0, -1}, {-2, 1}});
    const auto pieces = API::DecomposePolygon(crossed);
    EXPECT_EQ(warnings.count, 1);
    EXPECT_NE(warnings.last.find("could not be split cleanly"), std::string::npos) << warnings.last;
    ASSERT_FALSE(pieces.empty());
    for (const auto& piece : pieces) {
        ExpectConvexPiece(*piece, 0.0, "crossed pentagon");
    }
}

} // namespace
