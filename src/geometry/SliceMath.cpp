#include "geometry/SliceMath.h"

#include <cmath>

namespace Orbina::Modules::External::Slice2D {

namespace {

// Round half to even without depending on the floating-point environment's rounding mode.
double RoundHalfEven(double v) {
    if (!std::isfinite(v)) {
        return v;
    }
    double lower = std::floor(v);
    double diff = v - lower;
    if (diff > 0.5) {
        return lower + 1.0;
    }
    if (diff < 0.5) {
        return lower;
    }
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

// x on the grid of thousandths: x * 1000 in single precision, rounded to the nearest whole number
// with exact halves going to the even neighbour, divided by 1000 in single precision.
float SnapToGrid(float x) {
    const float scaled = x * 1000.0f;
    return static_cast<float>(RoundHalfEven(static_cast<double>(scaled))) / 1000.0f;
}

} // namespace

Vector2D SliceMath::GetCrossPoint(const Engine::Vector3& pt1, const Engine::Vector3& pt2,
                                  const Engine::Vector3& pt3, const Engine::Vector3& pt4) {
    const float dAx = pt2.x - pt1.x;
    const float dAy = pt2.y - pt1.y;
    const float dBx = pt4.x - pt3.x;
    const float dBy = pt4.y - pt3.y;
    const float den = dAx * dBy - dAy * dBx;
    if (den == 0.0f) {
        return Vector2D();
    }
    const float wx = pt3.x - pt1.x;
    const float wy = pt3.y - pt1.y;
    const float t = (wx * dBy - wy * dBx) / den;
    const float u = (wx * dAy - wy * dAx) / den;
    if (!(t > 0.0f && t < 1.0f && u > 0.0f && u < 1.0f)) {
        return Vector2D();
    }
    const float x = SnapToGrid(pt1.x + dAx * t);
    const float y = SnapToGrid(pt1.y + dAy * t);
    return Vector2D(x, y, t, u, "", den < 0.0f ? IntersectionType::IN : IntersectionType::OUT);
}

} // namespace Orbina::Modules::External::Slice2D
