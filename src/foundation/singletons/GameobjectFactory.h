#pragma once
// Makes copies of a template scene object under a parent transform.

#include <memory>

#include "foundation/singletons/IFactory.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"

namespace Orbina::Pool {

class GameobjectFactory : public Factory::FactoryObject<Engine::Ref<Engine::GameObject>> {
public:
    GameobjectFactory() = default;
    GameobjectFactory(Engine::Ref<Engine::GameObject> templateObject,
                      Engine::Ref<Engine::Transform> parentTransform);

    // A copy of `template_` under `parent` (at the top level when `parent` is null).
    Engine::Ref<Engine::GameObject> Create() override;

    // The scene object to copy ("template" is a keyword of the language).
    Engine::Ref<Engine::GameObject> template_;
    // The transform that new copies go under.
    Engine::Ref<Engine::Transform> parent;
};

} // namespace Orbina::Pool
