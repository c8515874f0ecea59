#pragma once
// Small builders shared by the geometry tests.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "geometry/PlanePolygon.h"
#include "geometry/PolygonDecomposerAPI.h"

namespace GeometryTest {

using Orbina::Geometry::PlanePolygon;
using Orbina::Geometry::PlanePolygonPtr;
using Orbina::Geometry::Vertices;
using Orbina::Geometry::VerticesPtr;

inline PlanePolygon Poly(std::initializer_list<std::pair<float, float>> points) {
    PlanePolygon poly;
    for (const auto& [x, y] : points) {
        poly.emplace_back(x, y, 0.0f);
    }
    return poly;
}

inline PlanePolygonPtr PolyPtr(std::initializer_list<std::pair<float, float>> points) {
    return std::make_shared<PlanePolygon>(Poly(points));
}

inline VerticesPtr Verts(std::initializer_list<std::pair<float, float>> points) {
    auto v = std::make_shared<Vertices>();
    for (const auto& [x, y] : points) {
        v->emplace_back(x, y);
    }
    return v;
}

inline std::vector<std::pair<float, float>> Points(const PlanePolygon& poly) {
    std::vector<std::pair<float, float>> out;
    for (const auto& p : poly) {
        out.emplace_back(p.x, p.y);
    }
    return out;
}

inline std::vector<std::pair<float, float>> Points(const Vertices& poly) {
    std::vector<std::pair<float, float>> out;
    for (const auto& p : poly) {
        out.emplace_back(p.x, p.y);
    }
    return out;
}

// Signed area (positive counter-clockwise), in double precision.
template <typename Points>
double SignedArea(const Points& poly) {
    double sum = 0.0;
    const std::size_t n = poly.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto& a = poly[i];
        const auto& b = poly[(i + 1) % n];
        sum += static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x;
    }
    return 0.5 * sum;
}

// A digest of a list of result polygons: their count, then each one's size and every coordinate's
// exact bits, in order. Property corpora pin theirs, so that a change of a search that moves any
// result, or the order of polygons or points, shows.
struct ResultDigest {
    std::uint64_t value = 14695981039346656037ull;
    void Add(std::uint64_t x) { value = (value ^ x) * 1099511628211ull; }
    void Add(float f) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        Add(static_cast<std::uint64_t>(bits));
    }
    void Add(const Engine::Vector3& p) {
        Add(p.x);
        Add(p.y);
        Add(p.z);
    }
    void Add(const Engine::Vector2& p) {
        Add(p.x);
        Add(p.y);
    }
    template <typename PolygonPtr>
    void Add(const std::vector<PolygonPtr>& result) {
        Add(static_cast<std::uint64_t>(result.size()));
        for (const auto& poly : result) {
            Add(static_cast<std::uint64_t>(poly->size()));
            for (const auto& p : *poly) {
                Add(p);
            }
        }
    }
};

} // namespace GeometryTest
