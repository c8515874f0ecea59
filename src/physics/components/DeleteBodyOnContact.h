#pragma once
// Deletes every registered body that touched its own body in the manager's latest contact update.

#include "platform/engine/Behaviour.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/Ref.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Physics {

class HYBody;
class HYManager;

class DeleteBodyOnContact : public Engine::Behaviour {
public:
    Engine::Ref<HYManager> lpman;
    Engine::Ref<HYBody> bod;

    void Start() override;
    void FixedUpdate() override;
};

ORBINA_TYPE(DeleteBodyOnContact, "Orbina.Physics.DeleteBodyOnContact", "orbina_physics_components") {}

} // namespace Orbina::Physics
