#pragma once
// Destroys every particle inside the query shape of the fixture on its object at each fixed step,
// counting them first by kind (user data, or colour for plain particles) and reporting the counts
// to its listener.

#include <cstdint>
#include <functional>
#include <vector>

#include "physics/api/HYNativeTypes.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Color.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/Ref.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Physics {

class HYParticleSystem;

class HYParticleDestroyer : public Engine::Behaviour {
public:
    using Listener = std::function<void(const std::vector<std::int32_t>&)>;

    std::int32_t ParticleSystemImIn = 0;
    Engine::Ref<HYParticleSystem> sys;
    // The query shape, made on the first frame and released with the component.
    NativeHandle Shape = nullptr;
    Listener listener;
    // The counts of the last step.
    std::int32_t normalNum = 0;
    std::int32_t dirtyNum = 0;
    std::int32_t acidNum = 0;

    // The one listener, replacing any earlier one; it receives [destroyed, normal, dirty, acid].
    void SetDestroyListener(Listener action) { listener = std::move(action); }
    // |dr| + |dg| + |db| at most 0.1; alpha is not compared.
    static bool colorEqual(const Engine::Color& colorA, const Engine::Color& colorB);

    void Start() override;
    void FixedUpdate() override;
    void OnDestroy() override;
};

ORBINA_TYPE(HYParticleDestroyer, "Orbina.Physics.HYParticleDestroyer", "orbina_physics_components") {
    ORBINA_FIELD(ParticleSystemImIn);
    ORBINA_FIELD(normalNum);
    ORBINA_FIELD(dirtyNum);
    ORBINA_FIELD(acidNum);
    ORBINA_METHOD(SetDestroyListener);
    t.Method<&HYParticleDestroyer::colorEqual>("colorEqual", Runtime::MemberFlags::Static);
}

} // namespace Orbina::Physics
