#pragma once
// Plane polygons: ordered point lists closed from the last point back to the first. Only x and y take
// part in any test; z is carried along. The lists are shared and mutable: several operations reverse a
// caller's list in place to make it counter-clockwise, and callers rely on seeing that.

#include <memory>
#include <vector>

#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"

namespace Orbina::Geometry {

using PlanePolygon = std::vector<Engine::Vector3>;
using PlanePolygonPtr = std::shared_ptr<PlanePolygon>;

} // namespace Orbina::Geometry
