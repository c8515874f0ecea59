#pragma once
// Merges the 2D colliders of an object and its active children into one box on the object, so
// that the object is hit as one area. Bounds are world-axis aligned: the object is expected to
// be unrotated and unscaled.

#include "platform/engine/Behaviour.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Modules::Touch {

class TouchMerge : public Engine::Behaviour {
public:
    void Start() override;
};

ORBINA_TYPE(TouchMerge, "Orbina.Modules.Touch.TouchMerge", "orbina_modules_touch") {
    t.Base<Engine::Object>();
}

} // namespace Orbina::Modules::Touch
