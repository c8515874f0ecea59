#pragma once
// A record or component that tidies itself around the engine's storing and loading of its fields:
// OnBeforeSerialize before they are stored, OnAfterDeserialize once they have been filled from a
// scene or prefab description.

#include "platform/runtime/TypeRegistry.h"

namespace Engine {

class ISerializationCallbackReceiver {
public:
    virtual ~ISerializationCallbackReceiver() = default;
    virtual void OnBeforeSerialize() = 0;
    virtual void OnAfterDeserialize() = 0;
};

ORBINA_TYPE(ISerializationCallbackReceiver, "Vireo.ISerializationCallbackReceiver", "Vireo.CoreModule") {
    t.Interface();
}

} // namespace Engine
