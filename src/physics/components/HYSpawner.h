#pragma once
// Spawners emit towards their target: the particle spawner single particles or copies of a
// template particle group, the prefab spawner copies of a template object with a body. A looping
// spawner emits at its rate for as long as it runs; a burst spends the spawns owed at once.

#include <cstdint>
#include <memory>

#include "physics/api/HYNativeTypes.h"
#include "physics/components/HYAimer.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Physics {

class HYManager;
class HYParticleGroup;

class HYSpawner : public HYAimer {
public:
    float SpawnsPerSecond = 10.0f;
    bool IsLoop = true;
    // Spawns still owed to a burst.
    std::int32_t launchCounts = 0;
    Engine::Ref<HYManager> lpman;
    // A spawning routine was started by StartSpawning and has not ended.
    bool HasLaunch = false;

    // Adds to the spawns owed and, unless one is already running, starts a spawning routine.
    void StartSpawning(std::int32_t counts);
    void StartSpawning() { StartSpawning(0); }
    // Stops every spawning routine of this component.
    void StopSpawning();
    // The spawning routine: a burst of the owed spawns, or a loop at the rate.
    Engine::Coroutine Spawn();

    void Start() override;

protected:
    HYSpawner() = default;
    HYSpawner(const HYSpawner&) = default;

    virtual void Start2() = 0;
    virtual void DoSpawn() = 0;
};

class HYParticleSpawner : public HYSpawner {
public:
    bool SpawnOnlyOneParticle = false;
    // The template group; the group on the same object when the scene sets none.
    std::shared_ptr<HYParticleGroup> pg;
    bool JoinGroups = false;
    bool first = true;
    // The previous spawn's group.
    NativeHandle lastgroup = nullptr;

protected:
    void Start2() override;
    void DoSpawn() override;
};

class HYPrefabSpawner : public HYSpawner {
public:
    // A template object carrying an HYBody and its fixtures.
    std::shared_ptr<Engine::GameObject> Prefab;

protected:
    void Start2() override {}
    void DoSpawn() override;
};

ORBINA_TYPE(HYSpawner, "Orbina.Physics.HYSpawner", "orbina_physics_components") {
    t.Base<HYAimer>();
    ORBINA_FIELD(SpawnsPerSecond);
    ORBINA_FIELD(IsLoop);
    ORBINA_FIELD(launchCounts);
    ORBINA_FIELD(HasLaunch);
    t.Method<static_cast<void (HYSpawner::*)()>(&HYSpawner::StartSpawning)>("StartSpawning");
    t.Method<static_cast<void (HYSpawner::*)(std::int32_t)>(&HYSpawner::StartSpawning)>("StartSpawning");
    ORBINA_METHOD(StopSpawning);
}

ORBINA_TYPE(HYParticleSpawner, "Orbina.Physics.HYParticleSpawner", "orbina_physics_components") {
    t.Base<HYSpawner>();
    ORBINA_FIELD(SpawnOnlyOneParticle);
    ORBINA_FIELD(pg);
    ORBINA_FIELD(JoinGroups);
}

ORBINA_TYPE(HYPrefabSpawner, "Orbina.Physics.HYPrefabSpawner", "orbina_physics_components") {
    t.Base<HYSpawner>();
    ORBINA_FIELD(Prefab);
}

} // namespace Orbina::Physics
