/*
 * Declares a scene component that turns two objects' positions into one ray query and returns the
 * hits as plain records. Start looks up the manager, and RaycastWorld looks again if it is still
 * missing. The end positions are read at each call, so moved objects need no refresh, and no
 * result is kept between calls.
 */
#pragma once
// Casts a ray between two scene points through the manager's world; fixture hits come first.

#include <cstdint>
#include <memory>
#include <vector>

#include "physics/components/HYPhysicsTypes.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Vector3.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Physics {

class HYManager;

enum class HYRayCastHitType : std::int32_t { HYFixture = 0, HYParticle = 1 };

// Position and Normal come from a planar cast, so their z is set to 0.
struct HYRayCastHit {
    HYRayCastHitType WhatDidIHit = HYRayCastHitType::HYFixture;
    std::int32_t ParentIndex = 0;
    Engine::Vector3 Position;
    Engine::Vector3 Normal;
    std::int32_t Index = 0;
    float Fraction = 0.0f;
};

class HYRayCaster : public Engine::Behaviour {
public:
    bool QueryParticleSystem = true;
    HYRaycastModes Mode = HYRaycastModes::HitEverything;
    // Both ends must be alive when RaycastWorld runs, or it throws a NullReferenceException.
    std::shared_ptr<Engine::GameObject> StartPoint;
    std::shared_ptr<Engine::GameObject> EndPoint;
    // Not registered as a field below; found at run time.
    Engine::Ref<HYManager> lpman;

    std::vector<HYRayCastHit> RaycastWorld();
    void Start() override;
};

ORBINA_TYPE(HYRayCastHitType, "Orbina.Physics.HYRayCastHitType", "orbina_physics_components") {
    ORBINA_ENUM_VALUE(HYFixture);
    ORBINA_ENUM_VALUE(HYParticle);
}

ORBINA_TYPE(HYRayCastHit, "Orbina.Physics.HYRayCastHit", "orbina_physics_components") {
    ORBINA_FIELD(WhatDidIHit);
    ORBINA_FIELD(ParentIndex);
    ORBINA_FIELD(Position);
    ORBINA_FIELD(Normal);
    ORBINA_FIELD(Index);
    ORBINA_FIELD(Fraction);
}

ORBINA_TYPE(HYRayCaster, "Orbina.Physics.HYRayCaster", "orbina_physics_components") {
    ORBINA_FIELD(QueryParticleSystem);
    ORBINA_FIELD(Mode);
    ORBINA_FIELD(StartPoint);
    ORBINA_FIELD(EndPoint);
    ORBINA_METHOD(RaycastWorld);
}

} // namespace Orbina::Physics
