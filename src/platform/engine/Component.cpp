/*
 * Answers a component's transform, name and tag queries through its owning game object, with a
 * fallback for each when there is no owner. Copying goes through the stored cloner instead.
 */
#include "platform/engine/Component.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"

namespace Engine {

Ref<GameObject> Component::GameObject() const {
    return Ref<Engine::GameObject>(gameObject_);
}

Ref<Transform> Component::Transform() const {
    auto owner = Owner();
    return owner ? owner->Transform() : nullptr;
}

std::string Component::Name() const {
    auto owner = Owner();
    // The component's own name counts only without an owner; a name set while detached is hidden
    // once it has one.
    return owner ? owner->Name() : Object::Name();
}

void Component::SetName(std::string name) {
    if (auto owner = Owner()) {
        // Renames the whole object, so its other components report the new name too.
        owner->SetName(std::move(name));
    } else {
        Object::SetName(std::move(name));
    }
}

bool Component::CompareTag(std::string_view tag) const {
    auto owner = Owner();
    return owner && owner->CompareTag(tag);
}

std::shared_ptr<Component> Component::Clone() const {
    if (!cloner_) {
        throw Runtime::NotSupportedException("The component '" + Name() +
                                             "' cannot be copied: its type has no copy constructor and "
                                             "does not override Clone.");
    }
    return cloner_(*this);
}

} // namespace Engine
