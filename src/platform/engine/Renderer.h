#pragma once
// Renderers: what cameras draw. Each gives its triangles in world space with texture coordinates
// and vertex colours, the texture to sample and a tint. Cameras draw renderers by sorting layer,
// then sorting order, then from far to near, each blended over what is already there by alpha.
//
// sharedMaterial is the material as given; material() is the renderer's own copy, made on first
// use, so that changing it changes only this renderer.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Bounds.h"
#include "platform/engine/Color.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/Material.h"
#include "platform/engine/Sprite.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"

namespace Engine {

// Triangles to draw, in world space.
struct Drawable {
    std::vector<Vector3> positions;
    std::vector<Vector2> uvs;         // one per position, or empty (all (0, 0))
    std::vector<Color> colors;        // one per position, or empty (all white)
    std::vector<int> triangles;       // three indices per triangle
    std::shared_ptr<Texture> texture; // null draws the tint alone
    Color tint = Color::white;
};

class Renderer : public Behaviour {
public:
    std::shared_ptr<Material> sharedMaterial() const { return material_; }
    void SetSharedMaterial(std::shared_ptr<Material> material);
    std::shared_ptr<Material> material() const;
    void SetMaterial(std::shared_ptr<Material> material);

    int sortingOrder = 0;
    int sortingLayerID = 0;
    std::string sortingLayerName = "Default";

    // The world-space box around what the renderer draws (empty at the object's position when it
    // draws nothing).
    Engine::Bounds bounds() const;
    // What the renderer draws now; false when it draws nothing.
    virtual bool BuildDrawable(Drawable& out) const = 0;

protected:
    Renderer() = default;
    // A copy shares the material and makes its own on first use of material().
    Renderer(const Renderer& other);

    // The texture the material's shader draws, or `fallback` for "_MainTex" when given.
    std::shared_ptr<Texture> ShaderTexture(const std::shared_ptr<Texture>& fallback) const;

private:
    mutable std::shared_ptr<Material> material_;
    mutable bool ownsMaterial_ = false;
};

// Draws a sprite at 1 / pixelsPerUnit world units per texture pixel, the pivot at the object's
// origin, tinted by `color` and the material's colour.
class SpriteRenderer : public Renderer {
public:
    // With the engine's default sprite material ("Sprites-Default", shader "Sprites/Default").
    SpriteRenderer();
    SpriteRenderer(const SpriteRenderer& other) = default;

    std::shared_ptr<Engine::Sprite> sprite;
    Color color = Color::white;
    bool flipX = false;
    bool flipY = false;

    bool BuildDrawable(Drawable& out) const override;

    // The material every new sprite renderer starts with.
    static std::shared_ptr<Material> DefaultMaterial();
};

// Draws the mesh of the mesh filter on its object with the material's texture and colour.
class MeshRenderer : public Renderer {
public:
    MeshRenderer() = default;
    MeshRenderer(const MeshRenderer& other) = default;

    bool BuildDrawable(Drawable& out) const override;
};

ORBINA_TYPE(Renderer, "Vireo.Renderer", "Vireo.CoreModule") {
    t.Base<Object>();
    t.Abstract();
    t.Property<&Renderer::Enabled, &Renderer::SetEnabled>("enabled");
    t.Property<&Renderer::sharedMaterial, &Renderer::SetSharedMaterial>("sharedMaterial");
    t.Property<&Renderer::material, &Renderer::SetMaterial>("material");
    ORBINA_FIELD(sortingOrder);
    ORBINA_FIELD(sortingLayerID);
    ORBINA_FIELD(sortingLayerName);
    t.Property<&Renderer::bounds>("bounds");
}
ORBINA_TYPE(SpriteRenderer, "Vireo.SpriteRenderer", "Vireo.CoreModule") {
    t.Base<Renderer>();
    ORBINA_FIELD(sprite);
    ORBINA_FIELD(color);
    ORBINA_FIELD(flipX);
    ORBINA_FIELD(flipY);
}
ORBINA_TYPE(MeshRenderer, "Vireo.MeshRenderer", "Vireo.CoreModule") {
    t.Base<Renderer>();
}

} // namespace Engine
