#pragma once
// The polygons the geometry benchmark decomposes, on a 1/1000 grid: a star, a random outline, a
// spiral band and a comb, each of any even size. The decomposer's tests pin the pieces of every one
// of them, so the benchmark's figures always describe the results the tests hold.

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "geometry/PolygonDecomposerAPI.h"

namespace Orbina::Bench {

struct GridPolygon {
    std::vector<long long> x, y; // thousandths
};

// N vertices at radius(k, angle) around (cx, cy), on the grid, counter-clockwise.
inline GridPolygon Radial(int n, double cx, double cy, double phase,
                          const std::function<double(int, double)>& radius) {
    GridPolygon g;
    for (int k = 0; k < n; ++k) {
        const double a = phase + 2.0 * M_PI * k / n;
        const double r = radius(k, a);
        g.x.push_back(std::llround((cx + r * std::cos(a)) * 1000.0));
        g.y.push_back(std::llround((cy + r * std::sin(a)) * 1000.0));
    }
    return g;
}

inline Geometry::VerticesPtr ToVertices(const GridPolygon& g) {
    auto v = std::make_shared<Geometry::Vertices>();
    v->reserve(g.x.size());
    for (std::size_t i = 0; i < g.x.size(); ++i) {
        v->emplace_back(static_cast<float>(g.x[i] / 1000.0), static_cast<float>(g.y[i] / 1000.0));
    }
    return v;
}

struct DecompositionShape {
    const char* name;
    GridPolygon (*make)(int n);
};

inline const DecompositionShape kDecompositionShapes[] = {
    // Alternating radii 100 and 60: half the vertices reflex.
    {"star",
     [](int n) {
         return Radial(n, 0, 0, 0.0, [](int k, double) { return k % 2 == 0 ? 100.0 : 60.0; });
     }},
    // Random radii between 20 and 100 (a fixed seed).
    {"random",
     [](int n) {
         std::vector<double> radii;
         std::uint64_t state = 0x9e3779b97f4a7c15ull;
         for (int k = 0; k < n; ++k) {
             state = state * 6364136223846793005ull + 1442695040888963407ull;
             radii.push_back(20.0 + 80.0 * static_cast<double>(state >> 11) / 9007199254740992.0);
         }
         return Radial(n, 0, 0, 0.0, [&radii](int k, double) { return radii[static_cast<std::size_t>(k)]; });
     }},
    // A band of width 2 wound three times, N / 2 points a side: every ray crosses many turns.
    {"spiral",
     [](int n) {
         GridPolygon g;
         const int side = n / 2;
         auto add = [&](int k, double offset) {
             const double t = 3.0 * 2.0 * M_PI * k / (side - 1);
             const double r = 10.0 + 5.0 * t / (2.0 * M_PI) + offset;
             g.x.push_back(std::llround(r * std::cos(t) * 1000.0));
             g.y.push_back(std::llround(r * std::sin(t) * 1000.0));
         };
         for (int k = 0; k < side; ++k) {
             add(k, 2.0);
         }
         for (int k = side - 1; k >= 0; --k) {
             add(k, 0.0);
         }
         return g;
     }},
    // A bar with N / 4 teeth.
    {"comb",
     [](int n) {
         GridPolygon g;
         const int teeth = n / 4;
         const long long length = teeth * 750LL - 250;
         g.x = {0, length};
         g.y = {0, 0};
         for (int t = teeth - 1; t >= 0; --t) {
             const long long x1 = t * 750LL + 500;
             const long long x0 = x1 - 500;
             g.x.insert(g.x.end(), {x1, x0});
             g.y.insert(g.y.end(), {3000, 3000});
             if (t > 0) {
                 g.x.insert(g.x.end(), {x0, x0 - 250});
                 g.y.insert(g.y.end(), {1000, 1000});
             }
         }
         return g;
     }},
};

} // namespace Orbina::Bench
