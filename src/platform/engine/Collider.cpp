/*
 * Follows a contact to the other object through its collider, giving null when either can no
 * longer be locked.
 */
#include "platform/engine/Collider.h"

#include "platform/engine/GameObject.h"

namespace Engine {

std::shared_ptr<Engine::GameObject> Collision::GameObject() const {
    auto c = collider.Lock();
    return c ? c->GameObject().Lock() : nullptr;
}

} // namespace Engine
