// Times the Weiler-Atherton clipper beside Clipper on the same polygons (on the same 1/1000 grid),
// interleaved (medians of rounds), and the growth in N of the convex decomposition. Prints one line
// per case.
//
//   geometry_bench [--quick]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <polyclipping/clipper.hpp>

#include "DecompositionShapes.h"
#include "geometry/DecomposerLineSearches.h"
#include "geometry/PolygonDecomposerAPI.h"
#include "geometry/WeilerAthertonClipper.h"
#include "platform/engine/Debug.h"

namespace {

using Orbina::Bench::GridPolygon;
using Orbina::Bench::Radial;
using Orbina::Geometry::PlanePolygon;
using Orbina::Geometry::PlanePolygonPtr;
using Orbina::Geometry::PolygonDecomposerAPI;
using Orbina::Modules::External::Slice2D::PolyCollectionType;
using Orbina::Modules::External::Slice2D::WeilerAthertonClipper;

PlanePolygonPtr ToPlane(const GridPolygon& g) {
    auto p = std::make_shared<PlanePolygon>();
    p->reserve(g.x.size());
    for (std::size_t i = 0; i < g.x.size(); ++i) {
        p->emplace_back(static_cast<float>(g.x[i] / 1000.0), static_cast<float>(g.y[i] / 1000.0), 0.0f);
    }
    return p;
}

ClipperLib::Path ToPath(const GridPolygon& g) {
    ClipperLib::Path path;
    path.reserve(g.x.size());
    for (std::size_t i = 0; i < g.x.size(); ++i) {
        path.emplace_back(g.x[i], g.y[i]);
    }
    return path;
}

// Mean time of one call in microseconds: repeats until minSeconds have passed (at least twice).
double TimeMicros(const std::function<void()>& call, double minSeconds) {
    using Clock = std::chrono::steady_clock;
    int reps = 0;
    const auto start = Clock::now();
    double elapsed = 0.0;
    do {
        call();
        ++reps;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < minSeconds || reps < 2);
    return elapsed * 1e6 / reps;
}

// The two calls timed in interleaved rounds (A B A B ...): the median of each one's round means.
std::pair<double, double> Interleaved(const std::function<void()>& a, const std::function<void()>& b,
                                      double minSeconds) {
    constexpr int kRounds = 7;
    a(); // warm-up: the working lists reach their size
    b();
    std::vector<double> ta, tb;
    for (int round = 0; round < kRounds; ++round) {
        ta.push_back(TimeMicros(a, minSeconds / kRounds));
        tb.push_back(TimeMicros(b, minSeconds / kRounds));
    }
    std::sort(ta.begin(), ta.end());
    std::sort(tb.begin(), tb.end());
    return {ta[kRounds / 2], tb[kRounds / 2]};
}

double SignedArea(const PlanePolygon& p) {
    double s = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const auto& a = p[i];
        const auto& b = p[(i + 1) % p.size()];
        s += static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x;
    }
    return 0.5 * s;
}

} // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const double minSeconds = quick ? 0.02 : 0.25;
    Engine::Debug::SetStdoutEnabled(false);

    struct Shape {
        const char* name;
        std::function<GridPolygon(int)> a;
        std::function<GridPolygon(int)> b;
    };
    const Shape shapes[] = {
        // Smooth five-armed stars, the clip shifted and turned: 10 to 20 crossings whatever N is.
        {"star",
         [](int n) {
             return Radial(n, 0, 0, 0.0, [](int, double a) { return 100.0 * (1.0 + 0.3 * std::sin(5 * a)); });
         },
         [](int n) {
             return Radial(n, 40.0, 15.0, 0.3,
                           [](int, double a) { return 80.0 * (1.0 + 0.3 * std::sin(5 * a)); });
         }},
        // Alternating long and short radii against a circle through the spikes: about N crossings.
        {"spiky",
         [](int n) { return Radial(n, 0, 0, 0.0, [](int k, double) { return k % 2 == 0 ? 100.0 : 60.0; }); },
         [](int n) {
             return Radial(n, 3.7, 2.1, 0.01, [](int, double) { return 80.0; });
         }},
    };
    struct Op {
        const char* name;
        PolyCollectionType ours;
        ClipperLib::ClipType theirs;
    };
    const Op ops[] = {{"A-B", PolyCollectionType::ASUBB, ClipperLib::ctDifference},
                      {"A+B", PolyCollectionType::AUNIONB, ClipperLib::ctUnion}};

    std::printf(
        "clipping (mean time of one call; ratio = ours / Clipper; area = |ours - Clipper| / Clipper)\n");
    std::printf("%-7s %-4s %6s %13s %13s %8s %7s %10s\n", "shape", "op", "N", "ours (us)", "Clipper (us)",
                "ratio", "rings", "area diff");
    WeilerAthertonClipper clipper;
    for (const Shape& shape : shapes) {
        for (const Op& op : ops) {
            for (int n = 8; n <= 4096; n *= 2) {
                const GridPolygon ga = shape.a(n);
                const GridPolygon gb = shape.b(n);
                const PlanePolygonPtr a = ToPlane(ga);
                const PlanePolygonPtr b = ToPlane(gb);
                const ClipperLib::Path pa = ToPath(ga);
                const ClipperLib::Path pb = ToPath(gb);

                std::vector<PlanePolygonPtr> ours;
                ClipperLib::Paths theirs;
                const auto [oursUs, theirsUs] = Interleaved(
                    [&] {
                        // Fresh copies: the clipper may reverse its arguments in place.
                        ours = clipper.WeilerAtherton(std::make_shared<PlanePolygon>(*a),
                                                      std::make_shared<PlanePolygon>(*b), op.ours);
                    },
                    [&] {
                        ClipperLib::Clipper c;
                        c.AddPath(pa, ClipperLib::ptSubject, true);
                        c.AddPath(pb, ClipperLib::ptClip, true);
                        theirs.clear();
                        c.Execute(op.theirs, theirs, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
                    },
                    minSeconds);
                double oursArea = 0.0;
                for (const auto& p : ours) {
                    oursArea -= SignedArea(*p); // our rings run clockwise
                }
                double theirsArea = 0.0;
                for (const auto& p : theirs) {
                    theirsArea += ClipperLib::Area(p) / 1e6;
                }
                std::printf("%-7s %-4s %6d %13.1f %13.1f %8.2f %3zu/%-3zu %10.2e\n", shape.name, op.name, n,
                            oursUs, theirsUs, oursUs / theirsUs, ours.size(), theirs.size(),
                            std::fabs(oursArea - theirsArea) / std::fabs(theirsArea));
            }
        }
    }

    // No Debian library splits into convex pieces of at most 8 vertices, so the decomposition has no
    // peer here: the table gives its growth in N instead, with the exponent fitted from N = 64 up and
    // from N = 1,024 up (below 128 vertices a part is split as a list, whose growth is steeper).
    std::printf("\nconvex decomposition (pieces of at most 8 vertices), time per polygon\n");
    std::printf("%-7s %6s %13s %8s\n", "shape", "N", "time (us)", "pieces");
    // Least-squares slope of log time over log N, for N = first up to `last`.
    auto slope = [](const std::vector<int>& ns, const std::vector<double>& times, int first, int last) {
        double count = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (std::size_t i = 0; i < ns.size(); ++i) {
            if (ns[i] < first || ns[i] > last) {
                continue;
            }
            const double x = std::log(static_cast<double>(ns[i]));
            const double y = std::log(times[i]);
            count += 1;
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
        }
        return (count * sxy - sx * sy) / (count * sxx - sx * sx);
    };
    for (const Orbina::Bench::DecompositionShape& shape : Orbina::Bench::kDecompositionShapes) {
        std::vector<int> ns;
        std::vector<double> times;
        for (int n = 16; n <= 16384; n *= 2) {
            const Orbina::Geometry::VerticesPtr v = Orbina::Bench::ToVertices(shape.make(n));
            std::size_t pieces = 0;
            const double us =
                TimeMicros([&] { pieces = PolygonDecomposerAPI::DecomposePolygon(v).size(); }, minSeconds);
            std::printf("%-7s %6d %13.1f %8zu\n", shape.name, n, us, pieces);
            ns.push_back(n);
            times.push_back(us);
        }
        std::printf(
            "%-7s time grows as N^%.2f (N = 64 .. 4096), N^%.2f (N = 64 .. 16384), N^%.2f (N = 1024 .. "
            "16384)\n",
            shape.name, slope(ns, times, 64, 4096), slope(ns, times, 64, 16384),
            slope(ns, times, 1024, 16384));
    }

    // The decomposition's line searches alone, over a tree of the whole polygon: from every reflex
    // vertex the two nearest crossings of its extended edges and the blocking-edge searches of the
    // diagonals to the vertices they name. Searches that each cost O(log N) grow as N log N in all,
    // N^1.12 from 1,024 to 16,384.
    std::printf("\ndecomposition line searches from every reflex vertex (crossings, blocking edges)\n");
    std::printf("%-7s %6s %13s %8s %15s\n", "shape", "N", "time (us)", "searches", "ns per search");
    for (const Orbina::Bench::DecompositionShape& shape : Orbina::Bench::kDecompositionShapes) {
        std::vector<int> ns;
        std::vector<double> times;
        for (int n = 128; n <= 16384; n *= 2) {
            const Orbina::Geometry::VerticesPtr v = Orbina::Bench::ToVertices(shape.make(n));
            std::size_t searches = 0;
            const double us = TimeMicros(
                [&] {
                    searches = 0;
                    for (const auto& r : Orbina::Geometry::SearchFromReflexVertices(*v)) {
                        searches += 2 + (r.lowerFound ? 1 : 0) + (r.upperFound ? 1 : 0);
                    }
                },
                minSeconds);
            std::printf("%-7s %6d %13.1f %8zu %15.1f\n", shape.name, n, us, searches,
                        us * 1e3 / static_cast<double>(std::max<std::size_t>(searches, 1)));
            ns.push_back(n);
            times.push_back(us);
        }
        std::printf("%-7s line searches grow as N^%.2f (N = 1024 .. 16384; N log N: N^1.12)\n", shape.name,
                    slope(ns, times, 1024, 16384));
    }
    return 0;
}
