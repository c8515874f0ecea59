/*
 * Connects a Lua function to a camera's image handlers. Init reads the function, OnEnable
 * registers a handler whose id OnDisable uses to remove it, and each image passes through
 * RenderImageOf. Init and enabling may come in either order, since the function is looked at when
 * an image arrives.
 */
#include "framework/behaviours/ScreenPostProcessingEffects.h"

#include "platform/engine/Debug.h"

namespace Orbina::Framework::Lunexs::Views {

ScreenPostProcessingEffects::ScreenPostProcessingEffects(const ScreenPostProcessingEffects& other)
    : Engine::Behaviour(other), scriptEnv(other.scriptEnv), onRenderImage(other.onRenderImage) {}

void ScreenPostProcessingEffects::Init(const Lua::LuaTable& table) {
    scriptEnv = table;
    onRenderImage = table.IsValid()
                        ? table.GetDelegate<void(Lua::LuaTable, std::shared_ptr<Engine::RenderTexture>,
                                                 std::shared_ptr<Engine::RenderTexture>)>("onRenderImage")
                        : RenderImage();
}

void ScreenPostProcessingEffects::OnEnable() {
    auto camera = GetComponent<Engine::Camera>().Lock();
    if (!camera) {
        return;
    }
    // The handler locks this Ref anew for each image and does nothing when the component is gone.
    const Engine::Ref<ScreenPostProcessingEffects> self(
        std::static_pointer_cast<ScreenPostProcessingEffects>(shared_from_this()));
    handlerId_ = camera->AddImageHandler([self](const std::shared_ptr<Engine::RenderTexture>& source,
                                                const std::shared_ptr<Engine::RenderTexture>& destination) {
        if (auto effects = self.Lock()) {
            effects->RenderImageOf(source, destination);
        }
    });
    // Remembered because OnDisable must remove the id from the same camera that gave it.
    camera_ = camera;
}

void ScreenPostProcessingEffects::OnDisable() {
    if (auto camera = camera_.Lock()) {
        camera->RemoveImageHandler(handlerId_);
    }
    camera_ = nullptr;
    handlerId_ = 0;
}

void ScreenPostProcessingEffects::OnDestroy() {
    onRenderImage = nullptr;
}

void ScreenPostProcessingEffects::RenderImageOf(const std::shared_ptr<Engine::RenderTexture>& source,
                                                const std::shared_ptr<Engine::RenderTexture>& destination) {
    if (!onRenderImage) {
        return;
    }
    // Keeps an error of the script from leaving through the camera's render call.
    try {
        onRenderImage(scriptEnv, source, destination);
    } catch (const std::exception& e) {
        Engine::Debug::LogException(e);
    }
}

} // namespace Orbina::Framework::Lunexs::Views
