/*
 * Looks up the other collider's game object, giving null once that collider is gone.
 */
#include "platform/engine/ui/Collision2D.h"

#include "platform/engine/GameObject.h"

namespace Engine {

std::shared_ptr<Engine::GameObject> Collision2D::GameObject() const {
    auto c = collider.Lock();
    return c ? c->GameObject().Lock() : nullptr;
}

} // namespace Engine
