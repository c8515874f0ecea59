#pragma once
// The base of every component that owns one native physics object.

#include "physics/api/HYNativeTypes.h"
#include "platform/engine/Behaviour.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Physics {

class HYThing : public Engine::Behaviour {
public:
    // Zero until the native object exists.
    NativeHandle ThingPtr = nullptr;

    NativeHandle GetPtr() const { return ThingPtr; }
    virtual void Delete() = 0;
};

ORBINA_TYPE(HYThing, "Orbina.Physics.HYThing", "orbina_physics_components") {
    ORBINA_METHOD(Delete);
}

} // namespace Orbina::Physics
