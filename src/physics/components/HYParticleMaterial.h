#pragma once
// Material assets of particle groups: check-box settings turned into the native particle and group
// flag words.

#include <cstdint>

#include "platform/engine/Object.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Physics {

class HYParticleMaterial : public Engine::Object {
public:
    bool water = false; // the plain fluid: no flag of its own
    bool powder = false;
    bool viscous = false;
    bool tensile = false;
    bool spring = false;
    bool elastic = false;
    bool wall = false;
    bool colorMixing = false;
    bool barrier = false;
    bool staticPressure = false;
    bool reactive = false;
    bool repulsive = false;
    bool zombie = false;
    bool particleContactListener = false;
    bool fixtureContactListener = false;

    // The particle flag word of the set choices.
    std::int32_t GetInt() const;
};

class HYParticleGroupMaterial : public Engine::Object {
public:
    bool solid = false;
    bool rigid = false;

    // The group flag word: 1 for solid, 2 for rigid.
    std::int32_t GetInt() const { return (solid ? 1 : 0) | (rigid ? 2 : 0); }
};

ORBINA_TYPE(HYParticleMaterial, "Orbina.Physics.HYParticleMaterial", "orbina_physics_components") {
    t.Base<Engine::Object>();
    ORBINA_FIELD(water);
    ORBINA_FIELD(powder);
    ORBINA_FIELD(viscous);
    ORBINA_FIELD(tensile);
    ORBINA_FIELD(spring);
    ORBINA_FIELD(elastic);
    ORBINA_FIELD(wall);
    ORBINA_FIELD(colorMixing);
    ORBINA_FIELD(barrier);
    ORBINA_FIELD(staticPressure);
    ORBINA_FIELD(reactive);
    ORBINA_FIELD(repulsive);
    ORBINA_FIELD(zombie);
    ORBINA_FIELD(particleContactListener);
    ORBINA_FIELD(fixtureContactListener);
    ORBINA_METHOD(GetInt);
}

ORBINA_TYPE(HYParticleGroupMaterial, "Orbina.Physics.HYParticleGroupMaterial", "orbina_physics_components") {
    t.Base<Engine::Object>();
    ORBINA_FIELD(solid);
    ORBINA_FIELD(rigid);
    ORBINA_METHOD(GetInt);
}

} // namespace Orbina::Physics
