#pragma once
// Small display components of particle scenes: `counter` shows the number of particles of the
// scene's systems, refreshed every half second; `countercolor` colours the texts on its object.

#include <memory>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Color.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/Ref.h"
#include "platform/engine/TextMesh.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Physics {

class HYManager;

class counter : public Engine::Behaviour {
public:
    std::shared_ptr<Engine::TextMesh> txt;
    Engine::Ref<HYManager> lpman;

    void Start() override;

private:
    Engine::Coroutine Count();
};

class countercolor : public Engine::Behaviour {
public:
    Engine::Color _Color;

    // Every text on the object and its active children takes the colour.
    void Start() override;
};

ORBINA_TYPE(counter, "Orbina.Physics.counter", "orbina_physics_components") {
    ORBINA_FIELD(txt);
}

ORBINA_TYPE(countercolor, "Orbina.Physics.countercolor", "orbina_physics_components") {
    ORBINA_FIELD(_Color);
}

} // namespace Orbina::Physics
