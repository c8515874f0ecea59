#include "physics/components/HYContactListener.h"

#include "physics/api/HYAPIContacts.h"
#include "physics/api/HYNativeBuffers.h"
#include "physics/components/HYManager.h"
#include "platform/engine/Object.h"

namespace Orbina::Physics {

namespace {

Engine::Vector3 Flat(const Engine::Vector2& v) {
    return {v.x, v.y, 0.0f};
}

} // namespace

void HYContactListener::Initialise(NativeHandle world) {
    ContactListenerPtr = HYAPIContacts::SetContactListener(world);
    lpmanager = Engine::Object::FindObjectOfType<HYManager>();
}

void HYContactListener::Update() {
    const HYNativeContacts contacts =
        HYNativeBuffers::ReadContacts(HYAPIContacts::UpdateContactListener(ContactListenerPtr));
    auto manager = lpmanager.Lock();

    // The step's array is in place before the first record is dispatched: a handler reading the
    // listener sees this step's records, those not dispatched yet still default.
    FixtureFixtureContacts.emplace(contacts.fixtureFixture.size());
    for (std::size_t j = 0; j < contacts.fixtureFixture.size(); ++j) {
        const HYNativeFixtureContact& c = contacts.fixtureFixture[j];
        const HYContactFixFix record{
            c.bodyAIndex,           c.fixtureAIndex,        c.bodyBIndex,   c.fixtureBIndex,
            Flat(c.manifoldPoint1), Flat(c.manifoldPoint2), Flat(c.normal), c.isTouching};
        // A handler may have replaced the array (by updating the listener itself).
        if (FixtureFixtureContacts && j < FixtureFixtureContacts->size())
            (*FixtureFixtureContacts)[j] = record;
        if (!manager)
            continue;
        // A handler may delete a body that later records of this step still name: such a side is
        // skipped, and so is a side whose body was deleted by body A's handler.
        if (HYBody* a = manager->FindBody(record.BodyAIndex))
            a->InvokeHandle(record);
        if (HYBody* b = manager->FindBody(record.BodyBIndex))
            b->InvokeHandle(record);
    }

    std::vector<HYContactPartFix> particleFixture;
    particleFixture.reserve(contacts.particleFixture.size());
    for (const HYNativeParticleFixtureContact& c : contacts.particleFixture)
        particleFixture.push_back(
            {c.particleSystemIndex, c.particleIndex, c.bodyIndex, c.fixtureIndex, Flat(c.normal)});
    ParticleFixtureContacts = std::move(particleFixture);

    std::vector<HYContactPartPart> particleParticle;
    particleParticle.reserve(contacts.particleParticle.size());
    for (const HYNativeParticleParticleContact& c : contacts.particleParticle)
        particleParticle.push_back({c.particleSystemIndex, c.particleAIndex, c.particleBIndex});
    ParticleParticleContacts = std::move(particleParticle);
}

} // namespace Orbina::Physics
