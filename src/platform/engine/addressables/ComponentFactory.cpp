#include "platform/engine/addressables/ComponentFactory.h"

#include <map>
#include <mutex>

namespace Engine::AddressableAssets {

namespace {

std::map<std::string, ComponentFactory::Adder>& Adders() {
    static std::map<std::string, ComponentFactory::Adder> adders;
    return adders;
}

std::mutex& Lock() {
    static std::mutex m;
    return m;
}

} // namespace

void ComponentFactory::Register(const std::string& fullName, Adder adder) {
    std::lock_guard lock(Lock());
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
        adder = it->second;
    }
    return adder(go);
}

bool ComponentFactory::IsRegistered(const std::string& fullName) {
    std::lock_guard lock(Lock());
    return Adders().count(fullName) > 0;
}

} // namespace Engine::AddressableAssets
