/*
 * Checks the edge sweep against a brute-force walk over all edge pairs of two closed loops. The
 * sweep only proposes candidates: it may report pairs that do not meet, but must not miss one that
 * the exact meeting tests would see. Its results stay in the sweep object, sorted by first and
 * then second edge, and one object serves many calls in a row. Further cases bound the number of
 * surplus pairs and cover input that the sweep declines.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/EdgeSweep.h"
#include "geometry/PlanePolygon.h"
#include "geometry/SegmentCrossing.h"

namespace {

using Orbina::Geometry::PlanePolygon;
using Orbina::Geometry::Detail::EdgeSweep;
using Orbina::Geometry::Detail::MeetSegments;
using Orbina::Geometry::Detail::OnSegment;

// N points at radius(k) around (cx, cy), on the 1/1000 grid, then scaled and moved.
template <typename Radius>
PlanePolygon Radial(int n, double cx, double cy, double phase, Radius radius, float scale = 1.0f,
                    float dx = 0.0f) {
    PlanePolygon p;
    for (int k = 0; k < n; ++k) {
        const double a = phase + 2.0 * M_PI * k / n;
        const double r = radius(k);
        const float x = static_cast<float>(std::llround((cx + r * std::cos(a)) * 1000.0) / 1000.0);
        const float y = static_cast<float>(std::llround((cy + r * std::sin(a)) * 1000.0) / 1000.0);
        p.emplace_back(x * scale + dx, y * scale, 0.0f);
    }
    return p;
}

// Whether the meeting tests the clipper makes on a pair of edges would see anything: a proper
// crossing, a start point on the other edge, or any end point on the other edge.
bool TestsSeeAMeeting(const PlanePolygon& a, std::size_t d, const PlanePolygon& b, std::size_t e) {
    // Edge d runs from vertex d to the next one; the modulo closes the loop from the last vertex
    // back to the first.
    const auto& a1 = a[d];
    const auto& a2 = a[(d + 1) % a.size()];
    const auto& b1 = b[e];
    const auto& b2 = b[(e + 1) % b.size()];
    const auto meeting = MeetSegments(a1, a2, b1, b2);
    return meeting.crossing || meeting.p1OnQ || meeting.q1OnP || OnSegment(a1, b1, b2) ||
           OnSegment(a2, b1, b2) || OnSegment(b1, a1, a2) || OnSegment(b2, a1, a2);
}

TEST(EdgeSweep, FindsEveryPairTheMeetingTestsSeeInLoopOrder) {
    struct Case {
        std::string label;
        PlanePolygon a, b;
    };
    std::vector<Case> cases;
    // The circle's radius of 80 lies between the spikes' 60 and 100, so every flank of a spike
    // passes through it.
    auto spikes = [](int k) {
        return k % 2 == 0 ? 100.0 : 60.0;
    };
    auto circle = [](int) {
        return 80.0;
    };
    cases.push_back(
        {"spikes against a circle", Radial(256, 0, 0, 0.0, spikes), Radial(256, 3.7, 2.1, 0.01, circle)});
    // Through the spikes' tips and inner corners exactly: end points on edges, shared vertices.
    cases.push_back({"through the vertices", Radial(128, 0, 0, 0.0, spikes), Radial(128, 0, 0, 0.0, spikes)});
    // Near 50000 neighbouring floats are 1/256 apart, so the 1/1000 grid is rounded once more and
    // the vertices shift slightly off their curves.
    cases.push_back({"far out", Radial(200, 0, 0, 0.0, spikes, 1.0f, 5e4f),
                     Radial(200, 3.7, 2.1, 0.01, circle, 1.0f, 5e4f)});
    cases.push_back(
        {"tiny", Radial(200, 0, 0, 0.0, spikes, 1e-4f), Radial(200, 3.7, 2.1, 0.01, circle, 1e-4f)});
    // Axis-aligned squares whose sides run along each other.
    PlanePolygon square, shifted;
    // Both bottom sides lie on y = 0 in steps of 0.1, offset by half a step: the edge from 0 to
    // 0.1 overlaps the one from 0.05 to 0.15. The loops then close on opposite sides of that line.
    for (int k = 0; k <= 20; ++k) {
        square.emplace_back(static_cast<float>(k) * 0.1f, 0.0f, 0.0f);
        shifted.emplace_back(static_cast<float>(k) * 0.1f + 0.05f, 0.0f, 0.0f);
    }
    square.emplace_back(2.0f, 2.0f, 0.0f);
    square.emplace_back(0.0f, 2.0f, 0.0f);
    shifted.emplace_back(2.05f, -1.0f, 0.0f);
    shifted.emplace_back(0.05f, -1.0f, 0.0f);
    cases.push_back({"along each other", square, shifted});
    // The fixed seed makes a failing random case repeatable.
    std::mt19937 rng(99u);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int k = 0; k < 20; ++k) {
        std::vector<double> radii(96);
        for (double& r : radii) {
            r = 0.2 + 5.0 * unit(rng);
        }
        auto randomRadius = [&](int i) {
            return radii[static_cast<std::size_t>(i)];
        };
        cases.push_back({"random " + std::to_string(k), Radial(96, 0, 0, unit(rng), randomRadius),
                         Radial(96, unit(rng), unit(rng), unit(rng), randomRadius)});
    }

    EdgeSweep sweep;
    for (const Case& c : cases) {
        // In the second round the loop is swept against itself, where each edge also meets itself
        // and its neighbours at shared end points.
        for (const bool self : {false, true}) {
            const PlanePolygon& b = self ? c.a : c.b;
            ASSERT_TRUE(sweep.Find(c.a, b)) << c.label;
            EXPECT_TRUE(std::is_sorted(sweep.pairs.begin(), sweep.pairs.end())) << c.label;
            std::size_t seen = 0;
            for (std::size_t d = 0; d < c.a.size(); ++d) {
                for (std::size_t e = 0; e < b.size(); ++e) {
                    if (!TestsSeeAMeeting(c.a, d, b, e)) {
                        continue;
                    }
                    ++seen;
                    // The first edge fills the upper 32 bits and the second the lower, so sorting
                    // the keys gives loop order: edges 2 and 5 become 2 * 2^32 + 5.
                    const std::uint64_t key = static_cast<std::uint64_t>(d) << 32 | e;
                    EXPECT_TRUE(std::binary_search(sweep.pairs.begin(), sweep.pairs.end(), key))
                        << c.label << (self ? " (self)" : "") << ": edges " << d << " and " << e;
                }
            }
            // Guards against a case whose loops never meet, which would pass without testing
            // anything.
            EXPECT_GT(seen, 0u) << c.label;
        }
    }
}

TEST(EdgeSweep, LongSlantedEdgesPairOnlyWithEdgesNearTheirLine) {
    // Each spike edge's box holds dozens of the circle's short edges; its line passes near a few.
    const PlanePolygon spikes = Radial(1024, 0, 0, 0.0, [](int k) { return k % 2 == 0 ? 100.0 : 60.0; });
    const PlanePolygon circle = Radial(1024, 3.7, 2.1, 0.01, [](int) { return 80.0; });
    EdgeSweep sweep;
    ASSERT_TRUE(sweep.Find(spikes, circle));
    // The limit is 4096 pairs out of 1024 * 1024 possible ones. Against itself, each edge already
    // uses three of its four: itself and both neighbours.
    EXPECT_LT(sweep.pairs.size(), 4 * spikes.size());
    ASSERT_TRUE(sweep.Find(spikes, spikes));
    EXPECT_LT(sweep.pairs.size(), 4 * spikes.size());
}

TEST(EdgeSweep, NonFiniteCoordinatesLeaveThePairsToTheCaller) {
    PlanePolygon a = Radial(40, 0, 0, 0.0, [](int) { return 1.0; });
    const PlanePolygon b = Radial(40, 0.5, 0, 0.0, [](int) { return 1.0; });
    a[3].x = std::nanf("");
    EdgeSweep sweep;
    // False means that no answer was given, so the empty list must not be taken for "nothing
    // meets".
    EXPECT_FALSE(sweep.Find(a, b));
    EXPECT_TRUE(sweep.pairs.empty());
}

} // namespace
