#include "geometry/PolygonDecomposerAPI.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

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

void Decompose(const VerticesPtr& part, Guard guard, Trouble& trouble, std::vector<VerticesPtr>& out) {
    const Vertices& v = *part;
    const int n = static_cast<int>(v.size());

    int reflexCount = 0;
    int i = -1;
    for (int k = 0; k < n; ++k) {
        if (PolygonDecomposerAPI::Reflex(k, v)) {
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

    // Nearest crossings of the two edges at vi, extended past vi, with the boundary.
    float lowerDist = std::numeric_limits<float>::max();
    float upperDist = std::numeric_limits<float>::max();
    Vector2 lowerInt;
    Vector2 upperInt;
    int lowerIndex = 0;
    int upperIndex = 0;
    bool foundLower = false;
    bool foundUpper = false;
    for (int j = 0; j < n; ++j) {
        const Vector2 vj = API::At(j, v);
        if (API::Left(vPrev, vi, vj) && API::RightOn(vPrev, vi, API::At(j - 1, v))) {
            const Vector2 p = API::LineIntersect(vPrev, vi, vj, API::At(j - 1, v));
            if (API::Right(vNext, vi, p)) {
                const float d = API::SquareDist(vi, p);
                if (d < lowerDist) {
                    lowerDist = d;
                    lowerInt = p;
                    lowerIndex = j;
                    foundLower = true;
                }
            }
        }
        if (API::Left(vNext, vi, API::At(j + 1, v)) && API::RightOn(vNext, vi, vj)) {
            const Vector2 p = API::LineIntersect(vNext, vi, vj, API::At(j + 1, v));
            if (API::Left(vPrev, vi, p)) {
                const float d = API::SquareDist(vi, p);
                if (d < upperDist) {
                    upperDist = d;
                    upperInt = p;
                    upperIndex = j;
                    foundUpper = true;
                }
            }
        }
    }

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
            if (!API::CanSee(i, j, v)) {
                continue;
            }
            const Vector2 vj = API::At(j, v);
            double score = 1.0f / (API::SquareDist(vi, vj) + 1.0f);
            if (API::Reflex(j, v)) {
                if (API::RightOn(API::At(j - 1, v), vj, vi) && API::LeftOn(API::At(j + 1, v), vj, vi)) {
                    score += 3.0; // the diagonal resolves vj as well
                } else {
                    score += 2.0;
                }
            } else {
                score += 1.0;
            }
            if (score > highest) {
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
    Decompose(vertices, Guard{}, trouble, out);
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
    for (long long k = i; k <= last; ++k) {
        p->push_back(At(static_cast<int>(k % n), vertices));
    }
    return p;
}

bool PolygonDecomposerAPI::CanSee(int i, int j, const Vertices& vertices) {
    const Vector2 vi = At(i, vertices);
    const Vector2 vj = At(j, vertices);
    if (Reflex(i, vertices)) {
        if (LeftOn(vi, At(i - 1, vertices), vj) && RightOn(vi, At(i + 1, vertices), vj)) {
            return false;
        }
    } else if (RightOn(vi, At(i + 1, vertices), vj) || LeftOn(vi, At(i - 1, vertices), vj)) {
        return false;
    }
    if (Reflex(j, vertices)) {
        if (LeftOn(vj, At(j - 1, vertices), vi) && RightOn(vj, At(j + 1, vertices), vi)) {
            return false;
        }
    } else if (RightOn(vj, At(j + 1, vertices), vi) || LeftOn(vj, At(j - 1, vertices), vi)) {
        return false;
    }
    const int n = static_cast<int>(vertices.size());
    const int im = static_cast<int>(((static_cast<long long>(i) % n) + n) % n);
    const int jm = static_cast<int>(((static_cast<long long>(j) % n) + n) % n);
    for (int k = 0; k < n; ++k) {
        const int k1 = k + 1 == n ? 0 : k + 1;
        if (k == im || k1 == im || k == jm || k1 == jm) {
            continue;
        }
        Vector2 crossing;
        if (LineIntersect(vi, vj, vertices[k], vertices[k1], crossing)) {
            return false;
        }
    }
    return true;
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

} // namespace Orbina::Geometry
