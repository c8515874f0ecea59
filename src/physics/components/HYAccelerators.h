#pragma once
// Accelerators push towards their target at every fixed step: the body accelerator every body
// touching its own body, the particle accelerator the particles inside the query shape of the
// fixture on its object.

#include <cstdint>

#include "physics/api/HYNativeTypes.h"
#include "physics/components/HYAimer.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/Ref.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Physics {

class HYBody;
class HYManager;

class HYBodyAccelerator : public HYAimer {
public:
    Engine::Ref<HYManager> lpman;
    Engine::Ref<HYBody> bod;

    void Start() override;
    // Pushes whatever Active says.
    void FixedUpdate() override;
};

class HYParticleAccelerator : public HYAimer {
public:
    // The index of the particle system in the manager's list.
    std::int32_t ParticleSystemImIn = 0;
    // The query shape, made on the first frame and released with the component.
    NativeHandle shape = nullptr;
    Engine::Ref<HYManager> lpman;
    float Strenght = 3.0f;

    void Start() override;
    void FixedUpdate() override;
    void OnDestroy() override;
};

ORBINA_TYPE(HYBodyAccelerator, "Orbina.Physics.HYBodyAccelerator", "orbina_physics_components") {
    t.Base<HYAimer>();
}

ORBINA_TYPE(HYParticleAccelerator, "Orbina.Physics.HYParticleAccelerator", "orbina_physics_components") {
    t.Base<HYAimer>();
    ORBINA_FIELD(ParticleSystemImIn);
    ORBINA_FIELD(Strenght);
}

} // namespace Orbina::Physics
