#pragma once
// Adding components by type name, for scene and prefab descriptions. A component type that may
// appear in a description is registered in the type registry (its full name and fields) and
// here once, with ORBINA_DESCRIBABLE_COMPONENT(T) next to its registration; the factory only knows
// how to add a T to a game object, the fields come from the type registry.
//
// A description names a component by its registered full name with its field values:
//   { "type": "Orbina.Demo.Spinner", "fields": { "speed": 2.5, "label": "x" } }

#include <functional>
#include <memory>
#include <string>

#include "platform/engine/GameObject.h"

namespace Runtime {
class TypeInfo;
}

namespace Engine::AddressableAssets {

class ComponentFactory {
public:
    // The added component, and the same object as the registered type's instance (for the type
    // registry's setters).
    struct Added {
        std::shared_ptr<Component> component;
        std::shared_ptr<void> instance;
    };
    using Adder = std::function<Added(GameObject&)>;

    // Registers how to add components of the type registered under `fullName`.
    static void Register(const std::string& fullName, Adder adder);
    template <class T>
    static bool Register(const std::string& fullName) {
        Register(fullName, [](GameObject& go) -> Added {
            auto c = go.AddComponent<T>().Lock();
            return Added{c, std::static_pointer_cast<void>(c)};
        });
        return true;
    }
    // Adds a component of that type to `go`; empty when no adder is registered for the name.
    static Added Add(GameObject& go, const std::string& fullName);
    static bool IsRegistered(const std::string& fullName);
};

} // namespace Engine::AddressableAssets

// Registers T (already described in the type registry under `fullName`) with the factory.
#define ORBINA_DESCRIBABLE_COMPONENT(T, fullName)                                                            \
    static const bool orbina_describable_##T =                                                               \
        ::Engine::AddressableAssets::ComponentFactory::Register<T>(fullName)
