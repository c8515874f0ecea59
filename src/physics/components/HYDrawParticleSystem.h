#pragma once
// A particle drawer: a component on a particle system's object or below it, handed the system's
// records at every fixed step after the read-back.

#include <cstdint>
#include <memory>
#include <vector>

#include "physics/components/HYParticle.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/Ref.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Physics {

class HYParticleSystem;

class HYDrawParticleSystem : public Engine::Behaviour {
public:
    // Kept with the component; the sprite size does not use it.
    float ParticleDrawScale = 4.0f;
    // The particles this drawer draws when its system has two or more drawers.
    std::int32_t DrawParticlesWithThisUserData = 0;
    Engine::Ref<HYParticleSystem> sys;
    bool debug = false;

    // Remembers the system being drawn. Called by the system at its start.
    void Initialise(HYParticleSystem& partsys);
    // Draws these particles.
    virtual void UpdateParticles(const std::vector<std::shared_ptr<HYParticle>>& partdata);
    // Draws only the records of this drawer's user data, in their order; `multi` changes nothing.
    void UpdateParticles(const std::vector<std::shared_ptr<HYParticle>>& allpartdata, bool multi);
};

ORBINA_TYPE(HYDrawParticleSystem, "Orbina.Physics.HYDrawParticleSystem", "orbina_physics_components") {
    ORBINA_FIELD(ParticleDrawScale);
    ORBINA_FIELD(DrawParticlesWithThisUserData);
    ORBINA_FIELD(debug);
}

} // namespace Orbina::Physics
