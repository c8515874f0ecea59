#pragma once
// Values that cross the boundary to the native physics library unchanged.

#include <cstdint>

namespace Orbina::Physics {

// An opaque, pointer-sized name of a native object (world, body, fixture, shape, joint, particle
// system, particle group, contact listener); null means none. Never looked into, only passed back.
using NativeHandle = void*;

enum class HYBodyTypes : std::int32_t {
    Static = 0,
    Dynamic = 1,
    Kinematic = 2,
};

enum class HYShapeTypes : std::int32_t {
    Box = 0,
    Polygon = 0,
    Circle = 1,
    Edge = 2,
    ChainShape = 3,
};

enum class HYRaycastModes : std::int32_t {
    HitAnything = 0,
    HitEverything = 1,
    FindNearest = 2,
};

} // namespace Orbina::Physics
