/*
 * Initialise must run before Update, since it stores the native listener handle that Update reads
 * from and the manager that turns body indices into components. Update puts a new fixture-fixture
 * list in place, fills and dispatches it record by record, and only then replaces the two particle
 * lists. A contact handler that reads those therefore still sees the previous update's particle
 * contacts.
 */
#pragma once
// Turns the native contact buffer of the last step into typed records and hands each
// fixture-fixture record to the contact handlers of its two bodies.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "physics/api/HYNativeTypes.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Vector3.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Physics {

class HYManager;

// Names bodies by their manager index instead of by pointer, so a record may outlive a body it
// mentions; look the index up with FindBody and expect null.
struct HYContactFixFix {
    std::int32_t BodyAIndex = 0;
    std::int32_t FixtureAIndex = 0;
    std::int32_t BodyBIndex = 0;
    std::int32_t FixtureBIndex = 0;
    // The points and the normal come from two-dimensional native values; Update sets their z to 0.
    Engine::Vector3 ManifoldPoint1;
    Engine::Vector3 ManifoldPoint2;
    Engine::Vector3 Normal;
    // Update dispatches records whatever this says, so a handler that cares about actual touching
    // must test it.
    bool IsTouching = false;
};

// Update only stores these records; no body handler is called for them.
struct HYContactPartFix {
    std::int32_t ParticleSystemIndex = 0;
    std::int32_t ParticleIndex = 0;
    std::int32_t BodyIndex = 0;
    std::int32_t FixtureIndex = 0;
    Engine::Vector3 Normal;
};

// One system index serves both particles, so a record describes a contact within a single particle
// system.
struct HYContactPartPart {
    std::int32_t ParticleSystemIndex = 0;
    std::int32_t ParticleAIndex = 0;
    std::int32_t ParticleBIndex = 0;
};

class HYContactListener {
public:
    // The widths passed here override the member defaults below. Those defaults equal the number
    // of values in each record as Update copies it: four indices, three x, y pairs and a flag make
    // 11; four indices and one pair make 6; three indices make 3.
    HYContactListener(std::int32_t ffWidth, std::int32_t pfWidth, std::int32_t ppWidth)
        : ff(ffWidth), pf(pfWidth), pp(ppWidth) {}

    NativeHandle ContactListenerPtr = nullptr;
    // Looked up in Initialise and locked on each update; without a manager the records are still
    // stored but reach no handler.
    Engine::Ref<HYManager> lpmanager;
    // Absent until the first update; each update replaces them.
    std::optional<std::vector<HYContactFixFix>> FixtureFixtureContacts;
    std::optional<std::vector<HYContactPartFix>> ParticleFixtureContacts;
    std::optional<std::vector<HYContactPartPart>> ParticleParticleContacts;
    std::int32_t ff = 11;
    std::int32_t pf = 6;
    std::int32_t pp = 3;

    NativeHandle GetPtr() const { return ContactListenerPtr; }
    void Initialise(NativeHandle world);
    // Exact comparison, so 0.5 or 2.0 reads as false.
    static bool floattoBool(float value) { return value == 1.0f; }
    void Update();
};

ORBINA_TYPE(HYContactFixFix, "Orbina.Physics.HYContactFixFix", "orbina_physics_components") {
    ORBINA_FIELD(BodyAIndex);
    ORBINA_FIELD(FixtureAIndex);
    ORBINA_FIELD(BodyBIndex);
    ORBINA_FIELD(FixtureBIndex);
    ORBINA_FIELD(ManifoldPoint1);
    ORBINA_FIELD(ManifoldPoint2);
    ORBINA_FIELD(Normal);
    ORBINA_FIELD(IsTouching);
}

ORBINA_TYPE(HYContactPartFix, "Orbina.Physics.HYContactPartFix", "orbina_physics_components") {
    ORBINA_FIELD(ParticleSystemIndex);
    ORBINA_FIELD(ParticleIndex);
    ORBINA_FIELD(BodyIndex);
    ORBINA_FIELD(FixtureIndex);
    ORBINA_FIELD(Normal);
}

ORBINA_TYPE(HYContactPartPart, "Orbina.Physics.HYContactPartPart", "orbina_physics_components") {
    ORBINA_FIELD(ParticleSystemIndex);
    ORBINA_FIELD(ParticleAIndex);
    ORBINA_FIELD(ParticleBIndex);
}

// Only the contact lists and Update are registered; the native handle, the manager reference and
// the widths are not.
ORBINA_TYPE(HYContactListener, "Orbina.Physics.HYContactListener", "orbina_physics_components") {
    ORBINA_FIELD(FixtureFixtureContacts);
    ORBINA_FIELD(ParticleFixtureContacts);
    ORBINA_FIELD(ParticleParticleContacts);
    ORBINA_METHOD(Update);
}

} // namespace Orbina::Physics
