#pragma once
// A drawing board: a render texture shown through the object's own sprite renderer, into which
// Draw stamps the sprites of other objects where they lie over the board. The renderer's material
// shows its texture "render_texture"; when its shader shows another one, the board gives it the
// shader "Orbina/DrawingBoard", which does.

#include <memory>

#include "platform/engine/Behaviour.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Renderer.h"

namespace Orbina::Modules::Effect {

class DrawTexture : public Engine::Behaviour {
public:
    // World units; 100 pixels of the board make one.
    Engine::Vector2 size;
    Engine::Vector2 anchor{0.5f, 0.5f};
    std::shared_ptr<Engine::RenderTexture> rt;
    std::shared_ptr<Engine::SpriteRenderer> spr;

    DrawTexture() = default;
    // A copy takes a render texture of its own when it wakes.
    DrawTexture(const DrawTexture& other) : Behaviour(other), size(other.size), anchor(other.anchor) {}

    void Awake() override;
    void OnDestroy() override;

    // Stamps the object's sprite into the board. An object without a sprite renderer or a sprite is
    // a NullReferenceException; a board of no size, or one released, draws nothing.
    void Draw(const std::shared_ptr<Engine::GameObject>& obj);
    // The board becomes transparent black.
    void Clear();
    void SetAnchor(const Engine::Vector2& value);
    // The board's render texture, or null once released.
    std::shared_ptr<Engine::RenderTexture> GetRenderTexture() const;
    // Gives the render texture back to the engine's pool; the board draws nothing afterwards.
    void Release();

private:
    bool released_ = false;
};

ORBINA_TYPE(DrawTexture, "Orbina.Modules.Effect.DrawTexture", "orbina_modules_effect") {
    t.Base<Engine::Object>();
    ORBINA_FIELD(size);
    ORBINA_FIELD(anchor);
    ORBINA_METHOD(Draw);
    ORBINA_METHOD(Clear);
    ORBINA_METHOD(SetAnchor);
    ORBINA_METHOD(GetRenderTexture);
    ORBINA_METHOD(Release);
}

} // namespace Orbina::Modules::Effect
