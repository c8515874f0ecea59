/*
 * Registers the body kinds and raycast modes with the type registry, value by value; a new
 * enumerator needs its own line here to be registered.
 */
#pragma once
// The binding's value kinds as scripts see them.

#include "physics/api/HYNativeTypes.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Physics {

ORBINA_TYPE(HYBodyTypes, "Orbina.Physics.HYBodyTypes", "orbina_physics_components") {
    ORBINA_ENUM_VALUE(Static);
    ORBINA_ENUM_VALUE(Dynamic);
    ORBINA_ENUM_VALUE(Kinematic);
}

ORBINA_TYPE(HYRaycastModes, "Orbina.Physics.HYRaycastModes", "orbina_physics_components") {
    ORBINA_ENUM_VALUE(HitAnything);
    ORBINA_ENUM_VALUE(HitEverything);
    ORBINA_ENUM_VALUE(FindNearest);
}

} // namespace Orbina::Physics
