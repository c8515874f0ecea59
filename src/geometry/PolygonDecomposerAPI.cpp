#include "geometry/PolygonDecomposerAPI.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "geometry/DecomposerLineSearches.h"
#include "platform/engine/Debug.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Geometry {

using Engine::Vector2;

namespace {

// A split that leaves a part with neither fewer reflex vertices nor fewer vertices than its parent
// made no progress. A few such steps can come from rounding near collinear points; more than this
// many along one path means the input is degenerate and the part would be split forever.
constexpr int kMaxStalls = 3;

struct Guard {
    int parentReflex = -1; // -1: the caller's polygon, no parent to compare with
    std::size_t parentSize = 0;
    int stalls = 0;
    int depth = 0;
};

// What one decomposition had to give up on, reported in a single log line.
struct Trouble {
    int maxDepth = 0;
    int stuckParts = 0;
    std::size_t hullPieces = 0;
    int droppedParts = 0;
};

// Convex hull (counter-clockwise, without collinear points) of the part, cut into fans of at most
// MaxPolygonVertices vertices around its first hull vertex. A hull of fewer than three points gives
// no piece.
std::size_t AppendHullFans(const Vertices& part, std::vector<VerticesPtr>& out) {
    std::vector<Vector2> pts(part.begin(), part.end());
    std::sort(pts.begin(), pts.end(),
              [](const Vector2& a, const Vector2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    pts.erase(std::unique(pts.begin(), pts.end(),
                          [](const Vector2& a, const Vector2& b) { return a.x == b.x && a.y == b.y; }),
              pts.end());
    // Non-finite points have no place in a hull.
    pts.erase(std::remove_if(pts.begin(), pts.end(),
                             [](const Vector2& p) {
                                 return !(std::abs(p.x) <= std::numeric_limits<float>::max() &&
                                          std::abs(p.y) <= std::numeric_limits<float>::max());
                             }),
              pts.end());
    if (pts.size() < 3) {
        return 0;
    }
    auto turn = [](const Vector2& o, const Vector2& a, const Vector2& b) {
        return (static_cast<double>(a.x) - o.x) * (static_cast<double>(b.y) - o.y) -
               (static_cast<double>(a.y) - o.y) * (static_cast<double>(b.x) - o.x);
    };
    std::vector<Vector2> hull(2 * pts.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], pts[i]) <= 0.0) {
            --k;
        }
        hull[k++] = pts[i];
    }
    for (std::size_t i = pts.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && turn(hull[k - 2], hull[k - 1], pts[i]) <= 0.0) {
            --k;
        }
        hull[k++] = pts[i];
    }
    hull.resize(k - 1); // the last point repeats the first
    if (hull.size() < 3) {
        return 0;
    }
    const std::size_t m = hull.size();
    std::size_t pieces = 0;
    for (std::size_t start = 1; start + 1 < m;) {
        const std::size_t end = std::min(start + PolygonDecomposerAPI::MaxPolygonVertices - 2, m - 1);
        auto piece = std::make_shared<Vertices>();
        piece->push_back(hull[0]);
        for (std::size_t i = start; i <= end; ++i) {
            piece->push_back(hull[i]);
        }
        out.push_back(std::move(piece));
        ++pieces;
        start = end;
    }
    return pieces;
}

// Below this many vertices a part's searches test every edge: building the tree would cost more
// than it saves.
constexpr int kTreeVertices = 24;

// Bounding boxes of runs of consecutive edges of a part (edge k runs from vertex k to the next), as
// a binary tree over the edge order. Consecutive edges are neighbours in the plane, so a search
// about one line or segment opens the runs near it and skips the rest: a query costs about
// O(log n) plus the edges it has to test, instead of a test of every edge.
//
// A side test skips a run only where no edge in it can pass the splitter's own float tests: every
// corner lies beyond the largest rounding error of the float test, bounded from the magnitudes of
// the line and the part (see AreaSlack and SegmentSlack). Distance
// and overlap tests keep a margin far above the rounding of a crossing point; the one kind of
// "crossing" they can leave out is a point the float tests place well off both segments, which
// only near-parallel lines give, and which is rounding noise rather than a meeting of the edges.
// The edges a search does test go through the same float tests as a scan of every edge, and a tie
// goes to the lowest index, as in a scan in vertex order: both give the same split.
class EdgeTree {
public:
    struct Box {
        double minX, minY, maxX, maxY;
    };

    // False when a coordinate is not finite: the caller then scans every edge.
    bool Build(const Vertices& v) {
        n_ = static_cast<int>(v.size());
        nodes_.clear();
        scale_ = 0.0;
        for (const Vector2& p : v) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
                return false;
            }
            scale_ =
                std::max({scale_, std::fabs(static_cast<double>(p.x)), std::fabs(static_cast<double>(p.y))});
        }
        nodes_.reserve(static_cast<std::size_t>(2 * (n_ / kLeafEdges) + 2));
        BuildRange(v, 0, n_);
        return true;
    }

    // Largest |coordinate| of the part.
    double Scale() const { return scale_; }

    // Bounding box of the part.
    const Box& Bounds() const { return nodes_.front().box; }

    // Depth first through the runs `keep` accepts (asked again when a run is taken up, so it may
    // tighten as the search goes), the run with the lower `rank` first; `visit(k)` for each edge
    // of an accepted leaf, in edge order. Stops when `visit` returns true.
    template <typename Keep, typename Rank, typename Visit>
    void Search(const Keep& keep, const Rank& rank, const Visit& visit) const {
        if (nodes_.empty()) {
            return;
        }
        int stack[64];
        int top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Node& node = nodes_[static_cast<std::size_t>(stack[--top])];
            if (!keep(node.box)) {
                continue;
            }
            if (node.left < 0) {
                for (int k = node.lo; k < node.hi; ++k) {
                    if (visit(k)) {
                        return;
                    }
                }
                continue;
            }
            const Node& l = nodes_[static_cast<std::size_t>(node.left)];
            const Node& r = nodes_[static_cast<std::size_t>(node.right)];
            // Pushed last, taken first.
            if (rank(l.box) <= rank(r.box)) {
                stack[top++] = node.right;
                stack[top++] = node.left;
            } else {
                stack[top++] = node.left;
                stack[top++] = node.right;
            }
        }
    }

private:
    static constexpr int kLeafEdges = 4;

    struct Node {
        Box box;
        int lo, hi;      // edges lo .. hi - 1
        int left, right; // children, -1 for a leaf
    };

    int BuildRange(const Vertices& v, int lo, int hi) {
        const int index = static_cast<int>(nodes_.size());
        nodes_.push_back({{}, lo, hi, -1, -1});
        Box box;
        if (hi - lo <= kLeafEdges) {
            box = {v[static_cast<std::size_t>(lo)].x, v[static_cast<std::size_t>(lo)].y,
                   v[static_cast<std::size_t>(lo)].x, v[static_cast<std::size_t>(lo)].y};
            for (int k = lo; k <= hi; ++k) {
                const Vector2& p = v[static_cast<std::size_t>(k == n_ ? 0 : k)];
                box.minX = std::min(box.minX, static_cast<double>(p.x));
                box.minY = std::min(box.minY, static_cast<double>(p.y));
                box.maxX = std::max(box.maxX, static_cast<double>(p.x));
                box.maxY = std::max(box.maxY, static_cast<double>(p.y));
            }
        } else {
            const int mid = lo + (hi - lo) / 2;
            const int left = BuildRange(v, lo, mid);
            const int right = BuildRange(v, mid, hi);
            const Box& a = nodes_[static_cast<std::size_t>(left)].box;
            const Box& b = nodes_[static_cast<std::size_t>(right)].box;
            box = {std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX),
                   std::max(a.maxY, b.maxY)};
            nodes_[static_cast<std::size_t>(index)].left = left;
            nodes_[static_cast<std::size_t>(index)].right = right;
        }
        nodes_[static_cast<std::size_t>(index)].box = box;
        return index;
    }

    int n_ = 0;
    double scale_ = 0.0;
    std::vector<Node> nodes_;
};

// A part's edge tree, built only once the part's searches have tested more edges than building it
// costs: a part that needs few searches keeps the plain scans.
class LazyEdgeTree {
public:
    explicit LazyEdgeTree(const Vertices& v)
        : v_(v), n_(static_cast<long long>(v.size())), budget_(v.size() >= kTreeVertices ? 3 * n_ : -1) {}

    // The tree for the next search, or null when the search is to test every edge.
    const EdgeTree* Get() {
        if (built_) {
            return &tree_;
        }
        if (budget_ < 0) {
            return nullptr;
        }
        spent_ += n_;
        if (spent_ > budget_) {
            built_ = tree_.Build(v_);
            budget_ = -1; // no second attempt when the coordinates would not do
        }
        return built_ ? &tree_ : nullptr;
    }

private:
    const Vertices& v_;
    long long n_;
    long long budget_;
    long long spent_ = 0;
    bool built_ = false;
    EdgeTree tree_;
};

// Above the rounding error of PolygonDecomposerAPI::Area on points of |coordinate| <= scale (about
// 22 units of float rounding times scale^2; this is over seven times that). A box whose corners
// all have an exact area beyond it, on one side, holds no point the float test puts on the line
// or on the other side.
double AreaSlack(double scale) {
    return 1e-5 * scale * scale + 1e-35;
}

// Above the rounding error of PolygonDecomposerAPI::Area(a, b, c) for every point c of the box (a
// part's bounding box, for one search about the line a-b), and at most AreaSlack(scale). The float
// area is a sum of three products, a coordinate times a difference of coordinates; each term
// carries at most four roundings, so the error is below 4 u (u = 2^-24) times the sum of the
// terms' magnitudes, and this is over four times that. It follows the line's coordinates and the
// part's extent across the line rather than the part's largest coordinate squared: along a long
// flat part, a short edge's line tested with that would keep every run within hundreds of units of
// it. Beyond 1e18 the products could overflow, and the scale's slack is kept.
double AreaSlack(const EdgeTree::Box& box, const Vector2& a, const Vector2& b, double scale) {
    if (!(scale < 1e18)) {
        return AreaSlack(scale);
    }
    const double ax = a.x, ay = a.y, bx = b.x, by = b.y;
    const double t1 = std::fabs(ax) * std::max(std::fabs(by - box.minY), std::fabs(by - box.maxY));
    const double t2 = std::fabs(bx) * std::max(std::fabs(box.minY - ay), std::fabs(box.maxY - ay));
    const double t3 = std::max(std::fabs(box.minX), std::fabs(box.maxX)) * std::fabs(ay - by);
    return 1e-6 * (t1 + t2 + t3) + 1e-35;
}

// Above what the float segment test PolygonDecomposerAPI::LineIntersect(a, b, p, q) can get wrong
// for an edge p-q inside the box (a part's bounding box, for one search about the segment a-b), and
// at most AreaSlack(scale): when both ends of the edge have exact
// areas against the line a-b beyond it on one side, the test finds no crossing. The parameter along
// the edge is A(p) / (A(p) - A(q)) with A the exact area against a-b; the test's numerator and
// denominator are products of differences of coordinates, each off by at most three roundings of
// the magnitudes they sum (u = 2^-24), so with both areas beyond this bound the parameter comes out
// below 0 or above 1 whatever the rounding: either the denominator keeps its sign, or it is too small
// to bring the quotient below 1. Off for tiny or huge coordinates (underflow, overflow), where the
// scale's slack is kept.
double SegmentSlack(const EdgeTree::Box& box, const Vector2& a, const Vector2& b, double scale) {
    if (!(scale < 1e18 && scale > 1e-15)) {
        return AreaSlack(scale);
    }
    const double dx = std::fabs(static_cast<double>(b.x) - a.x);
    const double dy = std::fabs(static_cast<double>(b.y) - a.y);
    const double reachX = std::max(std::fabs(a.x - box.minX), std::fabs(a.x - box.maxX));
    const double reachY = std::max(std::fabs(a.y - box.minY), std::fabs(a.y - box.maxY));
    const double slack =
        1e-6 * (dx * (reachY + 2.0 * (box.maxY - box.minY)) + dy * (reachX + 2.0 * (box.maxX - box.minX))) +
        1e-35;
    return std::min(slack, AreaSlack(scale));
}

// Twice the signed area of (a, b, c) in double precision.
double AreaD(const Vector2& a, const Vector2& b, double cx, double cy) {
    const double ax = a.x, ay = a.y, bx = b.x, by = b.y;
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// The box holds no point whose float area against the line a-b can be zero or of the other side:
// all four corners lie beyond the slack on the same side.
bool BoxOffLine(const EdgeTree::Box& box, const Vector2& a, const Vector2& b, double slack) {
    const double c1 = AreaD(a, b, box.minX, box.minY);
    const double c2 = AreaD(a, b, box.maxX, box.minY);
    const double c3 = AreaD(a, b, box.minX, box.maxY);
    const double c4 = AreaD(a, b, box.maxX, box.maxY);
    return (c1 > slack && c2 > slack && c3 > slack && c4 > slack) ||
           (c1 < -slack && c2 < -slack && c3 < -slack && c4 < -slack);
}

// Squared distance from p to the box (0 inside).
double BoxDistanceSquared(const EdgeTree::Box& box, const Vector2& p) {
    const double dx = std::max({box.minX - p.x, 0.0, p.x - box.maxX});
    const double dy = std::max({box.minY - p.y, 0.0, p.y - box.maxY});
    return dx * dx + dy * dy;
}

// The order a search for the nearest crossing from p takes up two runs in: the nearer box first,
// and of two boxes that both hold p the smaller. Along a comb the line through the tooth bases
// crosses every tooth, and the run that holds the long base edge holds p as well: taken up first,
// it would give far crossings one by one before the near ones, while each bounds the distance
// only to itself.
double NearFirst(const EdgeTree::Box& box, const Vector2& p) {
    const double d = BoxDistanceSquared(box, p);
    return d > 0.0 ? d : -1.0 / (1.0 + (box.maxX - box.minX) + (box.maxY - box.minY));
}

struct Crossing {
    float dist = std::numeric_limits<float>::max();
    Vector2 point;
    int index = 0;
    bool found = false;
};

// Edge k, from a to b (vertex k1), against the extended edge at vi; see NearestCrossing.
void TestCrossing(const Vector2& a, const Vector2& b, int k, int k1, bool lower, const Vector2& from,
                  const Vector2& vi, const Vector2& other, Crossing& best) {
    using API = PolygonDecomposerAPI;
    if (!API::Left(from, vi, b) || !API::RightOn(from, vi, a)) {
        return;
    }
    const Vector2 p = lower ? API::LineIntersect(from, vi, b, a) : API::LineIntersect(from, vi, a, b);
    if (lower ? !API::Right(other, vi, p) : !API::Left(other, vi, p)) {
        return;
    }
    const float d = API::SquareDist(vi, p);
    const int index = lower ? k1 : k;
    if (d < best.dist || (best.found && d == best.dist && index < best.index)) {
        best.dist = d;
        best.point = p;
        best.index = index;
        best.found = true;
    }
}

void TestCrossing(const Vertices& v, int k, bool lower, const Vector2& from, const Vector2& vi,
                  const Vector2& other, Crossing& best) {
    const int n = static_cast<int>(v.size());
    const int k1 = k + 1 == n ? 0 : k + 1;
    TestCrossing(v[static_cast<std::size_t>(k)], v[static_cast<std::size_t>(k1)], k, k1, lower, from, vi,
                 other, best);
}

// A box of edges may hold an edge that TestCrossing takes, nearer than `best` (kept with a margin).
// `originDist`: the float distance from vi to (0, 0), where LineIntersect puts the crossing of lines
// it takes for parallel, wherever the edge lies; while that is not farther than the best, distance
// cannot rule a box out.
bool MayHoldCrossing(const EdgeTree::Box& box, const Vector2& from, const Vector2& vi, double slack,
                     double margin, float originDist, const Crossing& best) {
    if (BoxOffLine(box, from, vi, slack)) {
        return false;
    }
    // On a horizontal line the float area has the exact sign of the height above the line times the
    // direction (the two terms that carry it round alike, the third is zero), so an edge must reach
    // strictly to the left side to end there. This skips the runs that only touch the line, as the
    // collinear bottoms of a comb's gaps do.
    if (from.y == vi.y) {
        if (vi.x > from.x && !(box.maxY > vi.y)) {
            return false;
        }
        if (vi.x < from.x && !(box.minY < vi.y)) {
            return false;
        }
    }
    if (!best.found || originDist <= best.dist) {
        return true;
    }
    const double reach = std::sqrt(static_cast<double>(best.dist)) + margin;
    return BoxDistanceSquared(box, vi) <= reach * reach;
}

// The nearest crossing, seen from the reflex vertex vi, of one of its edges extended past vi with
// the boundary: the edges that cross the line from `from` through vi from its right to its left,
// at a point on the far side of vi's other edge (towards `other`). `lower`: the edge arriving at
// vi is extended (from = the previous vertex) and the crossing is named by the edge's end vertex;
// otherwise the leaving edge is (from = the next vertex) and the crossing is named by the edge's
// start vertex.
Crossing NearestCrossing(const Vertices& v, LazyEdgeTree& index, bool lower, const Vector2& from,
                         const Vector2& vi, const Vector2& other) {
    Crossing best;
    const EdgeTree* tree = index.Get();
    const int n = static_cast<int>(v.size());
    if (!tree) {
        for (int k = 0; k < n; ++k) {
            TestCrossing(v, k, lower, from, vi, other, best);
        }
        return best;
    }
    const double slack = AreaSlack(tree->Bounds(), from, vi, tree->Scale());
    const double margin = 1e-3 * tree->Scale();
    const float originDist = PolygonDecomposerAPI::SquareDist(vi, Vector2(0.0f, 0.0f));
    tree->Search(
        [&](const EdgeTree::Box& box) {
            return MayHoldCrossing(box, from, vi, slack, margin, originDist, best);
        },
        [&](const EdgeTree::Box& box) { return NearFirst(box, vi); },
        [&](int k) {
            TestCrossing(v, k, lower, from, vi, other, best);
            return false;
        });
    return best;
}

// The cone test at vertex vi (between prev and next) of the diagonal towards p, as
// PolygonDecomposerAPI::CanSee makes it.
bool InsideCone(const Vector2& prev, const Vector2& vi, const Vector2& next, const Vector2& p) {
    using API = PolygonDecomposerAPI;
    if (API::Right(prev, vi, next)) {
        return !(API::LeftOn(vi, prev, p) && API::RightOn(vi, next, p));
    }
    return !(API::RightOn(vi, next, p) || API::LeftOn(vi, prev, p));
}

bool InsideCone(int i, Vector2 p, const Vertices& vertices) {
    using API = PolygonDecomposerAPI;
    return InsideCone(API::At(i - 1, vertices), API::At(i, vertices), API::At(i + 1, vertices), p);
}

// The end-cone tests of the diagonal i-j, as PolygonDecomposerAPI::CanSee makes them.
bool InsideBothCones(int i, int j, const Vertices& vertices) {
    using API = PolygonDecomposerAPI;
    return InsideCone(i, API::At(j, vertices), vertices) && InsideCone(j, API::At(i, vertices), vertices);
}

// Edge k meets the diagonal from vertex im to vertex jm (indices in range); the edges at either
// end of the diagonal do not count.
bool EdgeBlocks(const Vertices& vertices, int k, int im, int jm) {
    const int n = static_cast<int>(vertices.size());
    const int k1 = k + 1 == n ? 0 : k + 1;
    if (k == im || k1 == im || k == jm || k1 == jm) {
        return false;
    }
    Vector2 crossing;
    return PolygonDecomposerAPI::LineIntersect(
        vertices[static_cast<std::size_t>(im)], vertices[static_cast<std::size_t>(jm)],
        vertices[static_cast<std::size_t>(k)], vertices[static_cast<std::size_t>(k1)], crossing);
}

// `index` may be null: every edge is tested.
bool CanSeeWith(int i, int j, const Vertices& vertices, LazyEdgeTree* index) {
    if (!InsideBothCones(i, j, vertices)) {
        return false;
    }
    const EdgeTree* tree = index ? index->Get() : nullptr;
    const int n = static_cast<int>(vertices.size());
    const int im = static_cast<int>(((static_cast<long long>(i) % n) + n) % n);
    const int jm = static_cast<int>(((static_cast<long long>(j) % n) + n) % n);
    if (!tree) {
        for (int k = 0; k < n; ++k) {
            if (EdgeBlocks(vertices, k, im, jm)) {
                return false;
            }
        }
        return true;
    }
    const Vector2& a = vertices[static_cast<std::size_t>(im)];
    const Vector2& b = vertices[static_cast<std::size_t>(jm)];
    const double margin = 1e-4 * tree->Scale() + 1e-30;
    const double slack = SegmentSlack(tree->Bounds(), a, b, tree->Scale());
    const EdgeTree::Box reach{std::min<double>(a.x, b.x) - margin, std::min<double>(a.y, b.y) - margin,
                              std::max<double>(a.x, b.x) + margin, std::max<double>(a.y, b.y) + margin};
    bool blocked = false;
    tree->Search(
        [&](const EdgeTree::Box& box) {
            return box.minX <= reach.maxX && reach.minX <= box.maxX && box.minY <= reach.maxY &&
                   reach.minY <= box.maxY && !BoxOffLine(box, a, b, slack);
        },
        [](const EdgeTree::Box&) { return 0.0; },
        [&](int k) {
            blocked = EdgeBlocks(vertices, k, im, jm);
            return blocked;
        });
    return !blocked;
}

// How good a diagonal from vi to the visible vertex vj (between jPrev and jNext) is: a reflex vj
// first, above all one the diagonal resolves as well, then the nearer. Between 1 and 4.
double Score(const Vector2& vi, const Vector2& jPrev, const Vector2& vj, const Vector2& jNext) {
    using API = PolygonDecomposerAPI;
    double score = 1.0f / (API::SquareDist(vi, vj) + 1.0f);
    if (API::Right(jPrev, vj, jNext)) {
        if (API::RightOn(jPrev, vj, vi) && API::LeftOn(jNext, vj, vi)) {
            score += 3.0; // the diagonal resolves vj as well
        } else {
            score += 2.0;
        }
    } else {
        score += 1.0;
    }
    return score;
}

void Decompose(const VerticesPtr& part, Guard guard, Trouble& trouble, std::vector<VerticesPtr>& out) {
    const Vertices& v = *part;
    const int n = static_cast<int>(v.size());

    int reflexCount = 0;
    int i = -1;
    for (int k = 0; k < n; ++k) {
        const Vector2& prev = v[static_cast<std::size_t>(k == 0 ? n - 1 : k - 1)];
        const Vector2& next = v[static_cast<std::size_t>(k + 1 == n ? 0 : k + 1)];
        if (PolygonDecomposerAPI::Right(prev, v[static_cast<std::size_t>(k)], next)) {
            if (i < 0) {
                i = k;
            }
            ++reflexCount;
        }
    }

    if (guard.parentReflex >= 0) {
        const bool progress = reflexCount < guard.parentReflex ||
                              (reflexCount == guard.parentReflex && v.size() < guard.parentSize);
        if (!progress) {
            ++guard.stalls;
        }
    }
    // A part of fewer than three vertices split off from the caller's polygon has no area and can
    // only come from degenerate input; it is not handed on.
    if (guard.parentReflex >= 0 && n < 3) {
        ++trouble.droppedParts;
        return;
    }
    if (guard.stalls > kMaxStalls || guard.depth > trouble.maxDepth) {
        ++trouble.stuckParts;
        trouble.hullPieces += AppendHullFans(v, out);
        return;
    }
    Guard childGuard = guard;
    childGuard.parentReflex = reflexCount;
    childGuard.parentSize = v.size();
    childGuard.depth = guard.depth + 1;

    if (i < 0) {
        if (n <= PolygonDecomposerAPI::MaxPolygonVertices) {
            out.push_back(part);
            return;
        }
        Decompose(PolygonDecomposerAPI::Copy(0, n / 2, v), childGuard, trouble, out);
        Decompose(PolygonDecomposerAPI::Copy(n / 2, 0, v), childGuard, trouble, out);
        return;
    }

    using API = PolygonDecomposerAPI;
    const Vector2 vi = API::At(i, v);
    const Vector2 vPrev = API::At(i - 1, v);
    const Vector2 vNext = API::At(i + 1, v);

    LazyEdgeTree index(v);

    // Nearest crossings of the two edges at vi, extended past vi, with the boundary.
    const Crossing lowerHit = NearestCrossing(v, index, true, vPrev, vi, vNext);
    const Crossing upperHit = NearestCrossing(v, index, false, vNext, vi, vPrev);
    const bool foundLower = lowerHit.found;
    const bool foundUpper = upperHit.found;
    const Vector2 lowerInt = lowerHit.point;
    const Vector2 upperInt = upperHit.point;
    int lowerIndex = lowerHit.index;
    int upperIndex = upperHit.index;

    VerticesPtr lower;
    VerticesPtr upper;
    if (!foundLower || !foundUpper) {
        // At a reflex vertex that is collinear with a neighbour up to rounding, an extended edge can
        // miss the boundary altogether. There is then no pair of crossings to put a new vertex
        // between; the split goes to the best visible vertex anywhere instead.
        lowerIndex = i + 1;
        upperIndex = i + n - 1;
    } else if (lowerIndex == (upperIndex + 1) % n) {
        // No vertex between the two crossings: split through a new vertex between them.
        const Vector2 p((lowerInt.x + upperInt.x) * 0.5f, (lowerInt.y + upperInt.y) * 0.5f);
        lower = API::Copy(i, upperIndex, v);
        lower->push_back(p);
        upper = API::Copy(lowerIndex, i, v);
        upper->push_back(p);
    }
    if (!lower) {
        while (upperIndex < lowerIndex) {
            upperIndex += n;
        }
        double highest = 0.0;
        int best = lowerIndex;
        for (int j = lowerIndex; j <= upperIndex; ++j) {
            // The score first: a candidate that cannot beat the best needs no visibility test.
            const double score = Score(vi, API::At(j - 1, v), API::At(j, v), API::At(j + 1, v));
            if (score > highest && CanSeeWith(i, j, v, &index)) {
                best = j;
                highest = score;
            }
        }
        // Candidates past the end of the list wrap; the parts run from vi forward to vbest and back,
        // never more than once around.
        best %= n;
        lower = API::Copy(i, best, v);
        upper = API::Copy(best, i, v);
    }
    Decompose(lower, childGuard, trouble, out);
    Decompose(upper, childGuard, trouble, out);
}

// Parts of at least this many vertices are held as balanced trees over their vertex order: a split
// then costs O(log n) instead of copying both parts, and a part's reflex count, its first reflex
// vertex and its edge searches come from the tree without a rescan of its vertices. Smaller parts
// are copied into lists and split as above: below this size the lists are as fast.
constexpr int kTreePartVertices = 128;

// Runs of at most this many vertices are tested vertex by vertex against a search's line instead of
// by their regions (see Frame): the test of each vertex's exact area is exact, and for a short run
// it costs less than opening the run's subtrees one by one.
constexpr int kExactRun = 16;

// A convex four-sided region holding a tree-held subtree's vertices, laid along the principal axis
// of their spread rather than the coordinate axes. A box is loose around a thin run that lies
// aslant (a spike at 40 degrees fills a box as wide as it is long), and a search's line near a
// star's or a random outline's tips passes within a few degrees of the fans of spikes beside it:
// the region of a fan lies along the fan and narrows with it, so it bounds the fan's distance from
// the line to about the fan's own width, and only the fans the line passes through, or very near,
// are opened.
struct Frame {
    double x[4], y[4]; // the corners, in order around it
};

// The most points a region is fitted around: a vertex and the corners of its two children's.
constexpr int kFramePoints = 9;

// Subtrees of at most this many vertices keep no region of their own: their parent's is fitted
// around their vertices, and their own box serves where a region would (it is hardly looser).
constexpr int kPlainSubtree = 3;
static_assert(1 + 2 * std::max(kPlainSubtree, 4) <= kFramePoints);

// The slope of the line through points k and j of (s, t), 0 when there is no such pair. Kept within
// [-1, 1], beyond which a sloped side gains little over a rectangle.
double SideSlope(const double* s, const double* t, int k, int j) {
    if (k < 0 || j < 0 || !(s[j] > s[k])) {
        return 0.0;
    }
    return std::clamp((t[j] - t[k]) / (s[j] - s[k]), -1.0, 1.0);
}

// A four-sided region along axis (ux, uy) around `count` (at most kFramePoints) points: between two
// lines across the axis and two lines beside it, each beside line as sloped as the line through the
// outermost point on its side in each half of the points' reach along the axis. A fan of spikes
// from a centre is a wedge, which a rectangle holds only loosely near its narrow end. Whatever the
// slopes, each side line is put through the outermost point and widened far beyond the rounding of
// the projections and of the corners, so that every point lies inside exactly.
void FitFrame(double ux, double uy, const double* px, const double* py, int count, Frame& f) {
    double s[kFramePoints], t[kFramePoints];
    double size = 0.0;
    double loS = std::numeric_limits<double>::max(), hiS = -loS;
    for (int k = 0; k < count; ++k) {
        s[k] = ux * px[k] + uy * py[k];
        t[k] = ux * py[k] - uy * px[k];
        loS = std::min(loS, s[k]);
        hiS = std::max(hiS, s[k]);
        size = std::max(size, std::fabs(px[k]) + std::fabs(py[k]));
    }
    const double mid = 0.5 * (loS + hiS);
    // The highest and lowest point of each half.
    int highLeft = -1, lowLeft = -1, highRight = -1, lowRight = -1;
    for (int k = 0; k < count; ++k) {
        int& high = s[k] <= mid ? highLeft : highRight;
        int& low = s[k] <= mid ? lowLeft : lowRight;
        if (high < 0 || t[k] > t[high]) {
            high = k;
        }
        if (low < 0 || t[k] < t[low]) {
            low = k;
        }
    }
    const double slopeTop = SideSlope(s, t, highLeft, highRight);
    const double slopeBottom = SideSlope(s, t, lowLeft, lowRight);
    double top = -std::numeric_limits<double>::max();
    double bottom = std::numeric_limits<double>::max();
    for (int k = 0; k < count; ++k) {
        top = std::max(top, t[k] - slopeTop * s[k]);
        bottom = std::min(bottom, t[k] - slopeBottom * s[k]);
    }
    const double widen = 1e-12 * size + 1e-300;
    loS -= widen;
    hiS += widen;
    top += widen;
    bottom -= widen;
    // The point (s, t) in the axis' coordinates is (s u + t v) / |u|^2, with v = (-uy, ux).
    const double inverse = 1.0 / (ux * ux + uy * uy);
    const double cs[4] = {loS, hiS, hiS, loS};
    const double ct[4] = {bottom + slopeBottom * loS, bottom + slopeBottom * hiS, top + slopeTop * hiS,
                          top + slopeTop * loS};
    for (int c = 0; c < 4; ++c) {
        f.x[c] = (cs[c] * ux - ct[c] * uy) * inverse;
        f.y[c] = (cs[c] * uy + ct[c] * ux) * inverse;
    }
}

// The exact area of (a, b, q), for the points q of a set, bounded from a four-sided region
// holding them: the area is affine in q, so the region's corners bound it.
class LineSide {
public:
    LineSide(const Vector2& a, const Vector2& b, double scale) : a_(a), b_(b) {
        // The rounding of the corners' areas, far below the area's own slack.
        const double nx = static_cast<double>(a.y) - b.y;
        const double ny = static_cast<double>(b.x) - a.x;
        tolerance_ = 1e-12 * (std::fabs(nx) + std::fabs(ny)) * (scale + 1e-30);
    }

    // No point of the region nor `extra` has an exact area within `slack` of zero or of both
    // signs: all lie beyond it on one side.
    bool Off(const Frame& f, const Vector2& extra, double slack) const {
        const double margin = slack + tolerance_;
        const double e = AreaD(a_, b_, extra.x, extra.y);
        if (!(e > margin || e < -margin)) {
            return false;
        }
        for (int c = 0; c < 4; ++c) {
            const double area = AreaD(a_, b_, f.x[c], f.y[c]);
            if (e > 0.0 ? !(area > margin) : !(area < -margin)) {
                return false;
            }
        }
        return true;
    }

private:
    Vector2 a_, b_;
    double tolerance_ = 0.0;
};

// The vertex sequences of the large parts of one decomposition, as treaps (balanced by random
// priorities, ordered by position) in one node pool. Each node holds its subtree's size, reflex
// count, bounding box, region along its principal axis (see Frame) and first vertex. A node's neighbours
// and reflex mark are those in its own part: cutting and joining sequences changes neighbours only
// at the seams, which the caller links again.
class PartTrees {
public:
    struct Node {
        Vector2 p;
        Vector2 prev, next; // the neighbours in the part
        Vector2 first;      // first vertex of the subtree in part order
        float minX, minY, maxX, maxY;
        int left, right;
        int size;
        int reflexCount;
        std::uint32_t priority;
        bool reflex;
        bool extentsStale; // SubtreeExtents() must recompute the subtree's region
    };

    // The region along its principal axis of a subtree's vertices, and the sums that give the
    // axis, kept beside the nodes (only the searches of lines read them). Brought up to date only
    // when a search reaches the node: a split pulls the same nodes several times.
    struct Extent {
        Extent() {}                   // left unset: filled when first needed
        double sx, sy, sxx, sxy, syy; // sums of the coordinates and their products
        Frame frame;
    };

    const Node& operator[](int t) const { return nodes_[static_cast<std::size_t>(t)]; }
    int Size(int t) const { return t < 0 ? 0 : (*this)[t].size; }

    int Add(const Vector2& p) {
        // xorshift32: a fixed sequence, so a decomposition's trees are the same on every run.
        seed_ ^= seed_ << 13;
        seed_ ^= seed_ >> 17;
        seed_ ^= seed_ << 5;
        nodes_.push_back({p, p, p, p, p.x, p.y, p.x, p.y, -1, -1, 1, 0, seed_, false, true});
        extents_.emplace_back();
        return static_cast<int>(nodes_.size()) - 1;
    }

    // The tree of polygon v with its reflex marks, in O(n).
    int Build(const Vertices& v) {
        const int n = static_cast<int>(v.size());
        // Each split adds at most four vertices.
        nodes_.reserve(nodes_.size() + 5 * static_cast<std::size_t>(n) + 16);
        extents_.reserve(nodes_.capacity());
        std::vector<int> spine;
        for (int k = 0; k < n; ++k) {
            const int t = Add(v[static_cast<std::size_t>(k)]);
            Node& x = node(t);
            x.prev = v[static_cast<std::size_t>(k == 0 ? n - 1 : k - 1)];
            x.next = v[static_cast<std::size_t>(k + 1 == n ? 0 : k + 1)];
            x.reflex = PolygonDecomposerAPI::Right(x.prev, x.p, x.next);
            int last = -1;
            while (!spine.empty() && node(spine.back()).priority < node(t).priority) {
                last = spine.back();
                spine.pop_back();
            }
            node(t).left = last;
            if (!spine.empty()) {
                node(spine.back()).right = t;
            }
            spine.push_back(t);
        }
        if (spine.empty()) {
            return -1;
        }
        PullAll(spine.front());
        return spine.front();
    }

    int Merge(int a, int b) {
        if (a < 0) {
            return b;
        }
        if (b < 0) {
            return a;
        }
        if (node(a).priority > node(b).priority) {
            node(a).right = Merge(node(a).right, b);
            Pull(a);
            return a;
        }
        node(b).left = Merge(a, node(b).left);
        Pull(b);
        return b;
    }

    // front: the first k vertices of t; back: the rest.
    void Split(int t, int k, int& front, int& back) {
        if (t < 0) {
            front = back = -1;
            return;
        }
        const int leftSize = Size(node(t).left);
        if (k <= leftSize) {
            int inner = -1;
            Split(node(t).left, k, front, inner);
            node(t).left = inner;
            back = t;
        } else {
            int inner = -1;
            Split(node(t).right, k - leftSize - 1, inner, back);
            node(t).right = inner;
            front = t;
        }
        Pull(t);
    }

    Vector2 At(int t, int k) const {
        for (;;) {
            const Node& x = (*this)[t];
            const int leftSize = Size(x.left);
            if (k < leftSize) {
                t = x.left;
            } else if (k == leftSize) {
                return x.p;
            } else {
                k -= leftSize + 1;
                t = x.right;
            }
        }
    }

    // Position of the first reflex vertex, -1 when there is none.
    int FirstReflex(int t) const {
        if (t < 0 || (*this)[t].reflexCount == 0) {
            return -1;
        }
        int base = 0;
        for (;;) {
            const Node& x = (*this)[t];
            if (x.left >= 0 && (*this)[x.left].reflexCount > 0) {
                t = x.left;
            } else if (x.reflex) {
                return base + Size(x.left);
            } else {
                base += Size(x.left) + 1;
                t = x.right;
            }
        }
    }

    // Vertex k of part t takes its neighbours and its reflex mark from the part again.
    void Relink(int t, int k) {
        const int m = Size(t);
        SetNeighbours(t, k, At(t, k == 0 ? m - 1 : k - 1), At(t, k + 1 == m ? 0 : k + 1));
    }

    // Vertex k moved to the front.
    int Rotate(int t, int k) {
        int front = -1;
        int back = -1;
        Split(t, k, front, back);
        return Merge(back, front);
    }

    void AppendTo(int t, Vertices& out) const {
        if (t < 0) {
            return;
        }
        const Node& x = (*this)[t];
        AppendTo(x.left, out);
        out.push_back(x.p);
        AppendTo(x.right, out);
    }

    // Bounding box of the edges of subtree t, whose last edge ends at `next`.
    EdgeTree::Box EdgeBox(int t, const Vector2& next) const {
        const Node& x = (*this)[t];
        return {std::min<double>(x.minX, next.x), std::min<double>(x.minY, next.y),
                std::max<double>(x.maxX, next.x), std::max<double>(x.maxY, next.y)};
    }

    // As EdgeTree::Search over the edges of part t (edge k runs from vertex k to the next):
    // `keep(box, node, next)` gets the subtree's node and the vertex its last edge ends at (OffLine
    // tests the subtree's region); `visit(k, from, to)`.
    template <typename Keep, typename Rank, typename Visit>
    void Search(int t, const Keep& keep, const Rank& rank, const Visit& visit) {
        if (t < 0) {
            return;
        }
        stack_.clear();
        const Vector2 wrap = (*this)[t].first;
        stack_.push_back({t, 0, wrap, EdgeBox(t, wrap)});
        while (!stack_.empty()) {
            const Pending e = stack_.back();
            stack_.pop_back();
            const Node& x = (*this)[e.t];
            if (!keep(e.box, e.t, e.next)) {
                continue;
            }
            const int k = e.base + Size(x.left);
            if (visit(k, x.p, x.right >= 0 ? (*this)[x.right].first : e.next)) {
                return;
            }
            if (x.left >= 0 && x.right >= 0) {
                Pending l{x.left, e.base, x.p, EdgeBox(x.left, x.p)};
                Pending r{x.right, k + 1, e.next, EdgeBox(x.right, e.next)};
                // Pushed last, taken first.
                if (rank(l.box) <= rank(r.box)) {
                    stack_.push_back(r);
                    stack_.push_back(l);
                } else {
                    stack_.push_back(l);
                    stack_.push_back(r);
                }
            } else if (x.left >= 0) {
                stack_.push_back({x.left, e.base, x.p, EdgeBox(x.left, x.p)});
            } else if (x.right >= 0) {
                stack_.push_back({x.right, k + 1, e.next, EdgeBox(x.right, e.next)});
            }
        }
    }

    // Whether the next search is to test the regions. They are brought up to date only while they
    // rule out at least one in 32 of the runs the boxes let through (along a comb's axis-parallel
    // runs they rule out almost none); every 31st search tests them anyway, to see if they pay again.
    // The searches come in cycles (two crossings, then the blocking edges of the diagonals they
    // name, at every reflex vertex), and a period of 32 tried the same kind of search each time: on
    // a star those were blocking-edge searches, which their reach already confines, so the regions
    // stayed off for the crossings they pay for.
    bool ExtentsPay() { return ++searches_ % 31 == 0 || 32 * extentsOff_ >= extentsTests_; }

    // The vertices of subtree t and `next` all lie beyond `slack` on one side of the line, by their
    // region; counted for ExtentsPay.
    bool OffLine(int t, const LineSide& side, const Vector2& next, double slack) {
        const bool off = side.Off(SubtreeExtents(t).frame, next, slack);
        CountExtents(off);
        return off;
    }

    // Every vertex of the subtree and `next` has an exact area against the line a-b beyond `slack` on
    // one side.
    bool PointsOffLine(int t, const Vector2& a, const Vector2& b, const Vector2& next, double slack) const {
        const double e = AreaD(a, b, next.x, next.y);
        if (!(e > slack || e < -slack)) {
            return false;
        }
        const bool above = e > 0.0;
        int stack[kExactRun + 1];
        int top = 0;
        stack[top++] = t;
        while (top > 0) {
            const Node& x = (*this)[stack[--top]];
            const double c = AreaD(a, b, x.p.x, x.p.y);
            if (above ? !(c > slack) : !(c < -slack)) {
                return false;
            }
            if (x.left >= 0) {
                stack[top++] = x.left;
            }
            if (x.right >= 0) {
                stack[top++] = x.right;
            }
        }
        return true;
    }

    // The region of subtree t (see Frame).
    const Frame& Region(int t) { return SubtreeExtents(t).frame; }

    // The subtree's coordinates are all finite.
    bool Finite(int t) const {
        const Node& x = (*this)[t];
        return std::isfinite(x.minX) && std::isfinite(x.minY) && std::isfinite(x.maxX) &&
               std::isfinite(x.maxY);
    }

    // Bounding box of the subtree's vertices.
    EdgeTree::Box Box(int t) const {
        const Node& x = (*this)[t];
        return {x.minX, x.minY, x.maxX, x.maxY};
    }

    // Largest |coordinate| of the subtree.
    double Scale(int t) const {
        const Node& x = (*this)[t];
        return std::max({std::fabs(static_cast<double>(x.minX)), std::fabs(static_cast<double>(x.minY)),
                         std::fabs(static_cast<double>(x.maxX)), std::fabs(static_cast<double>(x.maxY))});
    }

private:
    struct Pending {
        int t;
        int base;     // position of the subtree's first vertex
        Vector2 next; // the vertex after the subtree in part order
        EdgeTree::Box box;
    };

    Node& node(int t) { return nodes_[static_cast<std::size_t>(t)]; }

    // One test of a region, and whether it ruled the run out.
    void CountExtents(bool off) {
        ++extentsTests_;
        extentsOff_ += off ? 1 : 0;
        if (extentsTests_ >= 4096) {
            extentsTests_ /= 2;
            extentsOff_ /= 2;
        }
    }

    // Node t with its region brought up to date.
    const Extent& SubtreeExtents(int t) {
        if ((*this)[t].extentsStale) {
            UpdateExtents(t);
        }
        return extents_[static_cast<std::size_t>(t)];
    }

    void UpdateExtents(int t) {
        Node& x = node(t);
        if (!x.extentsStale) {
            return;
        }
        // A stale node's stale descendants lie on the paths of the splits and joins since its last
        // update, so this recursion is as deep as the tree at most.
        Extent& e = extents_[static_cast<std::size_t>(t)];
        // The points the region is fitted around: the vertex, the vertices of a child of at most
        // kPlainSubtree of them, the corners of a larger child's region.
        double px[kFramePoints], py[kFramePoints];
        int count = 0;
        auto addPoint = [&](const Vector2& p) {
            px[count] = p.x;
            py[count] = p.y;
            e.sx += px[count];
            e.sy += py[count];
            e.sxx += px[count] * px[count];
            e.sxy += px[count] * py[count];
            e.syy += py[count] * py[count];
            ++count;
        };
        e.sx = e.sy = e.sxx = e.sxy = e.syy = 0.0;
        addPoint(x.p);
        for (const int c : {x.left, x.right}) {
            if (c < 0) {
                continue;
            }
            const Node& y = node(c);
            if (y.size <= kPlainSubtree) {
                int stack[kPlainSubtree];
                int top = 0;
                stack[top++] = c;
                while (top > 0) {
                    const Node& z = node(stack[--top]);
                    addPoint(z.p);
                    for (const int g : {z.left, z.right}) {
                        if (g >= 0) {
                            stack[top++] = g;
                        }
                    }
                }
                continue;
            }
            UpdateExtents(c);
            const Extent& z = extents_[static_cast<std::size_t>(c)];
            e.sx += z.sx;
            e.sy += z.sy;
            e.sxx += z.sxx;
            e.sxy += z.sxy;
            e.syy += z.syy;
            for (int corner = 0; corner < 4; ++corner) {
                px[count] = z.frame.x[corner];
                py[count] = z.frame.y[corner];
                ++count;
            }
        }
        // The principal axis of the vertices' spread: the eigenvector of the larger eigenvalue of
        // their covariance. Rounding only tilts the axis; the region holds the points whatever it is.
        const double share = 1.0 / x.size;
        const double mx = e.sx * share, my = e.sy * share;
        const double cxx = std::max(0.0, e.sxx * share - mx * mx);
        const double cyy = std::max(0.0, e.syy * share - my * my);
        const double cxy = e.sxy * share - mx * my;
        const double half = 0.5 * (cxx - cyy);
        const double larger = 0.5 * (cxx + cyy) + std::sqrt(half * half + cxy * cxy);
        double ux = cxx >= cyy ? larger - cyy : cxy;
        double uy = cxx >= cyy ? cxy : larger - cxx;
        const double length = std::sqrt(ux * ux + uy * uy);
        if (length > 0.0 && std::isfinite(length)) {
            ux *= 1.0 / length;
            uy *= 1.0 / length;
        } else {
            ux = 1.0;
            uy = 0.0;
        }
        FitFrame(ux, uy, px, py, count, e.frame);
        x.extentsStale = false;
    }

    void Pull(int t) {
        Node& x = node(t);
        x.size = 1;
        x.reflexCount = x.reflex ? 1 : 0;
        x.first = x.p;
        x.minX = x.maxX = x.p.x;
        x.minY = x.maxY = x.p.y;
        x.extentsStale = true;
        for (const int c : {x.left, x.right}) {
            if (c < 0) {
                continue;
            }
            const Node& y = node(c);
            x.size += y.size;
            x.reflexCount += y.reflexCount;
            x.minX = std::min(x.minX, y.minX);
            x.minY = std::min(x.minY, y.minY);
            x.maxX = std::max(x.maxX, y.maxX);
            x.maxY = std::max(x.maxY, y.maxY);
        }
        if (x.left >= 0) {
            x.first = node(x.left).first;
        }
    }

    void PullAll(int t) {
        if (t < 0) {
            return;
        }
        PullAll(node(t).left);
        PullAll(node(t).right);
        Pull(t);
    }

    void SetNeighbours(int t, int k, const Vector2& prev, const Vector2& next) {
        const int leftSize = Size(node(t).left);
        if (k < leftSize) {
            SetNeighbours(node(t).left, k, prev, next);
        } else if (k == leftSize) {
            Node& x = node(t);
            x.prev = prev;
            x.next = next;
            x.reflex = PolygonDecomposerAPI::Right(prev, x.p, next);
        } else {
            SetNeighbours(node(t).right, k - leftSize - 1, prev, next);
        }
        // Only the reflex counts can change: the subtrees keep their vertices, and so their boxes
        // and regions.
        Node& x = node(t);
        x.reflexCount = (x.reflex ? 1 : 0) + (x.left >= 0 ? node(x.left).reflexCount : 0) +
                        (x.right >= 0 ? node(x.right).reflexCount : 0);
    }

    std::vector<Node> nodes_;
    std::vector<Extent> extents_;
    std::uint64_t searches_ = 0;
    long long extentsTests_ = 0;
    long long extentsOff_ = 0;
    std::vector<Pending> stack_;
    std::uint32_t seed_ = 0x9e3779b9u;
};

// The nearest crossing as NearestCrossing finds it, over the edges of part t.
Crossing NearestCrossing(PartTrees& trees, int t, bool lower, const Vector2& from, const Vector2& vi,
                         const Vector2& other) {
    Crossing best;
    const int n = trees.Size(t);
    const double scale = trees.Scale(t);
    const double margin = 1e-3 * scale;
    const float originDist = PolygonDecomposerAPI::SquareDist(vi, Vector2(0.0f, 0.0f));
    const double slack = AreaSlack(trees.Box(t), from, vi, scale);
    const LineSide side(from, vi, scale);
    const bool useExtents = trees.ExtentsPay();
    trees.Search(
        t,
        [&](const EdgeTree::Box& box, int node, const Vector2& next) {
            if (!MayHoldCrossing(box, from, vi, slack, margin, originDist, best)) {
                return false;
            }
            if (trees.Size(node) <= kExactRun) {
                return !trees.PointsOffLine(node, from, vi, next, slack);
            }
            return !useExtents || !trees.OffLine(node, side, next, slack);
        },
        [&](const EdgeTree::Box& box) { return NearFirst(box, vi); },
        [&](int k, const Vector2& a, const Vector2& b) {
            TestCrossing(a, b, k, k + 1 == n ? 0 : k + 1, lower, from, vi, other, best);
            return false;
        });
    return best;
}

// The last edge found blocking a diagonal: from one vertex, the diagonals to its neighbouring
// candidates are often blocked by the same edge, so it is tried first.
struct Blocker {
    int k = -1;
    Vector2 from, to;
};

// An edge of part t other than those at vertices im and jm meets the segment a-b between them.
bool Blocked(PartTrees& trees, int t, int im, int jm, const Vector2& a, const Vector2& b, Blocker& last) {
    const int n = trees.Size(t);
    auto blocks = [&](int k, const Vector2& from, const Vector2& to) {
        const int k1 = k + 1 == n ? 0 : k + 1;
        if (k == im || k1 == im || k == jm || k1 == jm) {
            return false;
        }
        Vector2 crossing;
        return PolygonDecomposerAPI::LineIntersect(a, b, from, to, crossing);
    };
    if (last.k >= 0 && blocks(last.k, last.from, last.to)) {
        return true;
    }
    const double scale = trees.Scale(t);
    const double margin = 1e-4 * scale + 1e-30;
    const EdgeTree::Box reach{std::min<double>(a.x, b.x) - margin, std::min<double>(a.y, b.y) - margin,
                              std::max<double>(a.x, b.x) + margin, std::max<double>(a.y, b.y) + margin};
    const double slack = SegmentSlack(trees.Box(t), a, b, scale);
    const LineSide side(a, b, scale);
    const bool useExtents = trees.ExtentsPay();
    bool blocked = false;
    trees.Search(
        t,
        [&](const EdgeTree::Box& box, int node, const Vector2& next) {
            if (!(box.minX <= reach.maxX && reach.minX <= box.maxX && box.minY <= reach.maxY &&
                  reach.minY <= box.maxY && !BoxOffLine(box, a, b, slack))) {
                return false;
            }
            if (trees.Size(node) <= kExactRun) {
                return !trees.PointsOffLine(node, a, b, next, slack);
            }
            return !useExtents || !trees.OffLine(node, side, next, slack);
        },
        [](const EdgeTree::Box&) { return 0.0; },
        [&](int k, const Vector2& from, const Vector2& to) {
            blocked = blocks(k, from, to);
            if (blocked) {
                last = {k, from, to};
            }
            return blocked;
        });
    return blocked;
}

// Every point q of the convex quadrilateral with corners (xs[c], ys[c]), a box or a subtree's region,
// lies in the shadow of the edge from-to seen from vi: the float test
// PolygonDecomposerAPI::LineIntersect(vi, q, from, to) finds them crossing. The quantities that test
// divides and compares (its denominator and the two numerators against 0 and the denominator) are
// affine in q, so the corners bound them; each must clear a margin some fifty times the
// rounding of the float test (about 2e-6 scale^2) and above the parallel tolerance.
bool InShadow(const double* xs, const double* ys, const Vector2& vi, const Blocker& edge, double scale) {
    const double margin = 1e-4 * scale * scale;
    if (!(margin > 2.0 * PolygonDecomposerAPI::Epsilon) || !(scale < 1e18)) {
        return false; // tiny or huge coordinates: the float test's rounding is not bounded this way
    }
    const double a = static_cast<double>(edge.to.y) - edge.from.y;
    const double c = static_cast<double>(edge.to.x) - edge.from.x;
    const double e = static_cast<double>(vi.y) - edge.from.y;
    const double f = static_cast<double>(vi.x) - edge.from.x;
    const double along = c * e - a * f; // the numerator of the parameter along vi-q
    double sign = 0.0;
    for (int corner = 0; corner < 4; ++corner) {
        const double b = xs[corner] - vi.x;
        const double d = ys[corner] - vi.y;
        const double denom = a * b - c * d;
        const double across = b * e - d * f; // the numerator of the parameter along the edge
        if (sign == 0.0) {
            sign = denom > 0.0 ? 1.0 : -1.0;
        }
        if (!(sign * denom >= margin && sign * along >= margin && sign * (denom - along) >= margin &&
              sign * across >= margin && sign * (denom - across) >= margin)) {
            return false;
        }
    }
    return true;
}

// Subtree t lies in the shadow, by its box or, where the box reaches out of it, by its region: a fan
// of spikes hidden behind an edge has box corners beside the shadow, while its region follows the
// fan.
bool InShadow(PartTrees& trees, int t, const Vector2& vi, const Blocker& edge, double scale) {
    const PartTrees::Node& x = trees[t];
    const double xs[4] = {x.minX, x.maxX, x.maxX, x.minX};
    const double ys[4] = {x.minY, x.minY, x.maxY, x.maxY};
    if (InShadow(xs, ys, vi, edge, scale)) {
        return true;
    }
    if (x.size <= kPlainSubtree) {
        return false;
    }
    const Frame& region = trees.Region(t);
    return InShadow(region.x, region.y, vi, edge, scale);
}

// No score of a candidate in the subtree that passes its own cone test can be above this: 3 with a
// reflex vertex in it, else 2, less the nearest the box allows. A reflex candidate the diagonal
// would resolve as well (a score above 3) is just what its cone test turns away: the float area is
// exactly antisymmetric in its first two points (the same products negated, summed in the same
// order, and nothing here is fused), so LeftOn(vj, prev, vi) is RightOn(prev, vj, vi) and
// RightOn(vj, next, vi) is LeftOn(next, vj, vi). The float distance is taken a little below the
// exact one and the quotient a little above, beyond what their rounding can move them.
double ScoreBound(const PartTrees::Node& x, const Vector2& vi) {
    const EdgeTree::Box box{x.minX, x.minY, x.maxX, x.maxY};
    const double nearest = std::max(0.0, BoxDistanceSquared(box, vi) * (1.0 - 1e-6) - 1e-37);
    return (x.reflexCount > 0 ? 2.0 : 1.0) + std::min(1.0, (1.0 + 1e-6) / (nearest + 1.0));
}

// The vertex the diagonal from vi (vertex i of part t) goes to: of the candidates first, first + 1,
// ..., first + count - 1 (wrapping), the visible one of the highest score, the earliest of them on a
// tie; `first` when none is visible. The candidates come best bound first, and the search stops
// when no subtree left can reach the best score found, so a part is not scored vertex by vertex.
int BestCandidate(PartTrees& trees, int t, int i, const Vector2& vPrev, const Vector2& vi,
                  const Vector2& vNext, int first, int count) {
    const int n = trees.Size(t);
    first %= n;
    const int end = first + count; // past the last candidate, before wrapping
    auto inRange = [&](int k) {
        return (k >= first && k < end) || k + n < end;
    };
    auto meetsRange = [&](int base, int size) {
        return (base < end && base + size > first) || (base + n < end);
    };
    struct Pending {
        double bound;
        int t;
        int base;
        bool operator<(const Pending& other) const { return bound < other.bound; }
    };
    std::vector<Pending> heap;
    heap.push_back({ScoreBound(trees[t], vi), t, 0});
    double highest = 0.0;
    int best = -1; // candidate order of the best, from first
    Blocker blocker;
    const double scale = trees.Scale(t);
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end());
        const Pending e = heap.back();
        heap.pop_back();
        if (e.bound < highest) {
            break; // nothing left can reach it, not even a tie
        }
        const PartTrees::Node& x = trees[e.t];
        const int k = e.base + trees.Size(x.left);
        // A subtree behind the last blocking edge holds no visible candidate, unless at one of that
        // edge's own ends (an edge does not block a diagonal it touches).
        if (blocker.k >= 0) {
            const int k1 = blocker.k + 1 == n ? 0 : blocker.k + 1;
            auto holds = [&](int at) {
                return at >= e.base && at < e.base + x.size;
            };
            if (!holds(blocker.k) && !holds(k1) && InShadow(trees, e.t, vi, blocker, scale)) {
                continue;
            }
        }
        if (inRange(k) && InsideCone(vPrev, vi, vNext, x.p) && InsideCone(x.prev, x.p, x.next, vi)) {
            // The score first: a candidate that cannot beat the best needs no visibility test.
            const double score = Score(vi, x.prev, x.p, x.next);
            const int order = k >= first ? k - first : k + n - first;
            if ((score > highest || (score == highest && order < best)) &&
                !Blocked(trees, t, i, k, vi, x.p, blocker)) {
                highest = score;
                best = order;
            }
        }
        for (const auto& [child, base] : {std::pair{x.left, e.base}, std::pair{x.right, k + 1}}) {
            if (child < 0 || !meetsRange(base, trees.Size(child))) {
                continue;
            }
            const double bound = ScoreBound(trees[child], vi);
            if (bound >= highest) {
                heap.push_back({bound, child, base});
                std::push_heap(heap.begin(), heap.end());
            }
        }
    }
    return best < 0 ? first : (first + best) % n;
}

// A part cut from a large one, waiting for its turn.
struct PendingPart {
    int part;
    Guard guard;
};

// Parts i .. j and j .. i of part t, each walking forward with wrapping, as
// PolygonDecomposerAPI::Copy cuts them; `added`, when given, is appended to both.
void CutPart(PartTrees& trees, int t, int i, int j, const Vector2* added, int& lower, int& upper) {
    const int m = trees.Size(t);
    const int length = ((j - i) % m + m) % m + 1;
    int rest = -1;
    trees.Split(trees.Rotate(t, i), length, lower, rest);
    const Vector2 vi = trees[lower].first;
    const Vector2 vj = trees.At(lower, length - 1);
    if (added) {
        upper = trees.Merge(rest, trees.Add(vi));
        lower = trees.Merge(lower, trees.Add(*added));
        upper = trees.Merge(upper, trees.Add(*added));
    } else if (length == 1) {
        upper = trees.Add(vi);
    } else {
        upper = trees.Merge(trees.Merge(trees.Add(vj), rest), trees.Add(vi));
    }
}

// One step of Decompose for a part held in `trees`, with the same choices: the two parts it is cut
// into are pushed for their turns, the first to be taken last.
void SplitLarge(PartTrees& trees, int part, Guard guard, Trouble& trouble, std::vector<VerticesPtr>& out,
                std::vector<PendingPart>& pending) {
    const int n = trees.Size(part);
    const int reflexCount = trees[part].reflexCount;
    const int i = trees.FirstReflex(part);

    if (guard.parentReflex >= 0) {
        const bool progress =
            reflexCount < guard.parentReflex ||
            (reflexCount == guard.parentReflex && static_cast<std::size_t>(n) < guard.parentSize);
        if (!progress) {
            ++guard.stalls;
        }
    }
    if (guard.stalls > kMaxStalls || guard.depth > trouble.maxDepth) {
        Vertices v;
        trees.AppendTo(part, v);
        ++trouble.stuckParts;
        trouble.hullPieces += AppendHullFans(v, out);
        return;
    }
    Guard childGuard = guard;
    childGuard.parentReflex = reflexCount;
    childGuard.parentSize = static_cast<std::size_t>(n);
    childGuard.depth = guard.depth + 1;

    int lower = -1;
    int upper = -1;
    if (i < 0) {
        CutPart(trees, part, 0, n / 2, nullptr, lower, upper);
        pending.push_back({upper, childGuard});
        pending.push_back({lower, childGuard});
        return;
    }

    const Vector2 vi = trees.At(part, i);
    const Vector2 vPrev = trees.At(part, i == 0 ? n - 1 : i - 1);
    const Vector2 vNext = trees.At(part, i + 1 == n ? 0 : i + 1);

    const Crossing lowerHit = NearestCrossing(trees, part, true, vPrev, vi, vNext);
    const Crossing upperHit = NearestCrossing(trees, part, false, vNext, vi, vPrev);
    int lowerIndex = lowerHit.index;
    int upperIndex = upperHit.index;

    bool cut = false;
    if (!lowerHit.found || !upperHit.found) {
        lowerIndex = i + 1;
        upperIndex = i + n - 1;
    } else if (lowerIndex == (upperIndex + 1) % n) {
        const Vector2 p((lowerHit.point.x + upperHit.point.x) * 0.5f,
                        (lowerHit.point.y + upperHit.point.y) * 0.5f);
        CutPart(trees, part, i, upperIndex, &p, lower, upper);
        cut = true;
    }
    if (!cut) {
        while (upperIndex < lowerIndex) {
            upperIndex += n;
        }
        const int best =
            BestCandidate(trees, part, i, vPrev, vi, vNext, lowerIndex, upperIndex - lowerIndex + 1);
        CutPart(trees, part, i, best, nullptr, lower, upper);
    }
    pending.push_back({upper, childGuard});
    pending.push_back({lower, childGuard});
}

// Decompose for a polygon held in `trees`, in the same order. The parts wait on a list rather than
// on the call stack: a star or a comb peels one piece at a time, half as many levels as vertices.
void DecomposeLarge(PartTrees& trees, int root, Trouble& trouble, std::vector<VerticesPtr>& out) {
    std::vector<PendingPart> pending{{root, Guard{}}};
    while (!pending.empty()) {
        const PendingPart next = pending.back();
        pending.pop_back();
        const int m = trees.Size(next.part);
        if (m >= kTreePartVertices && trees.Finite(next.part)) {
            // The seams of a cut part: its two ends and their neighbours.
            for (const int k : {0, 1, m - 2, m - 1}) {
                trees.Relink(next.part, k);
            }
            SplitLarge(trees, next.part, next.guard, trouble, out, pending);
            continue;
        }
        auto list = std::make_shared<Vertices>();
        list->reserve(static_cast<std::size_t>(m));
        trees.AppendTo(next.part, *list);
        Decompose(list, next.guard, trouble, out);
    }
}

bool AllFinite(const Vertices& v) {
    return std::all_of(v.begin(), v.end(),
                       [](const Vector2& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

} // namespace

std::vector<VerticesPtr> PolygonDecomposerAPI::DecomposePolygon(const VerticesPtr& vertices) {
    if (!vertices) {
        throw Runtime::ArgumentNullException("vertices");
    }
    std::vector<VerticesPtr> out;
    Trouble trouble;
    // A sound split path needs one step per reflex vertex plus the halvings; anything far beyond the
    // vertex count is runaway.
    trouble.maxDepth = 2 * static_cast<int>(std::min<std::size_t>(vertices->size(), 1u << 24)) + 64;
    if (vertices->size() >= static_cast<std::size_t>(kTreePartVertices) && AllFinite(*vertices)) {
        PartTrees trees;
        DecomposeLarge(trees, trees.Build(*vertices), trouble, out);
    } else {
        Decompose(vertices, Guard{}, trouble, out);
    }
    if (trouble.stuckParts > 0 || trouble.droppedParts > 0) {
        Engine::Debug::LogWarning(
            "PolygonDecomposerAPI: the polygon of " + std::to_string(vertices->size()) +
            " vertices could not be split cleanly (repeated or collinear points, or not simple): " +
            std::to_string(trouble.stuckParts) + " part(s) that made no progress replaced by " +
            std::to_string(trouble.hullPieces) + " convex hull piece(s), " +
            std::to_string(trouble.droppedParts) + " part(s) without area dropped");
    }
    return out;
}

Vector2 PolygonDecomposerAPI::At(int i, const Vertices& vertices) {
    const long long n = static_cast<long long>(vertices.size());
    if (n == 0) {
        throw Runtime::ArgumentOutOfRangeException("i", "The polygon has no vertices.");
    }
    const long long index = i >= 0 ? i % n : n - 1 - ((-static_cast<long long>(i) - 1) % n);
    return vertices[static_cast<std::size_t>(index)];
}

VerticesPtr PolygonDecomposerAPI::Copy(int i, int j, const Vertices& vertices) {
    const long long n = static_cast<long long>(vertices.size());
    if (n == 0) {
        throw Runtime::ArgumentOutOfRangeException("vertices", "The polygon has no vertices.");
    }
    long long last = j;
    while (last < i) {
        last += n;
    }
    auto p = std::make_shared<Vertices>();
    p->reserve(static_cast<std::size_t>(last - i + 1));
    long long at = i >= 0 ? i % n : n - 1 - ((-static_cast<long long>(i) - 1) % n);
    for (long long k = i; k <= last; ++k) {
        p->push_back(vertices[static_cast<std::size_t>(at)]);
        at = at + 1 == n ? 0 : at + 1;
    }
    return p;
}

bool PolygonDecomposerAPI::CanSee(int i, int j, const Vertices& vertices) {
    return CanSeeWith(i, j, vertices, nullptr);
}

bool PolygonDecomposerAPI::Reflex(int i, const Vertices& vertices) {
    return Right(i, vertices);
}

bool PolygonDecomposerAPI::Right(int i, const Vertices& vertices) {
    return Right(At(i - 1, vertices), At(i, vertices), At(i + 1, vertices));
}

bool PolygonDecomposerAPI::Left(const Vector2& a, const Vector2& b, const Vector2& c) {
    return Area(a, b, c) > 0.0f;
}

bool PolygonDecomposerAPI::LeftOn(const Vector2& a, const Vector2& b, const Vector2& c) {
    return Area(a, b, c) >= 0.0f;
}

bool PolygonDecomposerAPI::Right(const Vector2& a, const Vector2& b, const Vector2& c) {
    return Area(a, b, c) < 0.0f;
}

bool PolygonDecomposerAPI::RightOn(const Vector2& a, const Vector2& b, const Vector2& c) {
    return Area(a, b, c) <= 0.0f;
}

float PolygonDecomposerAPI::SquareDist(const Vector2& a, const Vector2& b) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    return dx * dx + dy * dy;
}

float PolygonDecomposerAPI::Area(const Vector2& a, const Vector2& b, const Vector2& c) {
    return a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y);
}

bool PolygonDecomposerAPI::FloatEquals(float value1, float value2) {
    return std::abs(value1 - value2) <= Epsilon;
}

bool PolygonDecomposerAPI::FloatEquals(float value1, float value2, float delta) {
    return FloatInRange(value1, value2 - delta, value2 + delta);
}

bool PolygonDecomposerAPI::FloatInRange(float value, float min, float max) {
    return value >= min && value <= max;
}

Vector2 PolygonDecomposerAPI::LineIntersect(const Vector2& p1, const Vector2& p2, const Vector2& q1,
                                            const Vector2& q2) {
    const float a1 = p2.y - p1.y;
    const float b1 = p1.x - p2.x;
    const float c1 = a1 * p1.x + b1 * p1.y;
    const float a2 = q2.y - q1.y;
    const float b2 = q1.x - q2.x;
    const float c2 = a2 * q1.x + b2 * q1.y;
    const float det = a1 * b2 - a2 * b1;
    if (FloatEquals(det, 0.0f)) {
        return Vector2(0.0f, 0.0f);
    }
    return Vector2((b2 * c1 - b1 * c2) / det, (a1 * c2 - a2 * c1) / det);
}

bool PolygonDecomposerAPI::LineIntersect(const Vector2& point1, const Vector2& point2, const Vector2& point3,
                                         const Vector2& point4, bool firstIsSegment, bool secondIsSegment,
                                         Vector2& point) {
    point = Vector2(0.0f, 0.0f);
    const float a = point4.y - point3.y;
    const float b = point2.x - point1.x;
    const float c = point4.x - point3.x;
    const float d = point2.y - point1.y;
    const float denom = a * b - c * d;
    if (denom >= -Epsilon && denom <= Epsilon) {
        return false;
    }
    const float e = point1.y - point3.y;
    const float f = point1.x - point3.x;
    const float oneOverDenom = 1.0f / denom;
    float ua = c * e - a * f;
    ua *= oneOverDenom;
    if (firstIsSegment && !(ua >= 0.0f && ua <= 1.0f)) {
        return false;
    }
    float ub = b * e - d * f;
    ub *= oneOverDenom;
    if (secondIsSegment && !(ub >= 0.0f && ub <= 1.0f)) {
        return false;
    }
    if (ua == 0.0f && ub == 0.0f) {
        return false;
    }
    point = Vector2(point1.x + ua * b, point1.y + ua * d);
    return true;
}

bool PolygonDecomposerAPI::LineIntersect(const Vector2& point1, const Vector2& point2, const Vector2& point3,
                                         const Vector2& point4, Vector2& point) {
    return LineIntersect(point1, point2, point3, point4, true, true, point);
}

std::vector<ReflexVertexSearch> SearchFromReflexVertices(const Vertices& polygon) {
    std::vector<ReflexVertexSearch> out;
    const int n = static_cast<int>(polygon.size());
    if (n < 3 || !AllFinite(polygon)) {
        return out;
    }
    PartTrees trees;
    const int root = trees.Build(polygon);
    auto blocked = [&](int i, int k, const Vector2& vi) {
        if (k == i || k == (i + 1) % n || k == (i + n - 1) % n) {
            return false;
        }
        Blocker none; // a fresh one: no search leans on the one before
        return Blocked(trees, root, i, k, vi, polygon[static_cast<std::size_t>(k)], none);
    };
    for (int i = 0; i < n; ++i) {
        const Vector2& vPrev = polygon[static_cast<std::size_t>(i == 0 ? n - 1 : i - 1)];
        const Vector2& vi = polygon[static_cast<std::size_t>(i)];
        const Vector2& vNext = polygon[static_cast<std::size_t>(i + 1 == n ? 0 : i + 1)];
        if (!PolygonDecomposerAPI::Right(vPrev, vi, vNext)) {
            continue;
        }
        const Crossing lower = NearestCrossing(trees, root, true, vPrev, vi, vNext);
        const Crossing upper = NearestCrossing(trees, root, false, vNext, vi, vPrev);
        ReflexVertexSearch r;
        r.vertex = i;
        r.lowerFound = lower.found;
        r.upperFound = upper.found;
        r.lowerIndex = lower.index;
        r.upperIndex = upper.index;
        r.lowerPoint = lower.point;
        r.upperPoint = upper.point;
        r.lowerBlocked = lower.found && blocked(i, lower.index, vi);
        r.upperBlocked = upper.found && blocked(i, upper.index, vi);
        out.push_back(r);
    }
    return out;
}

} // namespace Orbina::Geometry
