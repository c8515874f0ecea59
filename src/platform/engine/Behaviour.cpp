/*
 * Switches a behaviour on and off, leaving what follows to ObjectLifecycle, and hands its routines
 * to the shared CoroutineRunner.
 */
#include "platform/engine/Behaviour.h"

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ObjectLifecycle.h"

namespace Engine {

void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled) {
        return;
    }
    // Refresh is given only the behaviour, so the new flag must be stored before the call.
    enabled_ = enabled;
    ObjectLifecycle::Refresh(*this);
}

CoroutineHandle Behaviour::StartCoroutine(Coroutine routine) {
    auto owner = Owner();
    if (!owner || !owner->ActiveInHierarchy() || IsDestroyed()) {
        Debug::LogError("Coroutine couldn't be started because the the game object '" + Name() +
                        "' is inactive!");
        return {};
    }
    // The owner pointer is the Object base, as StopAll is called with it.
    std::weak_ptr<void> self = weak_from_this();
    return CoroutineRunner::Instance().Start(std::move(self), std::move(routine));
}

void Behaviour::StopCoroutine(const CoroutineHandle& handle) {
    CoroutineRunner::Instance().Stop(handle);
}

void Behaviour::StopAllCoroutines() {
    // A void pointer carries no type, so the cast must name the same base as in StartCoroutine for
    // the addresses to match.
    CoroutineRunner::Instance().StopAll(static_cast<const Object*>(this));
}

} // namespace Engine
