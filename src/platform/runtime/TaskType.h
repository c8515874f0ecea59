#pragma once
// The task type as the type registry knows it, so that operations returning a task can be bound
// for scripts, which can ask whether it has ended. Kept apart from Task.h so tasks stay free of
// the registry.

#include "platform/runtime/Task.h"
#include "platform/runtime/TypeRegistry.h"

namespace Runtime {
ORBINA_TYPE(Task<>, "System.Threading.Tasks.Task", "orbina_runtime") {
    ORBINA_GETTER(IsCompleted);
    ORBINA_GETTER(IsFaulted);
    ORBINA_GETTER(IsCanceled);
    ORBINA_GETTER(IsCompletedSuccessfully);
}
// A task of a bool: scripts also read its value once it has ended (reading it earlier waits).
ORBINA_TYPE(Task<bool>, "System.Threading.Tasks.Task`1[System.Boolean]", "orbina_runtime") {
    ORBINA_GETTER(IsCompleted);
    ORBINA_GETTER(IsFaulted);
    ORBINA_GETTER(IsCanceled);
    ORBINA_GETTER(IsCompletedSuccessfully);
    ORBINA_GETTER(Result);
}
} // namespace Runtime
