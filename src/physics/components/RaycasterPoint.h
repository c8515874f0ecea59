#pragma once
// A marker for the end points of a ray caster; the scene editor draws it as a wire sphere.

#include "platform/engine/Behaviour.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Physics {

class RaycasterPoint : public Engine::Behaviour {};

ORBINA_TYPE(RaycasterPoint, "Orbina.Physics.RaycasterPoint", "orbina_physics_components") {}

} // namespace Orbina::Physics
