/*
 * Finds and calls the handlers for clip markers by looking up registered methods at run time.
 * Deliver goes through the markers and contains exceptions, Send offers one marker to each
 * component, and ArgumentsFor decides whether a method's parameters suit it.
 */
#include "platform/engine/animation/ClipEvents.h"

#include <memory>

#include "platform/engine/Debug.h"
#include "platform/runtime/Boxed.h"

namespace Engine {

namespace {

// The handler this method can be as a marker's receiver, with its argument; false when its
// parameters fit none of the three forms.
bool ArgumentsFor(const Runtime::MethodInfo& method, const std::shared_ptr<AnimationEvent>& marker,
                  std::vector<Runtime::Boxed>& args) {
    // Parameter types are compared for identity, so a parameter of a related type does not fit.
    // args is filled only when the single parameter matches.
    const auto params = method.ParameterTypes();
    if (params.empty()) {
        return true;
    }
    if (params.size() != 1) {
        return false;
    }
    if (params[0] == &Runtime::TypeOf<AnimationEvent>()) {
        args.push_back(Runtime::Box(marker));
        return true;
    }
    if (params[0] == &Runtime::TypeOf<std::string>()) {
        args.push_back(Runtime::Box(marker->stringParameter));
        return true;
    }
    return false;
}

} // namespace

bool ClipEvents::Send(GameObject& target, const AnimationEvent& marker) {
    if (marker.functionName.empty()) {
        // A marker without a name counts as not taken, so Deliver warns about it.
        return false;
    }
    bool taken = false;
    for (const auto& ref : target.GetComponents<Component>()) {
        auto component = ref.Lock();
        if (!component) {
            continue;
        }
        const Runtime::TypeInfo* type = Runtime::TypeRegistry::Find(typeid(*component));
        if (type == nullptr) {
            continue;
        }
        // A name can have several overloads. The first instance method that fits is called and the
        // break ends the search for this component.
        for (const Runtime::MethodInfo* method : type->FindMethods(marker.functionName)) {
            if (method->IsStatic()) {
                continue;
            }
            std::vector<Runtime::Boxed> args;
            // Each candidate gets its own copy, so a handler that changes its marker does not
            // affect later components.
            auto copy = std::make_shared<AnimationEvent>(marker);
            if (!ArgumentsFor(*method, copy, args)) {
                continue;
            }
            // dynamic_cast to void* gives the address of the complete object, which is what the
            // type found through typeid describes. An inherited method needs the address of its
            // base part, which may differ, so CastTo adjusts it.
            void* self = type->CastTo(dynamic_cast<void*>(component.get()), method->DeclaringType());
            if (self == nullptr) {
                continue;
            }
            taken = true;
            method->Invoke(self, args);
            break;
        }
    }
    return taken;
}

void ClipEvents::Deliver(const Ref<GameObject>& target, const std::vector<AnimationEvent>& markers) {
    for (const auto& marker : markers) {
        // Locked anew for each marker, since the handler of the one before may have destroyed the
        // object.
        auto go = target.Lock();
        if (!go) {
            return;
        }
        try {
            if (!Send(*go, marker)) {
                Debug::LogWarning("The clip event \"" + marker.functionName + "\" found no handler on \"" +
                                  go->Name() + "\".");
            }
        } catch (const std::exception& error) {
            Debug::LogException(error);
        } catch (...) {
            Debug::LogException(std::current_exception());
        }
    }
}

} // namespace Engine
