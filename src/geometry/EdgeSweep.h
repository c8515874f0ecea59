#pragma once
// The pairs of edges of two polygons that can meet, found by a sweep over the edges' bounding
// boxes instead of a test of every pair: for boundaries with few meetings the search takes
// O(n log n) rather than O(n m). Of two edges whose boxes meet, a pair where one edge lies wholly
// on one side of the other's line is left out too: long slanted edges have large boxes that hold
// many edges they never come near.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/PlanePolygon.h"

namespace Orbina::Geometry::Detail {

// Below this many edge pairs every pair is tested: sorting would cost more than it saves.
constexpr std::size_t kSweepPairs = 64;

class EdgeSweep {
public:
    // The pairs (edge d of a, edge e of b; edge i runs from point i to the next) whose bounding
    // boxes meet and where neither edge has both ends on one side of the other's line, as
    // (d << 32 | e) in ascending order: the order of a loop over every pair, with the pairs that
    // cannot meet left out. Any way two edges meet (a proper crossing, an end point on the other
    // edge, an overlap) puts a point of one inside the other's box and a point of each on the
    // other's line; the boxes are grown by a margin far above the rounding of the meeting tests,
    // and an edge counts as off a line only when both its ends lie farther from it than the
    // largest rounding error of the float side tests (see SideSlack), so that no pair those tests
    // would count is missed. False, with no pairs, when a coordinate is not finite or a polygon is
    // too large to index: the caller then tests every pair.
    bool Find(const PlanePolygon& a, const PlanePolygon& b) {
        pairs.clear();
        if (a.size() >= (std::size_t{1} << 32) || b.size() >= (std::size_t{1} << 32)) {
            return false;
        }
        float scale = 0.0f;
        for (const PlanePolygon* poly : {&a, &b}) {
            for (const Engine::Vector3& p : *poly) {
                if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
                    return false;
                }
                scale = std::max({scale, std::fabs(p.x), std::fabs(p.y)});
            }
        }
        const float margin = scale * 1e-5f + 1e-30f;
        // Far below or above these scales the side products of the meeting tests could underflow
        // or overflow; only the boxes are compared there.
        const bool sides = scale > 1e-6f && scale < 1e15f;
        const double slack = SideSlack(scale);
        Boxes(a, margin, boxesA_);
        Boxes(b, margin, boxesB_);
        activeA_.clear();
        activeB_.clear();
        // Boxes enter by their left side; a box whose right side lies left of the entering box's
        // left side meets no box that enters later and leaves the active list.
        std::size_t i = 0;
        std::size_t j = 0;
        while (i < boxesA_.size() || j < boxesB_.size()) {
            const bool fromA =
                j == boxesB_.size() || (i < boxesA_.size() && boxesA_[i].minX <= boxesB_[j].minX);
            const Box& box = fromA ? boxesA_[i++] : boxesB_[j++];
            std::vector<const Box*>& others = fromA ? activeB_ : activeA_;
            std::size_t kept = 0;
            for (const Box* other : others) {
                if (other->maxX < box.minX) {
                    continue;
                }
                others[kept++] = other;
                if (box.minY <= other->maxY && other->minY <= box.maxY &&
                    (!sides || (!OffLine(box, *other, slack) && !OffLine(*other, box, slack)))) {
                    const std::uint64_t d = fromA ? box.index : other->index;
                    const std::uint64_t e = fromA ? other->index : box.index;
                    pairs.push_back(d << 32 | e);
                }
            }
            others.resize(kept);
            (fromA ? activeA_ : activeB_).push_back(&box);
        }
        std::sort(pairs.begin(), pairs.end());
        return true;
    }

    std::vector<std::uint64_t> pairs;

private:
    struct Box {
        float minX, maxX, minY, maxY;
        float x1, y1, x2, y2; // the edge
        std::uint32_t index;
    };

    // Above the rounding error of a float side test (the cross product of two differences of
    // points, or the triangle area) on points of |coordinate| <= scale: about 32 units of float
    // rounding times scale^2; this is over five times that.
    static double SideSlack(float scale) {
        const double s = scale;
        return 1e-5 * s * s;
    }

    // Both ends of `edge` lie beyond the slack on one side of the line through `line`.
    static bool OffLine(const Box& line, const Box& edge, double slack) {
        const double dx = static_cast<double>(line.x2) - line.x1;
        const double dy = static_cast<double>(line.y2) - line.y1;
        const double s1 =
            dx * (static_cast<double>(edge.y1) - line.y1) - dy * (static_cast<double>(edge.x1) - line.x1);
        const double s2 =
            dx * (static_cast<double>(edge.y2) - line.y1) - dy * (static_cast<double>(edge.x2) - line.x1);
        return (s1 > slack && s2 > slack) || (s1 < -slack && s2 < -slack);
    }

    // The boxes of the polygon's edges, each grown by `margin`, sorted by their left side.
    static void Boxes(const PlanePolygon& poly, float margin, std::vector<Box>& out) {
        out.clear();
        out.reserve(poly.size());
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const Engine::Vector3& p = poly[i];
            const Engine::Vector3& q = poly[i + 1 == poly.size() ? 0 : i + 1];
            out.push_back({std::min(p.x, q.x) - margin, std::max(p.x, q.x) + margin,
                           std::min(p.y, q.y) - margin, std::max(p.y, q.y) + margin, p.x, p.y, q.x, q.y,
                           static_cast<std::uint32_t>(i)});
        }
        std::sort(out.begin(), out.end(), [](const Box& l, const Box& r) { return l.minX < r.minX; });
    }

    std::vector<Box> boxesA_;
    std::vector<Box> boxesB_;
    std::vector<const Box*> activeA_;
    std::vector<const Box*> activeB_;
};

} // namespace Orbina::Geometry::Detail
