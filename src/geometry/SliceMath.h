#pragma once

#include "geometry/Vector2D.h"
#include "platform/engine/Vector3.h"

namespace Orbina::Modules::External::Slice2D {

class SliceMath {
public:
    SliceMath() = delete;

    // Crossing of edge A (pt1 to pt2) with edge B (pt3 to pt4), strictly inside both edges, with its
    // point on the 1/1000 grid and its parameters along both edges. IN when edge A enters B there
    // (both polygons counter-clockwise), OUT when it leaves. Parallel or degenerate edges, and
    // crossings at or beyond an edge end, give the empty record (0, 0) of kind NONE.
    static Vector2D GetCrossPoint(const Engine::Vector3& pt1, const Engine::Vector3& pt2,
                                  const Engine::Vector3& pt3, const Engine::Vector3& pt4);
};

} // namespace Orbina::Modules::External::Slice2D
