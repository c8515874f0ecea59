/*
 * Keeps one process-wide map from a component's full name to the function that adds it to a game
 * object. The map starts with four engine components; Register puts further ones in and Add looks
 * them up. One mutex guards each access to the map.
 */
#include "platform/engine/addressables/ComponentFactory.h"

#include <map>
#include <mutex>

#include "platform/engine/Camera.h"
#include "platform/engine/MeshFilter.h"
#include "platform/engine/Renderer.h"

namespace Engine::AddressableAssets {

namespace {

template <class T>
ComponentFactory::Adder AdderOf() {
    return [](GameObject& go) -> ComponentFactory::Added {
        auto c = go.AddComponent<T>().Lock();
        return ComponentFactory::Added{c, std::static_pointer_cast<void>(c)};
    };
}

// The engine's own components that descriptions may name.
std::map<std::string, ComponentFactory::Adder>& Adders() {
    // Built at the first call, so a Register run from another file's static initialiser finds it
    // ready.
    static std::map<std::string, ComponentFactory::Adder> adders = {
        {"Vireo.Camera", AdderOf<Camera>()},
        {"Vireo.SpriteRenderer", AdderOf<SpriteRenderer>()},
        {"Vireo.MeshFilter", AdderOf<MeshFilter>()},
        {"Vireo.MeshRenderer", AdderOf<MeshRenderer>()},
    };
    return adders;
}

std::mutex& Lock() {
    static std::mutex m;
    return m;
}

} // namespace

void ComponentFactory::Register(const std::string& fullName, Adder adder) {
    std::lock_guard lock(Lock());
    // A name registered twice keeps the later adder.
    Adders()[fullName] = std::move(adder);
}

ComponentFactory::Added ComponentFactory::Add(GameObject& go, const std::string& fullName) {
    Adder adder;
    {
        std::lock_guard lock(Lock());
        auto it = Adders().find(fullName);
        if (it == Adders().end()) {
            return {};
        }
        // Copied so that the adder runs after the lock is released; an adder that itself reached
        // Register or Add would otherwise block on this non-recursive mutex.
        adder = it->second;
    }
    return adder(go);
}

bool ComponentFactory::IsRegistered(const std::string& fullName) {
    std::lock_guard lock(Lock());
    return Adders().count(fullName) > 0;
}

} // namespace Engine::AddressableAssets
