#pragma once
// Java::Bridge: the process-wide entry to the Java side.
//
// Backend: the "none" backend (every class unbound, the editor case) until another is installed.
// Class handles bind when they are made, so install the backend at start-up, before the first
// handle is made; handles made earlier keep what they bound.
//
// Messages from the host to the engine: SendMessage queues a call (object name, method name,
// optional string argument) from any thread; it is delivered on the main thread (through
// Runtime::MainThread::Post, i.e. at the end of the current frame; with no main-thread context
// installed, that is without a Player, at once on the calling thread) to the active scene object of
// that name (Engine::GameObject::Find). Every component of the object whose registered type
// (Runtime::TypeRegistry, looked up by the component's dynamic type) has an instance method of
// that name taking one string or nothing receives it: the one-string overload gets the argument
// ("" when the host sent none), the parameterless one is called without it. A method that throws
// is logged with Debug::LogException and delivery goes on with the next component; a missing
// object or a method no component has is logged as an error.

#include <memory>
#include <optional>
#include <string>

#include "platform/java/Backend.h"

namespace Java {

class Bridge {
public:
    // The engine player's Java class; its static field "currentActivity" is the app's activity.
    static constexpr const char* kPlayerClassName = "com.vireo.player.VireoPlayer";

    // Installs `backend` (null reinstalls the "none" backend). Safe from any thread.
    static void SetBackend(std::shared_ptr<Java::Backend> backend);
    static std::shared_ptr<Java::Backend> Backend();

    // Queues a message for the main thread. Safe from any thread.
    static void SendMessage(std::string objectName, std::string methodName,
                            std::optional<std::string> argument = std::nullopt);
    // Delivers a message at once on the calling thread (the main thread); what SendMessage's
    // queued work runs. Returns the number of components that received it.
    static int Deliver(const std::string& objectName, const std::string& methodName,
                       const std::optional<std::string>& argument);
};

} // namespace Java
