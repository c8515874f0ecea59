#include "foundation/singletons/MonoSingleton.h"

#include "platform/engine/SceneManager.h"

namespace Orbina::Framework::Base::Singleton::detail {

Engine::Ref<Engine::GameObject> BootObject() {
    // Only a "Boot" that survives scene loads will do: a scene's own object of that name would take
    // the singletons down with its scene.
    for (const auto& root : Engine::SceneManager::PersistentData()->roots) {
        if (root->Name() == "Boot" && root->ActiveInHierarchy() && !root->IsDestroyed()) {
            return Engine::Ref<Engine::GameObject>(root);
        }
    }
    auto boot = Engine::GameObject::Create("Boot");
    Engine::Object::DontDestroyOnLoad(Engine::Ref<Engine::Object>(boot));
    return boot;
}

} // namespace Orbina::Framework::Base::Singleton::detail
