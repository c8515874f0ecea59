/*
 * Keeps the process-wide backend in one mutex-guarded slot and turns a message addressed by object
 * name into reflective calls on that object's components. A posted message owns its strings and
 * resolves the object, its components and the method when it is delivered, not when it is sent.
 * Delivery walks the components one after another, picks an overload for each through the type
 * registry and counts the receivers. The backend slot and the message path share no state.
 */
#include "platform/java/Bridge.h"

#include <mutex>
#include <typeinfo>
#include <utility>

#include "platform/engine/Component.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/runtime/MainThread.h"
#include "platform/runtime/TypeRegistry.h"

namespace Java {

namespace {

std::mutex& BackendMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<Java::Backend>& BackendSlot() {
    // A function-local static is built on first use, so code running during static initialisation
    // can already reach the slot. The reference it returns is unguarded: hold BackendMutex while
    // using it.
    static std::shared_ptr<Java::Backend> backend = std::make_shared<NoneBackend>();
    return backend;
}

// The receiving overload of `methodName` on `type`: one taking a single string, else one taking
// nothing; static methods and other signatures do not receive messages.
const Runtime::MethodInfo* FindReceiver(const Runtime::TypeInfo& type, const std::string& methodName,
                                        bool withArgument) {
    const Runtime::TypeInfo& stringType = Runtime::TypeOf<std::string>();
    const Runtime::MethodInfo* oneString = nullptr;
    const Runtime::MethodInfo* none = nullptr;
    // The first match of each shape is kept, so the order of FindMethods decides between
    // duplicates.
    for (const Runtime::MethodInfo* m : type.FindMethods(methodName)) {
        if (m->IsStatic() || m->IsConstructor())
            continue;
        auto params = m->ParameterTypes();
        if (params.size() == 1 && params[0] == &stringType && !oneString)
            oneString = m;
        else if (params.empty() && !none)
            none = m;
    }
    // With an argument the one-string overload wins, without one the parameterless overload does;
    // the other shape is the fallback in both cases.
    if (withArgument)
        return oneString ? oneString : none;
    return none ? none : oneString;
}

} // namespace

void Bridge::SetBackend(std::shared_ptr<Java::Backend> backend) {
    std::lock_guard lock(BackendMutex());
    BackendSlot() = backend ? std::move(backend) : std::make_shared<NoneBackend>();
}

std::shared_ptr<Java::Backend> Bridge::Backend() {
    std::lock_guard lock(BackendMutex());
    // Returns a copy of the pointer, so a caller keeps its backend alive even if another thread
    // replaces it right after the lock is released.
    return BackendSlot();
}

void Bridge::SendMessage(std::string objectName, std::string methodName,
                         std::optional<std::string> argument) {
    // The strings are moved into the closure because it may run after the caller has returned.
    Runtime::MainThread::Post(
        [objectName = std::move(objectName), methodName = std::move(methodName),
         argument = std::move(argument)] { Deliver(objectName, methodName, argument); });
}

int Bridge::Deliver(const std::string& objectName, const std::string& methodName,
                    const std::optional<std::string>& argument) {
    Engine::Ref<Engine::GameObject> target = Engine::GameObject::Find(objectName);
    auto object = target.Lock();
    if (!object) {
        Engine::Debug::LogError("SendMessage: object " + objectName + " not found!");
        return 0;
    }
    int received = 0;
    for (const auto& ref : object->GetComponents<Engine::Component>()) {
        auto component = ref.Lock();
        // Tested right before the call, since a method run for an earlier component may have
        // destroyed this one.
        if (!component || component->IsDestroyed())
            continue;
        const Runtime::TypeInfo* type = Runtime::TypeRegistry::Find(typeid(*component));
        if (!type)
            continue;
        const Runtime::MethodInfo* method = FindReceiver(*type, methodName, argument.has_value());
        if (!method)
            continue;
        // The dynamic_cast to void* yields the address of the complete object, which is what the
        // type found through typeid describes. CastTo then moves it to the part that declares the
        // method; a plain Component pointer could be off under multiple inheritance.
        void* self = type->CastTo(dynamic_cast<void*>(component.get()), method->DeclaringType());
        if (!self)
            continue;
        // Counted before the call, so a method that throws still counts as a receiver and the "no
        // receiver" error is not logged for it.
        ++received;
        try {
            // Decided by the chosen overload, not by the message: an argument is dropped when only
            // a parameterless method exists.
            if (method->ParameterTypes().empty()) {
                method->Invoke(self, {});
            } else {
                Runtime::Boxed arg(argument.value_or(std::string()));
                method->Invoke(self, std::span<const Runtime::Boxed>(&arg, 1));
            }
        } catch (const std::exception& e) {
            Engine::Debug::LogException(e);
        } catch (...) {
            Engine::Debug::LogException(std::current_exception());
        }
    }
    if (received == 0)
        Engine::Debug::LogError("SendMessage " + methodName + " has no receiver!");
    return received;
}

} // namespace Java
