/*
 * On start, unites the world bounds of the colliders first, then destroys the colliders other than
 * the object's own box, and last fits that box to the united area.
 */
#include "modules/touch/TouchMerge.h"

#include "platform/engine/Transform.h"
#include "platform/engine/ui/Collider2D.h"

namespace Orbina::Modules::Touch {

void TouchMerge::Start() {
    const auto go = GameObject().Lock();
    if (!go) {
        return;
    }
    const auto colliders = go->GetComponentsInChildren<Engine::Collider2D>();
    auto own = go->GetComponent<Engine::BoxCollider2D>().Lock();
    // With no collider at all there is nothing to merge, and no box is added.
    if (!own && colliders.empty()) {
        return;
    }
    Engine::Bounds bounds = own ? own->bounds() : colliders.front().Lock()->bounds();
    for (const auto& c : colliders) {
        if (const auto p = c.Lock()) {
            bounds.Encapsulate(p->bounds());
        }
    }
    if (!own) {
        own = go->AddComponent<Engine::BoxCollider2D>().Lock();
    }
    for (const auto& c : colliders) {
        const auto p = c.Lock();
        // The search covers the object itself as well, so its own box can be in the list and has
        // to be spared.
        if (p && p != own) {
            Engine::Object::Destroy(Engine::Ref<Engine::Object>(p));
        }
    }
    const Engine::Vector3 position = go->Transform().Lock()->Position();
    // An offset counts from the object: a centre at x 5 with the object at x 3 gives 2.
    own->offset = Engine::Vector2(bounds.center.x - position.x, bounds.center.y - position.y);
    own->size = Engine::Vector2(bounds.Size().x, bounds.Size().y);
}

} // namespace Orbina::Modules::Touch
