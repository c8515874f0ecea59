#pragma once
// Drawing outside of cameras: Graphics::Blit copies a texture over a whole render target, and GL is
// immediate-mode drawing of textured, coloured triangles and quads into the current target
// (RenderTexture::active, or the screen) with the material that Material::SetPass chose last.
// Lines have no width here and draw nothing.

#include <memory>

#include "platform/engine/Color.h"
#include "platform/engine/Material.h"
#include "platform/engine/Matrix4x4.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Texture.h"
#include "platform/engine/Vector3.h"

namespace Engine {

class Graphics {
public:
    Graphics() = delete;

    // Every pixel of `destination` (null: the screen) becomes the source sampled there, tinted by
    // the material's colour when one is given; `destination` becomes the active target.
    static void Blit(const std::shared_ptr<Texture>& source,
                     const std::shared_ptr<RenderTexture>& destination);
    static void Blit(const std::shared_ptr<Texture>& source,
                     const std::shared_ptr<RenderTexture>& destination,
                     const std::shared_ptr<Material>& material);
};

class GL {
public:
    GL() = delete;

    static constexpr int LINES = 1;
    static constexpr int LINE_STRIP = 2;
    static constexpr int TRIANGLES = 4;
    static constexpr int TRIANGLE_STRIP = 5;
    static constexpr int QUADS = 7;

    // Saves and restores the projection and model-view matrices.
    static void PushMatrix();
    static void PopMatrix();
    // Projection: x and y 0..1 over the target; model-view: identity.
    static void LoadOrtho();
    // Projection: x and y in pixels of the current target; model-view: identity.
    static void LoadPixelMatrix();
    static void LoadIdentity();
    static void LoadProjectionMatrix(const Matrix4x4& projection);
    static void MultMatrix(const Matrix4x4& matrix);
    static Matrix4x4 modelview();
    static void SetModelview(const Matrix4x4& matrix);

    // Vertices between Begin and End; each takes the texture coordinate and colour last given.
    static void Begin(int mode);
    static void End();
    static void Vertex3(float x, float y, float z);
    static void Vertex(const Vector3& v) { Vertex3(v.x, v.y, v.z); }
    static void TexCoord2(float x, float y);
    static void TexCoord(const Vector3& v) { TexCoord2(v.x, v.y); }
    static void Color(const Engine::Color& c);

    // Clears the current target's colour to `backgroundColor` (there is no depth buffer to clear).
    static void Clear(bool clearDepth, bool clearColor, const Engine::Color& backgroundColor,
                      float depth = 1.0f);
};

ORBINA_TYPE(Graphics, "Vireo.Graphics", "Vireo.CoreModule") {
    t.Method<static_cast<void (*)(const std::shared_ptr<Texture>&, const std::shared_ptr<RenderTexture>&)>(
        &Graphics::Blit)>("Blit");
    t.Method<static_cast<void (*)(const std::shared_ptr<Texture>&, const std::shared_ptr<RenderTexture>&,
                                  const std::shared_ptr<Material>&)>(&Graphics::Blit)>("Blit");
}
ORBINA_TYPE(GL, "Vireo.GL", "Vireo.CoreModule") {
    t.Field<&GL::QUADS>("QUADS");
    t.Field<&GL::TRIANGLES>("TRIANGLES");
    t.Field<&GL::TRIANGLE_STRIP>("TRIANGLE_STRIP");
    t.Field<&GL::LINES>("LINES");
    ORBINA_METHOD(PushMatrix);
    ORBINA_METHOD(PopMatrix);
    ORBINA_METHOD(LoadOrtho);
    ORBINA_METHOD(LoadPixelMatrix);
    ORBINA_METHOD(LoadIdentity);
    ORBINA_METHOD(Begin);
    ORBINA_METHOD(End);
    ORBINA_METHOD(Vertex3);
    ORBINA_METHOD(Vertex);
    ORBINA_METHOD(TexCoord2);
    ORBINA_METHOD(TexCoord);
    ORBINA_METHOD(Color);
    t.Method<&GL::Clear>("Clear").Defaults({1.0f});
}

} // namespace Engine
