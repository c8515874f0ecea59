#pragma once
// A particle fluid in the scene's physics world: created by the manager at its start-up with its
// place in the manager's list as index, it pours the particle groups placed for it, finds its
// drawers, and at each fixed step reads every particle back into pooled records that it hands to
// those drawers.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "physics/api/HYNativeTypes.h"
#include "physics/components/HYParticle.h"
#include "physics/components/ObjectPool.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Physics {

class HYDrawParticleSystem;
class HYNativeParticleDetails;

class HYParticleSystem : public Engine::Behaviour {
public:
    std::int32_t Index = 0;
    float ParticleRadius = 0.1f;
    float Damping = 0.6f;
    float GravityScale = 1.0f;
    bool DestroyByAgeAllowed = true;
    std::vector<Engine::Ref<HYDrawParticleSystem>> Drawers;
    // 0 or less sets no limit.
    std::int32_t ParticleAmountLimit = 0;
    bool GetPositions = true;
    bool GetColors = true;
    bool GetLifeTimes = false;
    bool GetWeights = false;
    bool GetVelocities = false;
    bool GetUserData = false;
    // Kept with the component; the library is not given them.
    float SurfaceTensionNormalStrenght = 0.2f;
    float SurfaceTensionPressureStrenght = 0.2f;
    float ViscousStrenght = 1.0f;
    // The records of the last read-back; absent before the first. After a step's drawing they are
    // back in the pool too, so their fields change at the next read-back.
    std::optional<std::vector<std::shared_ptr<HYParticle>>> Particles;
    ObjectPool<HYParticle> HYParticlePool;
    NativeHandle PartSysPtr = nullptr;

    // Creates the native system, its start-up groups and drawers. Called by the manager.
    void Initialise(NativeHandle world, bool debug, std::int32_t index);
    NativeHandle GetPtr() const { return PartSysPtr; }
    void Save() {}
    // Reads every particle back into Particles, for the columns switched on.
    void UpdateData();
    // The particles inside a native shape placed at the transform's world position and turned by
    // its rotation about z: [n, indices...].
    std::vector<std::int32_t> GetParticlesInShape(NativeHandle shape, const Engine::Transform& transform);
    // One record per listed particle (the index array's count), holding the requested columns. The
    // records belong to the caller. Entries the library gave no details for are default records.
    std::vector<std::shared_ptr<HYParticle>> GetSelectedPartDetails(const std::vector<std::int32_t>& indices,
                                                                    bool position, bool color, bool age,
                                                                    bool weight, bool velocity,
                                                                    bool userdata);
    std::vector<HYSystemFixPartContact> GetBodyContacts();
    std::vector<HYSystemPartPartContact> GetParticleContacts();

    void FixedUpdate() override;

private:
    // Takes `count` records from the pool into the front of `into` and fills them from the details.
    void Decode(const HYNativeParticleDetails& details, std::vector<std::shared_ptr<HYParticle>>& into,
                std::size_t count);
};

ORBINA_TYPE(HYParticleSystem, "Orbina.Physics.HYParticleSystem", "orbina_physics_components") {
    ORBINA_FIELD(Index);
    ORBINA_FIELD(ParticleRadius);
    ORBINA_FIELD(Damping);
    ORBINA_FIELD(GravityScale);
    ORBINA_FIELD(DestroyByAgeAllowed);
    ORBINA_FIELD(ParticleAmountLimit);
    ORBINA_FIELD(GetPositions);
    ORBINA_FIELD(GetColors);
    ORBINA_FIELD(GetLifeTimes);
    ORBINA_FIELD(GetWeights);
    ORBINA_FIELD(GetVelocities);
    ORBINA_FIELD(GetUserData);
    ORBINA_FIELD(SurfaceTensionNormalStrenght);
    ORBINA_FIELD(SurfaceTensionPressureStrenght);
    ORBINA_FIELD(ViscousStrenght);
    ORBINA_FIELD(Particles);
    ORBINA_METHOD(Save);
    ORBINA_METHOD(UpdateData);
    ORBINA_METHOD(GetSelectedPartDetails);
    ORBINA_METHOD(GetBodyContacts);
    ORBINA_METHOD(GetParticleContacts);
}

} // namespace Orbina::Physics
