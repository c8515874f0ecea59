#pragma once
// A component on which scripts wait for something and are then called back: another routine (to
// its end), an engine wait instruction (seconds, real seconds, end of frame, fixed step) or
// nothing (the next frame). Its routines run while the component and
// its object are active; disabling or destroying them ends the routines without the callback.

#include <functional>

#include "platform/engine/Behaviour.h"
#include "platform/runtime/Boxed.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Framework {

class CoroutineRunner : public Engine::Behaviour {
public:
    // A missing callback is an ArgumentNullException; a value that cannot be waited on is an
    // InvalidCastException.
    void YieldAndCallback(const Runtime::Boxed& toYield, const std::function<void()>& callback);
};

ORBINA_TYPE(CoroutineRunner, "Orbina.Framework.CoroutineRunner", "orbina_framework_utilities") {
    t.Base<Engine::Object>();
    ORBINA_METHOD(YieldAndCallback);
}

} // namespace Orbina::Framework
