#pragma once
// A clip event marker: a time in seconds into its clip, the name of the handler it calls on the
// components of the animated object, and a text argument.

#include <string>

#include "platform/runtime/TypeRegistry.h"

namespace Engine {

class AnimationEvent {
public:
    float time = 0.0f;
    std::string functionName;
    std::string stringParameter;

    bool operator==(const AnimationEvent&) const = default;
};

ORBINA_TYPE(AnimationEvent, "Vireo.AnimationEvent", "Vireo.AnimationModule") {
    ORBINA_FIELD(time);
    ORBINA_FIELD(functionName);
    ORBINA_FIELD(stringParameter);
}

} // namespace Engine
