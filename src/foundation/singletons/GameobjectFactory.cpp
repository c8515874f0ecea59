/*
 * Each copy uses the values template_ and parent hold at the time of the call, so changing either
 * field affects only later copies.
 */
#include "foundation/singletons/GameobjectFactory.h"

#include <utility>

namespace Orbina::Pool {

GameobjectFactory::GameobjectFactory(Engine::Ref<Engine::GameObject> templateObject,
                                     Engine::Ref<Engine::Transform> parentTransform)
    : template_(std::move(templateObject)), parent(std::move(parentTransform)) {}

Engine::Ref<Engine::GameObject> GameobjectFactory::Create() {
    return Engine::Object::Instantiate(template_, parent);
}

} // namespace Orbina::Pool
