/*
 * Supplies the factory that the inherited Prewarm and Request make members with, and adds an
 * optional reset to the return path. Return pushes the member onto the base stack and then, with
 * IsRest set, passes it to Rest. Destroy rebuilds that same stack without the member before the
 * engine destroys it.
 */
#include "foundation/singletons/GameobjectPool.h"

#include <utility>
#include <vector>

#include "platform/engine/Debug.h"
#include "platform/engine/Object.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector3.h"

namespace Orbina::Pool {

GameobjectPool::GameobjectPool(std::shared_ptr<GameobjectFactory> factory) : _factory(std::move(factory)) {}

std::shared_ptr<Factory::IFactory<Engine::Ref<Engine::GameObject>>> GameobjectPool::Factory() const {
    return _factory;
}

void GameobjectPool::SetFactory(std::shared_ptr<Factory::IFactory<Engine::Ref<Engine::GameObject>>> factory) {
    // After a failed cast Create throws, yet Request still serves members already available.
    _factory = std::dynamic_pointer_cast<GameobjectFactory>(std::move(factory));
}

void GameobjectPool::Return(Engine::Ref<Engine::GameObject> member) {
    auto kept = member;
    Base::Return(std::move(member));
    if (IsRest) {
        Rest(kept);
    }
}

void GameobjectPool::Rest(const Engine::Ref<Engine::GameObject>& member) {
    member->SetActive(false);
    member->SetName("GameObject");
    auto transform = member->Transform();
    transform->SetPosition(Engine::Vector3::zero);
    transform->SetRotation(Engine::Quaternion::identity);
}

void GameobjectPool::Destroy(const Engine::Ref<Engine::GameObject>& member) {
    // Take every entry of this member off the stack, keeping the others in their order.
    std::vector<Engine::Ref<Engine::GameObject>> kept;
    while (!Available.empty()) {
        if (!(Available.top() == member)) {
            kept.push_back(std::move(Available.top()));
        }
        Available.pop();
    }
    // Entries were popped from the top down, so they go back in reverse: with A, B, C from the top
    // and B destroyed, C is pushed first and A ends on top again.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        Available.push(std::move(*it));
    }
    Engine::Object::Destroy(Engine::Ref<Engine::Object>(member));
    Engine::Debug::Log("Destroy a cube.");
}

} // namespace Orbina::Pool
