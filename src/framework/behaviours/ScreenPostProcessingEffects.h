#pragma once
// Hands the image of the camera on its object to a Lua function after every render of that
// camera: the function "onRenderImage" of the table a script gives to Init, called with the
// table, the source image and the destination image. Drawing into the destination is the
// script's task (Graphics.Blit with a material, for one); the destination already holds what the
// camera drew, so a function that draws nothing leaves the picture as it was. Without the function
// nothing is done. The function is called only while the component is enabled on an active
// object; an error it raises is logged and the frame goes on. Destroying the component forgets the
// function. Main thread only.

#include <functional>
#include <memory>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Camera.h"
#include "platform/engine/RenderTexture.h"
#include "platform/lua/LuaTable.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Framework::Lunexs::Views {

class ScreenPostProcessingEffects : public Engine::Behaviour {
public:
    using RenderImage = std::function<void(Lua::LuaTable, std::shared_ptr<Engine::RenderTexture>,
                                           std::shared_ptr<Engine::RenderTexture>)>;

    Lua::LuaTable scriptEnv;
    RenderImage onRenderImage;

    ScreenPostProcessingEffects() = default;
    // A copy has the table and the function, and hooks into the camera of its own object.
    ScreenPostProcessingEffects(const ScreenPostProcessingEffects& other);

    // Keeps the table and reads its function "onRenderImage" (none when it has none).
    void Init(const Lua::LuaTable& table);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void RenderImageOf(const std::shared_ptr<Engine::RenderTexture>& source,
                       const std::shared_ptr<Engine::RenderTexture>& destination);

    Engine::Ref<Engine::Camera> camera_;
    int handlerId_ = 0;
};

ORBINA_TYPE(ScreenPostProcessingEffects, "Orbina.Framework.Lunexs.Views.ScreenPostProcessingEffects",
            "orbina_framework_behaviours") {
    t.Base<Engine::Object>();
    ORBINA_METHOD(Init);
}

} // namespace Orbina::Framework::Lunexs::Views
