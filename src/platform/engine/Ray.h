#pragma once
// A half-line: an origin and a unit direction.

#include <string>

#include "platform/engine/EngineTypes.h"
#include "platform/engine/Vector3.h"
#include "platform/runtime/TypeRegistry.h"

namespace Engine {

struct Ray {
    Vector3 origin;
    Vector3 direction{0.0f, 0.0f, 1.0f};

    Ray() = default;
    // The direction is normalised.
    Ray(const Vector3& origin_, const Vector3& direction_)
        : origin(origin_), direction(direction_.Normalized()) {}

    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

ORBINA_TYPE(Ray, "Vireo.Ray", "Vireo.CoreModule") {
    t.Constructor<Vector3, Vector3>();
    ORBINA_FIELD(origin);
    ORBINA_FIELD(direction);
    ORBINA_METHOD(GetPoint);
}

} // namespace Engine
