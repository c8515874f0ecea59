#pragma once
// The engine's wait instructions as script values: scripts make them (CS.Vireo.WaitForSeconds(0.5))
// and hand them to what waits on them.

#include "platform/engine/Coroutine.h"
#include "platform/runtime/TypeRegistry.h"

namespace Engine {

ORBINA_TYPE(WaitForSeconds, "Vireo.WaitForSeconds", "Vireo.CoreModule") {
    t.Constructor<double>();
    ORBINA_FIELD(seconds);
}
ORBINA_TYPE(WaitForSecondsRealtime, "Vireo.WaitForSecondsRealtime", "Vireo.CoreModule") {
    t.Constructor<double>();
    ORBINA_FIELD(seconds);
}
ORBINA_TYPE(WaitForEndOfFrame, "Vireo.WaitForEndOfFrame", "Vireo.CoreModule") {}
ORBINA_TYPE(WaitForFixedUpdate, "Vireo.WaitForFixedUpdate", "Vireo.CoreModule") {}

} // namespace Engine
