#pragma once
// The winding test shared by the polygon relationship tests, the clipper and the physics shape
// builder. It lives here, below both, so that geometry never has to reach into physics.

#include <cstddef>
#include <vector>

namespace Orbina::Geometry {

// True when the sum over all edges of (x(i+1) - x(i)) * (y(i+1) + y(i)), the last edge closing to
// point 0, is below 0: a strictly positive signed area, i.e. counter-clockwise. Summed in single
// precision in index order, so borderline lists classify the same way everywhere.
template <typename Point>
bool CheckAntiClockwise(const std::vector<Point>& points) {
    const std::size_t n = points.size();
    float sum = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const Point& a = points[i];
        const Point& b = points[i + 1 == n ? 0 : i + 1];
        sum += (b.x - a.x) * (b.y + a.y);
    }
    return sum < 0.0f;
}

} // namespace Orbina::Geometry
