#pragma once
// The proper-crossing test of two segments, inline for the clipper's loop over every pair of edges.
// Only for this library's own sources: they are compiled without fused multiply-adds, which the
// exact sign tests rely on.

#include "platform/engine/Vector3.h"

namespace Orbina::Geometry::Detail {

// Segments p1-p2 and q1-q2 cross properly: each has the other's end points strictly on opposite
// sides of its line.
inline bool ProperCrossing(const Engine::Vector3& p1, const Engine::Vector3& p2, const Engine::Vector3& q1,
                           const Engine::Vector3& q2) {
    const float dx = p2.x - p1.x;
    const float dy = p2.y - p1.y;
    const float c1 = (q1.x - p1.x) * dy - (q1.y - p1.y) * dx;
    const float c2 = (q2.x - p1.x) * dy - (q2.y - p1.y) * dx;
    if (!(c1 * c2 < 0.0f)) {
        return false;
    }
    const float ex = q2.x - q1.x;
    const float ey = q2.y - q1.y;
    const float c3 = (p1.x - q1.x) * ey - (p1.y - q1.y) * ex;
    const float c4 = (p2.x - q1.x) * ey - (p2.y - q1.y) * ex;
    return c3 * c4 < 0.0f;
}

} // namespace Orbina::Geometry::Detail
