/*
 * Creates a native particle system, fills it with its groups, and at each fixed step copies the
 * particles into pooled records for the drawers. Initialise must run first, because the other
 * methods pass PartSysPtr to the library. UpdateData and GetSelectedPartDetails share Decode,
 * which takes records from the pool; FixedUpdate is the one that puts records back, after the
 * drawers have used them. Contact and shape queries bypass the pool and return fresh lists.
 */
#include "physics/components/HYParticleSystem.h"

#include <algorithm>
#include <sstream>
#include <string>

#include "physics/api/HYAPIParticleSystems.h"
#include "physics/api/HYAPIParticles.h"
#include "physics/api/HYNativeBuffers.h"
#include "physics/components/HYDrawParticleSystem.h"
#include "physics/components/HYParticleGroup.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"

namespace Orbina::Physics {

namespace {

Engine::Vector3 Flat(const Engine::Vector2& v) {
    return {v.x, v.y, 0.0f};
}

} // namespace

void HYParticleSystem::Initialise(NativeHandle world, bool debug, std::int32_t index) {
    if (Particles)
        Engine::Debug::Log(std::to_string(Particles->size()));
    // Set before the group scan below, which matches groups by this number.
    Index = index;
    PartSysPtr =
        HYAPIParticleSystems::CreateParticleSystem(world, ParticleRadius, Damping, GravityScale, index);
    HYAPIParticleSystems::SetDestructionByAge(PartSysPtr, DestroyByAgeAllowed);
    // The library is called only for a positive limit, so 0 never reaches it as a maximum of no
    // particles.
    if (ParticleAmountLimit > 0)
        HYAPIParticleSystems::SetMaxParticleCount(PartSysPtr, ParticleAmountLimit);
    HYAPIParticleSystems::SetParticleSystemIndex(PartSysPtr, Index);
    if (debug) {
        std::ostringstream text;
        text << "Particle System Created at: 0x" << std::hex << reinterpret_cast<std::uintptr_t>(PartSysPtr);
        Engine::Debug::Log(text.str());
    }
    // Groups are poured only now, when the native system exists and its age rule and particle
    // limit are set. A group without SpawnOnPlay is left for someone else to initialise.
    for (const auto& found : Engine::Object::FindObjectsOfType<HYParticleGroup>()) {
        if (auto group = found.Lock(); group && group->ParticleSystemImIn == Index && group->SpawnOnPlay)
            group->Initialise(*this);
    }
    if (debug)
        Engine::Debug::Log(std::to_string(HYAPIParticleSystems::GetNumberOfParticles(PartSysPtr)) +
                           " Particles created");
    // Replaces any earlier list with the drawers on this object and its children; each is handed
    // the system once its start-up groups are in place.
    Drawers = GameObject()->GetComponentsInChildren<HYDrawParticleSystem>();
    for (const auto& drawer : Drawers) {
        if (auto d = drawer.Lock())
            d->Initialise(*this);
    }
}

// Writes into[k] without a bounds check, so count must exceed neither the size of the vector nor
// the number of particles in the details.
void HYParticleSystem::Decode(const HYNativeParticleDetails& details,
                              std::vector<std::shared_ptr<HYParticle>>& into, std::size_t count) {
    const HYNativeParticleColumns& columns = details.Columns();
    for (std::size_t k = 0; k < count; ++k) {
        std::shared_ptr<HYParticle> record = HYParticlePool.Get();
        const auto i = static_cast<std::int32_t>(k);
        // A column that was not requested is not written here, so that field holds whatever the
        // pooled record came with.
        if (columns.position)
            record->Position = Flat(details.Position(i));
        if (columns.color)
            record->_Color = details.Color(i);
        if (columns.age)
            record->LifeTime = details.Lifetime(i);
        if (columns.weight)
            record->Weight = details.Weight(i);
        if (columns.velocity)
            record->Velocity = Flat(details.Velocity(i));
        if (columns.userdata)
            record->UserData = details.UserData(i);
        into[k] = std::move(record);
    }
}

void HYParticleSystem::UpdateData() {
    // The same six switches, in the same order, go to the library and to the reader, so both agree
    // on which columns the buffer holds.
    const HYNativeParticleColumns columns{GetPositions, GetColors,     GetLifeTimes,
                                          GetWeights,   GetVelocities, GetUserData};
    const HYNativeParticleDetails details = HYNativeBuffers::ReadParticleDetails(
        HYAPIParticleSystems::GetParticlesDetails(PartSysPtr, GetPositions, GetColors, GetLifeTimes,
                                                  GetWeights, GetVelocities, GetUserData),
        columns);
    std::vector<std::shared_ptr<HYParticle>> particles(static_cast<std::size_t>(details.Count()));
    Decode(details, particles, particles.size());
    // Particles is replaced only once the whole list is decoded, so no half-filled list is ever
    // stored.
    Particles = std::move(particles);
}

std::vector<std::int32_t> HYParticleSystem::GetParticlesInShape(NativeHandle shape,
                                                                const Engine::Transform& transform) {
    const Engine::Vector3 position = transform.Position();
    // The engine's angle is in degrees and is converted to radians: 90 becomes about 1.5708.
    return HYNativeBuffers::ReadIndexArray(HYAPIParticleSystems::GetParticlesInShape(
        PartSysPtr, shape, position.x, position.y, transform.EulerAngles().z * 0.017453292f));
}

std::vector<std::shared_ptr<HYParticle>>
HYParticleSystem::GetSelectedPartDetails(const std::vector<std::int32_t>& indices, bool position, bool color,
                                         bool age, bool weight, bool velocity, bool userdata) {
    // The first element is the count, not an index: {3, 7, 9, 12} asks for three particles. An
    // empty array or a negative count gives an empty result without calling the library.
    const std::int32_t listed = indices.empty() ? 0 : std::max(indices.front(), 0);
    std::vector<std::shared_ptr<HYParticle>> result(static_cast<std::size_t>(listed));
    if (listed > 0) {
        const HYNativeParticleDetails details = HYNativeBuffers::ReadParticleDetails(
            HYAPIParticles::GetSelectedParticlesDetails(PartSysPtr, indices, position, color, age, weight,
                                                        velocity, userdata),
            {position, color, age, weight, velocity, userdata});
        // The smaller count wins: with three listed and two returned, two records are decoded and
        // the third is filled in below; surplus details are ignored.
        Decode(details, result, std::min(result.size(), static_cast<std::size_t>(details.Count())));
    }
    // Callers read every entry: one the library gave no details for is a default record.
    for (auto& entry : result) {
        if (!entry)
            entry = std::make_shared<HYParticle>();
    }
    return result;
}

std::vector<HYSystemFixPartContact> HYParticleSystem::GetBodyContacts() {
    std::vector<HYSystemFixPartContact> contacts;
    for (const HYNativeParticleBodyContact& c : HYNativeBuffers::ReadParticleBodyContacts(
             HYAPIParticleSystems::GetParticleSystemBodyContacts(PartSysPtr)))
        contacts.push_back(
            {c.bodyIndex, c.fixtureIndex, c.particleIndex, c.particleUserData, Flat(c.normal), c.weight});
    return contacts;
}

std::vector<HYSystemPartPartContact> HYParticleSystem::GetParticleContacts() {
    std::vector<HYSystemPartPartContact> contacts;
    for (const HYNativeParticleContact& c :
         HYNativeBuffers::ReadParticleContacts(HYAPIParticleSystems::GetParticleSystemContacts(PartSysPtr)))
        contacts.push_back({c.particleAIndex, c.particleBIndex, c.particleAUserData, c.particleBUserData});
    return contacts;
}

void HYParticleSystem::FixedUpdate() {
    // Before the manager created it there is nothing to read or draw.
    if (PartSysPtr == nullptr)
        return;
    // Reading back comes first, which also guarantees that Particles holds a value when it is
    // dereferenced below.
    UpdateData();
    // A lone drawer is called without the second argument, while several each get true. With no
    // drawers the loop does nothing, but the read-back has still happened.
    if (Drawers.size() == 1) {
        if (auto drawer = Drawers.front().Lock())
            drawer->UpdateParticles(*Particles);
    } else {
        for (const auto& ref : Drawers) {
            if (auto drawer = ref.Lock())
                drawer->UpdateParticles(*Particles, true);
        }
    }
    // Returned only after the last drawer has read them, so that the next step can reuse them.
    // Particles still points at the same records, so anything needed beyond this step must be
    // copied.
    for (const auto& record : *Particles)
        HYParticlePool.Set(record);
}

} // namespace Orbina::Physics
