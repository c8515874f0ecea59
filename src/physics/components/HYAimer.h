#pragma once
// Aimers push or launch towards a target point: the accelerators and the spawners derive from
// HYAimer; HYTarget is the point they aim at.

#include <memory>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Color.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Vector3.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Physics {

class HYTarget;

class HYAimer : public Engine::Behaviour {
public:
    bool Active = true;
    std::shared_ptr<HYTarget> target;
    Engine::Color _Color{1.0f, 1.0f, 1.0f, 1.0f};

    // The target's world position minus this component's, not normalised: the push and launch
    // direction.
    Engine::Vector3 getdiff() const;

protected:
    HYAimer() = default;
    HYAimer(const HYAimer&) = default;
};

class HYTarget : public Engine::Behaviour {
public:
    // The half arms of the cross the scene editor draws through the point.
    Engine::Vector3 Vert{0.0f, 0.5f, 0.0f};
    Engine::Vector3 Horz{0.5f, 0.0f, 0.0f};
    Engine::Ref<HYAimer> aimer;
};

ORBINA_TYPE(HYAimer, "Orbina.Physics.HYAimer", "orbina_physics_components") {
    ORBINA_FIELD(Active);
    ORBINA_FIELD(target);
    ORBINA_FIELD(_Color);
    ORBINA_METHOD(getdiff);
}

ORBINA_TYPE(HYTarget, "Orbina.Physics.HYTarget", "orbina_physics_components") {
    ORBINA_FIELD(Vert);
    ORBINA_FIELD(Horz);
}

} // namespace Orbina::Physics
