#pragma once
// Water ripples on a picture: the texture lies on a grid mesh whose texture coordinates follow a
// damped wave height field (two buffers, current and one step older). Touches dent the field; the
// wave steps at most once a frame, once 1/45 s has gathered. The object needs a mesh filter and a
// mesh renderer; missing ones are added.

#include <memory>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/Material.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/Texture.h"

namespace Orbina::Modules::Effect {

class EffectRipple : public Engine::Behaviour {
public:
    // The time one wave step waits for (1/45 s as a float).
    static constexpr float kStepTime = 0.022222223f;
    static constexpr long long kMaxGridVertices = 65536;

    std::shared_ptr<Engine::Texture> texture;
    float textureScale = 1.0f;
    // Grid spacing in texture pixels.
    float gridSize = 8.0f;
    float rippleStrength = 8.0f;
    Engine::Vector2 anchor{0.5f, 0.5f};

    // Vertices along x (col) and along y (row).
    int col = 2;
    int row = 2;
    float width = -1.0f;
    float height = -1.0f;
    std::vector<Engine::Vector3> vertices;
    std::vector<Engine::Vector2> uvs;
    std::vector<int> triangles;
    std::vector<Engine::Vector2> org_uvs;
    // Heights, [row][col]: current, and one step older.
    std::vector<std::vector<float>> m_srcMat;
    std::vector<std::vector<float>> m_dstMat;
    std::shared_ptr<Engine::Mesh> mesh;
    std::shared_ptr<Engine::Material> material;

    float m_gridSize = 0.0f;
    float m_ratio = 0.0f;
    float m_rippleStrength = 0.4375f;
    const float m_kTexCoord = 0.0009541985f;
    float m_time = 0.0f;

    EffectRipple() = default;
    EffectRipple(const EffectRipple& other) = default;

    void Awake() override;
    void Update() override;

    // Stores the texture and rebuilds the grid (the wave goes flat); null changes only the field.
    void SetTexture(const std::shared_ptr<Engine::Texture>& value);
    void SetAnchor(float anchorX, float anchorY);
    // The damping becomes 0.5 - 0.5 / strength. A strength of 0 or less is refused with a warning.
    void SetRippleStrength(float strength);
    // Dents the current heights around the screen point (radius in texture pixels). Without a grid
    // nothing happens.
    void DoTouch(const Engine::Vector2& screenPos, float strength = 512.0f, float radius = 10.0f);
    // The same at the pointer's position.
    void DoTouch(float strength = 512.0f, float radius = 10.0f);

    // One wave step (what Update runs once kStepTime has gathered).
    void Step();
    bool HasGrid() const { return !m_srcMat.empty(); }

private:
    void BuildGrid();
    void Positions();
};

ORBINA_TYPE(EffectRipple, "Orbina.Modules.Effect.EffectRipple", "orbina_modules_effect") {
    using E = EffectRipple;
    t.Base<Engine::Object>();
    ORBINA_FIELD(texture);
    ORBINA_FIELD(textureScale);
    ORBINA_FIELD(gridSize);
    ORBINA_FIELD(rippleStrength);
    ORBINA_FIELD(anchor);
    ORBINA_METHOD(SetTexture);
    ORBINA_METHOD(SetAnchor);
    ORBINA_METHOD(SetRippleStrength);
    t.Method<static_cast<void (E::*)(const Engine::Vector2&, float, float)>(&E::DoTouch)>("DoTouch").Defaults(
        {512.0f, 10.0f});
    t.Method<static_cast<void (E::*)(float, float)>(&E::DoTouch)>("DoTouch").Defaults({512.0f, 10.0f});
}

} // namespace Orbina::Modules::Effect
