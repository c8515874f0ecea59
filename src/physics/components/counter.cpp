/*
 * Shows a particle total and tints texts: counter sums the list sizes of the manager's systems in
 * an endless routine, while countercolor sets its colour once, in Start.
 */
#include "physics/components/counter.h"

#include <string>

#include "physics/components/HYManager.h"
#include "platform/engine/GameObject.h"

namespace Orbina::Physics {

void counter::Start() {
    lpman = Engine::Object::FindObjectOfType<HYManager>();
    StartCoroutine(Count());
}

Engine::Coroutine counter::Count() {
    for (;;) {
        co_yield Engine::WaitForSeconds(0.5);
        std::size_t total = 0;
        // Without a manager the total stays 0 and is still shown; systems that are gone or have no
        // list add nothing.
        if (auto manager = lpman.Lock()) {
            for (const auto& ref : manager->ParticleSystems) {
                if (auto system = ref.Lock(); system && system->Particles)
                    total += system->Particles->size();
            }
        }
        if (txt)
            txt->text = std::to_string(total);
    }
}

void countercolor::Start() {
    for (const auto& text : GetComponentsInChildren<Engine::TextMesh>()) {
        if (auto mesh = text.Lock())
            mesh->color = _Color;
    }
}

} // namespace Orbina::Physics
