#pragma once
// Delivery of clip event markers to the animated object. A marker calls, on each component of the
// object in component order, the registered instance method named by its handler name that takes
// nothing, the marker (an AnimationEvent) or a text (the marker's text); one call per component.
// A marker that no component takes is a warning. An exception from a handler is logged and ends
// that marker's delivery; the markers after it are still delivered.

#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/animation/AnimationEvent.h"

namespace Engine {

class ClipEvents {
public:
    ClipEvents() = delete;

    // Delivers each marker in order; stops early once the object is destroyed.
    static void Deliver(const Ref<GameObject>& target, const std::vector<AnimationEvent>& markers);
    // One marker; returns whether some component took it. Exceptions from handlers go to the caller.
    static bool Send(GameObject& target, const AnimationEvent& marker);
};

} // namespace Engine
