#pragma once
// One particle as read back from a native particle system, the meaning content gives to particle
// user data, and the contact records of a particle system's own queries.

#include <cstdint>
#include <memory>

#include "platform/engine/Color.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Vector3.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Physics {

// Records are recycled through the system's pool: a field whose column was not read keeps what the
// record held before.
class HYParticle {
public:
    Engine::Vector3 Position; // z always 0
    Engine::Color _Color;     // channels 0 to 1
    float LifeTime = 0.0f;
    float Weight = 0.0f;
    Engine::Vector3 Velocity; // z always 0
    std::int32_t UserData = 0;
    std::shared_ptr<Engine::GameObject> go; // nothing sets it
};

enum class HYParticleType : std::int32_t { Normal = 0, Dirty = 1, Acid = 2 };

struct HYSystemFixPartContact {
    std::int32_t BodyIndex = 0;
    std::int32_t FixtureIndex = 0;
    std::int32_t ParticleIndex = 0;
    std::int32_t ParticleUserData = 0;
    Engine::Vector3 Normal;
    float Weight = 0.0f;
};

struct HYSystemPartPartContact {
    std::int32_t ParticleAIndex = 0;
    std::int32_t ParticleBIndex = 0;
    std::int32_t ParticleAUserData = 0;
    std::int32_t ParticleBUserData = 0;
};

ORBINA_TYPE(HYParticle, "Orbina.Physics.HYParticle", "orbina_physics_components") {
    ORBINA_FIELD(Position);
    ORBINA_FIELD(_Color);
    ORBINA_FIELD(LifeTime);
    ORBINA_FIELD(Weight);
    ORBINA_FIELD(Velocity);
    ORBINA_FIELD(UserData);
    ORBINA_FIELD(go);
}

ORBINA_TYPE(HYParticleType, "Orbina.Physics.HYParticleType", "orbina_physics_components") {
    ORBINA_ENUM_VALUE(Normal);
    ORBINA_ENUM_VALUE(Dirty);
    ORBINA_ENUM_VALUE(Acid);
}

ORBINA_TYPE(HYSystemFixPartContact, "Orbina.Physics.HYSystemFixPartContact", "orbina_physics_components") {
    ORBINA_FIELD(BodyIndex);
    ORBINA_FIELD(FixtureIndex);
    ORBINA_FIELD(ParticleIndex);
    ORBINA_FIELD(ParticleUserData);
    ORBINA_FIELD(Normal);
    ORBINA_FIELD(Weight);
}

ORBINA_TYPE(HYSystemPartPartContact, "Orbina.Physics.HYSystemPartPartContact", "orbina_physics_components") {
    ORBINA_FIELD(ParticleAIndex);
    ORBINA_FIELD(ParticleBIndex);
    ORBINA_FIELD(ParticleAUserData);
    ORBINA_FIELD(ParticleBUserData);
}

} // namespace Orbina::Physics
