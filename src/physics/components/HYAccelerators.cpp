/*
 * Applies a force along getdiff() at each fixed step, so the push grows with the distance to the
 * target and is zero without one. Start looks up the manager and the object's own body or query
 * shape; each step locks the references again and does nothing if one it needs is gone.
 */
#include "physics/components/HYAccelerators.h"

#include <utility>

#include "physics/api/HYAPIBody.h"
#include "physics/api/HYAPIParticles.h"
#include "physics/api/HYAPIUtility.h"
#include "physics/components/HYBody.h"
#include "physics/components/HYFixture.h"
#include "physics/components/HYManager.h"
#include "platform/engine/Transform.h"

namespace Orbina::Physics {

void HYBodyAccelerator::Start() {
    lpman = Engine::Object::FindObjectOfType<HYManager>();
    bod = GetComponent<HYBody>();
}

void HYBodyAccelerator::FixedUpdate() {
    auto body = bod.Lock();
    auto manager = lpman.Lock();
    if (!body || !body->Initialised || !manager)
        return;
    const std::vector<std::int32_t> contacts = body->GetContacts();
    if (contacts.size() < 2)
        return;
    const Engine::Vector3 d = getdiff();
    // The touching bodies' indices start at element 1; one the manager no longer knows is skipped.
    for (std::size_t i = 1; i < contacts.size(); ++i) {
        if (HYBody* other = manager->FindBody(contacts[i]))
            HYAPIBody::ApplyForceToCentreOfBody(other->ThingPtr, d.x, d.y);
    }
}

void HYParticleAccelerator::Start() {
    // Without a fixture the shape stays null and FixedUpdate does nothing.
    if (auto fixture = GetComponent<HYFixture>())
        shape = fixture->GetShape();
    lpman = Engine::Object::FindObjectOfType<HYManager>();
}

void HYParticleAccelerator::FixedUpdate() {
    if (!Active)
        return;
    auto manager = lpman.Lock();
    HYParticleSystem* system = manager ? manager->FindParticleSystem(ParticleSystemImIn) : nullptr;
    if (!system || shape == nullptr)
        return;
    const std::vector<std::int32_t> indices = system->GetParticlesInShape(shape, *Transform());
    if (indices.size() < 2)
        return;
    const Engine::Vector3 d = getdiff();
    // The index list goes on whole, leading element included. With the default strength of 3, a
    // difference of (2, -1) gives the force (6, -3).
    HYAPIParticles::ApplyForceToSelectedParticles(system->GetPtr(), indices, d.x * Strenght, d.y * Strenght);
}

void HYParticleAccelerator::OnDestroy() {
    // The field is cleared as the handle is taken, so a repeated call finds null and releases
    // nothing twice.
    if (shape != nullptr)
        HYAPIUtility::ReleaseShape(std::exchange(shape, nullptr));
}

} // namespace Orbina::Physics
