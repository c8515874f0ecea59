#pragma once
// A scene for particle and behaviour tests: a manager and everything else under one inactive
// root, woken together.

#include <cstdint>
#include <memory>

#include "physics/components/HYManager.h"
#include "physics/components/HYParticleSystem.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "support/EngineHarness.h"

namespace PhysicsTesting {

class ParticleScene : public Orbina::Testing::EngineTest {
protected:
    void SetUp() override {
        Engine::Time::SetFixedDeltaTime(1.0f / 60.0f);
        root_ = Engine::GameObject::Create("scene").Lock();
        root_->SetActive(false);
        manager_ = Child("HYManager")->AddComponent<Orbina::Physics::HYManager>().Lock();
    }

    // An object under the root, or under `parent`, at a world position.
    std::shared_ptr<Engine::GameObject> Child(const char* name, Engine::Vector3 position = {},
                                              const std::shared_ptr<Engine::GameObject>& parent = nullptr) {
        auto object = Engine::GameObject::Create(name).Lock();
        object->Transform()->SetParent((parent ? parent : root_)->Transform());
        object->Transform()->SetPosition(position);
        return object;
    }

    std::shared_ptr<Orbina::Physics::HYParticleSystem> System(const char* name = "system") {
        return Child(name)->AddComponent<Orbina::Physics::HYParticleSystem>().Lock();
    }

    // Wakes the scene (the manager starts) and runs its first frame, in which the components
    // start; fixed steps reach them from the next frame on.
    void Wake() {
        root_->SetActive(true);
        Step();
    }

    std::shared_ptr<Engine::GameObject> root_;
    std::shared_ptr<Orbina::Physics::HYManager> manager_;
};

} // namespace PhysicsTesting
