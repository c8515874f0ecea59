/*
 * Cuts nested outlines into triangles that index one shared vertex list. Triangulate turns each
 * path into a ring of indices, works out the nesting depth of the rings, and treats even depths as
 * solid outlines and odd depths as holes. Bridge splices each hole into its outline, which leaves
 * a single ring with some vertices repeated, and ClipEars then cuts that ring up. The steps rely
 * on winding: outlines are counter-clockwise and holes clockwise by the time they are joined.
 */
#include "platform/engine/ui/PolygonTriangulation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace Engine {

namespace {

// Twice the signed area of the triangle o, a, b: positive when the path turns left, zero when the
// points are in line. For (0,0), (1,0), (0,1) it gives 1. Coordinates are widened to double before
// subtracting, to limit rounding.
double Cross(const Vector2& o, const Vector2& a, const Vector2& b) {
    return (static_cast<double>(a.x) - o.x) * (static_cast<double>(b.y) - o.y) -
           (static_cast<double>(a.y) - o.y) * (static_cast<double>(b.x) - o.x);
}

// Shoelace sum, with the last point wrapping to the first. It is positive for a counter-clockwise
// ring, so the unit square gives 1 in that order and -1 reversed.
double SignedArea(const std::vector<Vector2>& points, const std::vector<int>& ring) {
    double sum = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Vector2& a = points[ring[i]];
        const Vector2& b = points[ring[(i + 1) % ring.size()]];
        sum += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return sum / 2;
}

// Even-odd test of a point against a ring.
bool Inside(const std::vector<Vector2>& points, const std::vector<int>& ring, const Vector2& p) {
    bool inside = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const Vector2& a = points[ring[i]];
        const Vector2& b = points[ring[j]];
        // An edge counts only if its ends fall on different sides of p.y, with an end exactly at
        // p.y taken as below. A vertex at that height is therefore not counted twice, and
        // horizontal edges never reach the division.
        if ((a.y > p.y) != (b.y > p.y) &&
            p.x < (static_cast<double>(b.x) - a.x) * (p.y - a.y) / (static_cast<double>(b.y) - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

// The point lies in the counter-clockwise triangle abc or on its sides.
bool InTriangle(const Vector2& a, const Vector2& b, const Vector2& c, const Vector2& p) {
    return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

bool Same(const Vector2& a, const Vector2& b) {
    return a.x == b.x && a.y == b.y;
}

// Whether the segments pq and uv meet anywhere but at shared end points.
bool Blocks(const Vector2& p, const Vector2& q, const Vector2& u, const Vector2& v) {
    // End points are compared by coordinates, not by index, because a bridged ring holds the same
    // point at several positions.
    if (Same(p, u) || Same(p, v) || Same(q, u) || Same(q, v))
        return false;
    const double d1 = Cross(p, q, u), d2 = Cross(p, q, v), d3 = Cross(u, v, p), d4 = Cross(u, v, q);
    // A proper crossing: each segment has its ends strictly on opposite sides of the other.
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    auto on = [](const Vector2& a, const Vector2& b, const Vector2& c, double d) {
        return d == 0 && std::min(a.x, b.x) <= c.x && c.x <= std::max(a.x, b.x) &&
               std::min(a.y, b.y) <= c.y && c.y <= std::max(a.y, b.y);
    };
    // What remains is touching: an end point in line with the other segment and within its
    // bounding box.
    return on(p, q, u, d1) || on(p, q, v, d2) || on(u, v, p, d3) || on(u, v, q, d4);
}

// M lies in the interior angle that the counter-clockwise ring makes at its vertex v.
bool InWedge(const Vector2& before, const Vector2& v, const Vector2& after, const Vector2& m) {
    const bool leftOfIn = Cross(before, v, m) > 0;
    const bool leftOfOut = Cross(v, after, m) > 0;
    // At a convex corner the point must be left of both edges; at a reflex corner, left of either
    // one is enough.
    return Cross(before, v, after) > 0 ? leftOfIn && leftOfOut : leftOfIn || leftOfOut;
}

// Joins the hole (clockwise) into the ring (counter-clockwise) through the nearest vertex of the
// ring that the hole's rightmost vertex sees past every edge of the ring and of the holes still to
// join; where that vertex occurs more than once (after earlier bridges), through the occurrence
// whose interior angle holds the hole.
void Bridge(const std::vector<Vector2>& points, std::vector<int>& ring, const std::vector<int>& hole,
            const std::vector<std::vector<int>>& pending) {
    std::size_t m = 0;
    for (std::size_t i = 1; i < hole.size(); ++i) {
        if (points[hole[i]].x > points[hole[m]].x)
            m = i;
    }
    const Vector2 M = points[hole[m]];
    auto sees = [&](const Vector2& V) {
        auto clear = [&](const std::vector<int>& loop) {
            for (std::size_t k = 0; k < loop.size(); ++k) {
                if (Blocks(M, V, points[loop[k]], points[loop[(k + 1) % loop.size()]]))
                    return false;
            }
            return true;
        };
        if (!clear(ring) || !clear(hole))
            return false;
        for (const auto& other : pending) {
            if (!clear(other))
                return false;
        }
        return true;
    };
    // Ring positions are sorted by distance to M, so the first one that passes the tests below is
    // the nearest usable one.
    std::vector<std::size_t> order(ring.size());
    for (std::size_t i = 0; i < ring.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return (points[ring[a]] - M).SqrMagnitude() < (points[ring[b]] - M).SqrMagnitude();
    });
    // The nearest position stands in when no vertex passes the tests, so the hole is joined in
    // every case.
    std::size_t v = order.front();
    for (std::size_t i : order) {
        const Vector2& V = points[ring[i]];
        const Vector2& before = points[ring[(i + ring.size() - 1) % ring.size()]];
        const Vector2& after = points[ring[(i + 1) % ring.size()]];
        if (!Same(V, M) && InWedge(before, V, after, M) && sees(V)) {
            v = i;
            break;
        }
    }
    // The hole is walked once around from m and back to m, and the ring then resumes at v, so both
    // bridge ends appear twice. Ring 0 1 2 3 with v = 1 and hole 4 5 6 7 with m = 2 becomes 0 1 6
    // 7 4 5 6 1 2 3: 4 + 4 + 2 entries.
    std::vector<int> joined;
    joined.reserve(ring.size() + hole.size() + 2);
    joined.insert(joined.end(), ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(v) + 1);
    for (std::size_t k = 0; k <= hole.size(); ++k)
        joined.push_back(hole[(m + k) % hole.size()]);
    joined.insert(joined.end(), ring.begin() + static_cast<std::ptrdiff_t>(v), ring.end());
    ring = std::move(joined);
}

// Keeps the remaining polygon as a circular linked list. The links and i are positions in ring,
// not vertex indices, since a bridged ring can name one vertex more than once.
void ClipEars(const std::vector<Vector2>& points, const std::vector<int>& ring, std::vector<int>& out) {
    std::vector<int> prev(ring.size()), next(ring.size());
    for (std::size_t i = 0; i < ring.size(); ++i) {
        prev[i] = static_cast<int>((i + ring.size() - 1) % ring.size());
        next[i] = static_cast<int>((i + 1) % ring.size());
    }
    std::size_t left = ring.size();
    int i = 0;
    std::size_t sinceEar = 0;
    auto at = [&](int k) -> const Vector2& {
        return points[ring[k]];
    };
    auto drop = [&](int k) {
        next[prev[k]] = next[k];
        prev[next[k]] = prev[k];
        --left;
        sinceEar = 0;
    };
    while (left > 3) {
        const int a = prev[i], c = next[i];
        const double turn = Cross(at(a), at(i), at(c));
        bool ear = turn > 0;
        if (ear) {
            for (int k = next[c]; k != a; k = next[k]) {
                const Vector2& p = at(k);
                // Copies of the corners made by bridges lie on the triangle's own points and would
                // otherwise rule out valid ears.
                if (Same(p, at(a)) || Same(p, at(i)) || Same(p, at(c)))
                    continue;
                if (InTriangle(at(a), at(i), at(c), p)) {
                    ear = false;
                    break;
                }
            }
        }
        // A straight or folded-back vertex adds no area: it goes without a triangle. When a whole
        // round finds no ear (outlines that touch themselves), the next convex vertex goes anyway.
        const bool stuck = sinceEar > left;
        if (ear || (stuck && turn > 0)) {
            out.insert(out.end(), {ring[a], ring[i], ring[c]});
            drop(i);
            i = c;
            continue;
        }
        // If a further round after getting stuck meets no convex vertex either, the current one is
        // dropped without a triangle. Each drop shrinks the ring, so the loop is sure to end.
        if (turn == 0 || (stuck && sinceEar > 2 * left)) {
            drop(i);
            i = c;
            continue;
        }
        ++sinceEar;
        i = c;
    }
    // The last three points give a triangle only if they still turn left; a flat or reversed
    // remainder adds nothing.
    if (left == 3 && Cross(at(prev[i]), at(i), at(next[i])) > 0)
        out.insert(out.end(), {ring[prev[i]], ring[i], ring[next[i]]});
}

} // namespace

Triangulation PolygonTriangulation::Triangulate(const std::vector<std::vector<Vector2>>& paths) {
    Triangulation result;
    std::vector<std::vector<int>> rings;
    std::vector<double> areas;
    for (const auto& path : paths) {
        std::vector<int> ring;
        for (const Vector2& p : path) {
            ring.push_back(static_cast<int>(result.vertices.size()));
            result.vertices.push_back(p);
        }
        const double area = path.size() < 3 ? 0.0 : SignedArea(result.vertices, ring);
        // The path's points are already in vertices here. They stay there unreferenced, and the
        // indices of later paths count past them.
        if (area == 0.0)
            continue;
        if (area < 0)
            std::reverse(ring.begin(), ring.end()); // every ring counter-clockwise from here
        rings.push_back(std::move(ring));
        areas.push_back(std::fabs(area));
    }
    // Nesting: the rings each ring lies in, and the smallest of them (its direct container).
    const std::size_t n = rings.size();
    std::vector<int> depth(n, 0), parent(n, -1);
    for (std::size_t i = 0; i < n; ++i) {
        // One vertex can stand for the whole ring, because outlines are assumed not to cross.
        const Vector2& probe = result.vertices[rings[i][0]];
        for (std::size_t j = 0; j < n; ++j) {
            // A container must have the larger area, so two rings of equal area never count as
            // nested in each other.
            if (i == j || areas[j] <= areas[i] || !Inside(result.vertices, rings[j], probe))
                continue;
            ++depth[i];
            if (parent[i] < 0 || areas[j] < areas[parent[i]])
                parent[i] = static_cast<int>(j);
        }
    }
    for (std::size_t o = 0; o < n; ++o) {
        // Depth 0 is solid, 1 is a hole in it, 2 is an island inside that hole, and so on. An
        // island is triangulated as an outline of its own.
        if (depth[o] % 2 != 0)
            continue;
        std::vector<std::size_t> holes;
        for (std::size_t h = 0; h < n; ++h) {
            if (parent[h] == static_cast<int>(o) && depth[h] % 2 != 0)
                holes.push_back(h);
        }
        auto maxX = [&](std::size_t h) {
            float x = -std::numeric_limits<float>::infinity();
            for (int k : rings[h])
                x = std::max(x, result.vertices[k].x);
            return x;
        };
        // Holes are joined from the rightmost to the leftmost, so each one can also bridge to the
        // holes already merged into the ring.
        std::sort(holes.begin(), holes.end(),
                  [&](std::size_t a, std::size_t b) { return maxX(a) > maxX(b); });
        std::vector<int> ring = rings[o];
        std::vector<std::vector<int>> pending;
        // The list is filled backwards because the loop below takes from its end: holes reaching x
        // = 9 and x = 5 are stored as 5, 9, and 9 is joined first.
        for (auto it = holes.rbegin(); it != holes.rend(); ++it)
            pending.emplace_back(rings[*it].rbegin(), rings[*it].rend()); // clockwise, last joined first
        while (!pending.empty()) {
            std::vector<int> hole = std::move(pending.back());
            // The hole leaves pending before Bridge runs, so pending holds just the holes that are
            // still separate obstacles.
            pending.pop_back();
            Bridge(result.vertices, ring, hole, pending);
        }
        ClipEars(result.vertices, ring, result.triangles);
    }
    return result;
}

} // namespace Engine
