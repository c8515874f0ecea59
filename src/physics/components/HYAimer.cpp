#include "physics/components/HYAimer.h"

#include "platform/engine/Transform.h"

namespace Orbina::Physics {

Engine::Vector3 HYAimer::getdiff() const {
    // Without a target (none set, or destroyed) there is no direction: nothing is pushed or
    // launched anywhere.
    if (!target || target->IsDestroyed())
        return {};
    return target->Transform()->Position() - Transform()->Position();
}

} // namespace Orbina::Physics
