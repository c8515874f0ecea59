#pragma once
// The proper-crossing and point-on-segment tests, inline for the clipper's loop over every pair of
// edges.
// Only for this library's own sources: they are compiled without fused multiply-adds, which the
// exact sign tests rely on.

#include <algorithm>

#include "platform/engine/Vector3.h"

namespace Orbina::Geometry::Detail {

inline bool InBox(const Engine::Vector3& point, const Engine::Vector3& pt1, const Engine::Vector3& pt2) {
    return std::min(pt1.x, pt2.x) <= point.x && point.x <= std::max(pt1.x, pt2.x) &&
           std::min(pt1.y, pt2.y) <= point.y && point.y <= std::max(pt1.y, pt2.y);
}

// How two segments p1-p2 and q1-q2 meet: whether they cross properly (each has the other's end
// points strictly on opposite sides of its line) and, when not, whether the start point of either
// lies on the other (closed) segment.
struct SegmentMeeting {
    bool crossing = false;
    bool p1OnQ = false;
    bool q1OnP = false;
};

inline SegmentMeeting MeetSegments(const Engine::Vector3& p1, const Engine::Vector3& p2,
                                   const Engine::Vector3& q1, const Engine::Vector3& q2) {
    SegmentMeeting meeting;
    const float dx = p2.x - p1.x;
    const float dy = p2.y - p1.y;
    const float c1 = (q1.x - p1.x) * dy - (q1.y - p1.y) * dx;
    const float c2 = (q2.x - p1.x) * dy - (q2.y - p1.y) * dx;
    // Both ends of q strictly on one side of p's line: q touches nothing of p. The common case.
    if (c1 * c2 > 0.0f) {
        return meeting;
    }
    const float ex = q2.x - q1.x;
    const float ey = q2.y - q1.y;
    const float c3 = (p1.x - q1.x) * ey - (p1.y - q1.y) * ex;
    const float c4 = (p2.x - q1.x) * ey - (p2.y - q1.y) * ex;
    if (c1 * c2 < 0.0f && c3 * c4 < 0.0f) {
        meeting.crossing = true;
        return meeting;
    }
    meeting.p1OnQ = c3 == 0.0f && InBox(p1, q1, q2);
    meeting.q1OnP = c1 == 0.0f && InBox(q1, p1, p2);
    return meeting;
}

// Segments p1-p2 and q1-q2 cross properly: touching at an end point, an end point lying on the
// other segment and collinear overlap are not crossings.
inline bool ProperCrossing(const Engine::Vector3& p1, const Engine::Vector3& p2, const Engine::Vector3& q1,
                           const Engine::Vector3& q2) {
    return MeetSegments(p1, p2, q1, q2).crossing;
}

// The point lies on the closed segment pt1-pt2: inside its bounding box (bounds inclusive) and
// exactly on its line.
inline bool OnSegment(const Engine::Vector3& point, const Engine::Vector3& pt1, const Engine::Vector3& pt2) {
    return InBox(point, pt1, pt2) &&
           (pt2.x - pt1.x) * (point.y - pt1.y) - (pt2.y - pt1.y) * (point.x - pt1.x) == 0.0f;
}

} // namespace Orbina::Geometry::Detail
