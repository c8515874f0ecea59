/*
 * Emits particles, particle groups or prefab copies with the velocity or impulse that getdiff
 * gives. Start finds the manager, calls the subclass's Start2 and, when Active is set, starts the
 * Spawn routine; StartSpawning starts the same routine on request. Spawn decides when to emit and
 * the subclass's DoSpawn decides what, locking lpman again for each spawn.
 */
#include "physics/components/HYSpawner.h"

#include "physics/api/HYAPIBody.h"
#include "physics/api/HYAPIParticleGroups.h"
#include "physics/api/HYAPIParticles.h"
#include "physics/components/HYBody.h"
#include "physics/components/HYManager.h"
#include "physics/components/HYParticleGroup.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Random.h"
#include "platform/engine/Transform.h"

namespace Orbina::Physics {

void HYSpawner::Start() {
    lpman = Engine::Object::FindObjectOfType<HYManager>();
    Start2();
    if (Active)
        StartCoroutine(Spawn());
}

void HYSpawner::StartSpawning(std::int32_t counts) {
    launchCounts += counts;
    // A running burst checks launchCounts on each pass, so it also spends the counts just added
    // and needs no second routine.
    if (HasLaunch)
        return;
    // Set before the routine starts, because a burst clears the flag at its end and that must not
    // be overwritten.
    HasLaunch = true;
    StartCoroutine(Spawn());
}

void HYSpawner::StopSpawning() {
    HasLaunch = false;
    StopAllCoroutines();
}

Engine::Coroutine HYSpawner::Spawn() {
    if (!IsLoop) {
        while (launchCounts > 0) {
            // The spawn is used up even when DoSpawn finds no manager and returns early.
            launchCounts -= 1;
            DoSpawn();
        }
        HasLaunch = false;
        co_return;
    }
    for (;;) {
        DoSpawn();
        // At the default rate of 10 this waits 0.1 seconds; the rate is read anew after each
        // spawn.
        co_yield Engine::WaitForSeconds(1.0 / static_cast<double>(SpawnsPerSecond));
    }
}

void HYParticleSpawner::Start2() {
    if (!pg)
        pg = GetComponent<HYParticleGroup>().Lock();
}

void HYParticleSpawner::DoSpawn() {
    auto manager = lpman.Lock();
    if (!manager || !pg)
        return;
    HYParticleSystem* system = manager->FindParticleSystem(pg->ParticleSystemImIn);
    if (!system)
        return;
    const Engine::Vector3 v = getdiff();
    if (SpawnOnlyOneParticle) {
        const Engine::Vector3 position = Transform()->Position();
        const Engine::Color& c = pg->_Color;
        HYAPIParticles::CreateParticleInSystem(
            system->GetPtr(), pg->getPartNum(), position.x, position.y, v.x, v.y, NativeColorChannel(c.r),
            NativeColorChannel(c.g), NativeColorChannel(c.b), NativeColorChannel(c.a), pg->LifeTime);
        return;
    }
    // Written to the template before Initialise, so this spawn's velocity is in place when the
    // group is made.
    pg->LinearVelocity = {v.x, v.y};
    pg->Initialise(*system);
    if (JoinGroups) {
        // The library keeps a joined group's handle naming the merged group, so the previous
        // spawn's handle stays good for the next join.
        if (first)
            first = false;
        else
            HYAPIParticleGroups::JoinParticleGroups(system->GetPtr(), lastgroup, pg->ThingPtr);
    }
    lastgroup = pg->ThingPtr;
}

void HYPrefabSpawner::DoSpawn() {
    auto manager = lpman.Lock();
    if (!manager || !Prefab)
        return;
    const float angle = Engine::Random::Range(0.0f, 360.0f);
    auto copy = Engine::Object::Instantiate(Engine::Ref<Engine::GameObject>(Prefab)).Lock();
    copy->Transform()->SetPosition(Transform()->Position());
    copy->Transform()->SetRotation(Engine::Quaternion::AngleAxis(angle, {0.0f, 0.0f, -1.0f}));
    auto body = copy->GetComponent<HYBody>().Lock();
    if (!body)
        return;
    // Must precede the impulse, which is applied to the native body in ThingPtr.
    body->Initialise(*manager);
    const Engine::Vector3 d = getdiff();
    const Engine::Vector3 position = copy->Transform()->Position();
    HYAPIBody::ApplyLinearImpulseToBody(body->ThingPtr, d.x, d.y, position.x, position.y, true);
}

} // namespace Orbina::Physics
