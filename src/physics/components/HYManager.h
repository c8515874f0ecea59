#pragma once
// The scene's physics world: built when the component wakes, stepped with the manager's own time
// step at each fixed step, followed by the contact update and the copy of body poses; ended when
// the component is destroyed. One per scene: with a second one, none builds a world.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "physics/components/HYBody.h"
#include "physics/components/HYContactListener.h"
#include "physics/components/HYParticleSystem.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/Vector2.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Physics {

class HYManager : public Engine::Behaviour {
public:
    Engine::Vector2 Gravity{0.0f, -9.81f};
    float TimeStep = 0.016666668f;
    std::int32_t VelocityIterations = 6;
    std::int32_t m_positionIterations = 2;
    bool DebugMessages = true;
    bool OverrideParticleIterations = false;
    std::int32_t ParticleIterationsOverride = 2;
    bool UseContactListener = false;
    std::int32_t m_particleIterations = 2;
    NativeHandle worldPtr = nullptr;
    std::map<std::int32_t, Engine::Ref<HYBody>> allBodies;
    std::int32_t bodiesIndex = 0;
    // Every particle system found at start-up; a system's place here is its index.
    std::vector<Engine::Ref<HYParticleSystem>> ParticleSystems;

    std::shared_ptr<HYContactListener> ContactListener() const { return contactListener_; }
    void SetContactListener(std::shared_ptr<HYContactListener> listener) {
        contactListener_ = std::move(listener);
    }
    NativeHandle GetPtr() const { return worldPtr; }
    std::int32_t AddBody(HYBody& body);
    void RemoveBody(std::int32_t index) { allBodies.erase(index); }
    // The registered body of that index, or null.
    HYBody* FindBody(std::int32_t index) const;
    // The particle system of that index in ParticleSystems, or null.
    HYParticleSystem* FindParticleSystem(std::int32_t index) const;

    void Awake() override;
    void FixedUpdate() override;
    void OnDestroy() override;

private:
    void PosePass();

    std::shared_ptr<HYContactListener> contactListener_;
    std::vector<HYBody*> bodies_;
    std::vector<NativeHandle> handles_;
};

ORBINA_TYPE(HYManager, "Orbina.Physics.HYManager", "orbina_physics_components") {
    ORBINA_FIELD(Gravity);
    ORBINA_FIELD(TimeStep);
    ORBINA_FIELD(VelocityIterations);
    ORBINA_FIELD(m_positionIterations);
    ORBINA_FIELD(DebugMessages);
    ORBINA_FIELD(OverrideParticleIterations);
    ORBINA_FIELD(ParticleIterationsOverride);
    ORBINA_FIELD(UseContactListener);
    ORBINA_FIELD(m_particleIterations);
    ORBINA_FIELD(bodiesIndex);
    ORBINA_PROPERTY(ContactListener);
    ORBINA_METHOD(RemoveBody);
}

} // namespace Orbina::Physics
