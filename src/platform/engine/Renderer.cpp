/*
 * Turns sprites and meshes into world-space triangles for drawing and manages the material each
 * renderer uses. BuildDrawable does the work for each kind of renderer, and bounds() runs it again
 * to measure the result. Both kinds read the shared material, so building a drawable never
 * triggers the private copy that material() makes.
 */
#include "platform/engine/Renderer.h"

#include "platform/engine/MeshFilter.h"
#include "platform/engine/Transform.h"

namespace Engine {

// ownsMaterial_ is left out and so starts false, which makes the copy clone the material on its
// first material() call.
Renderer::Renderer(const Renderer& other)
    : Behaviour(other), sortingOrder(other.sortingOrder), sortingLayerID(other.sortingLayerID),
      sortingLayerName(other.sortingLayerName), material_(other.material_) {}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    material_ = std::move(material);
    ownsMaterial_ = false;
}

std::shared_ptr<Material> Renderer::material() const {
    // Cloning happens once, as the flag then stays set until a material is assigned; with no
    // material this returns null and sets nothing.
    if (!ownsMaterial_ && material_) {
        auto own = std::make_shared<Material>(*material_);
        own->SetName(material_->Name() + " (Instance)");
        material_ = std::move(own);
        ownsMaterial_ = true;
    }
    return material_;
}

// The given material counts as the renderer's own, so material() returns this very object without
// cloning it.
void Renderer::SetMaterial(std::shared_ptr<Material> material) {
    material_ = std::move(material);
    ownsMaterial_ = material_ != nullptr;
}

std::shared_ptr<Texture> Renderer::ShaderTexture(const std::shared_ptr<Texture>& fallback) const {
    const auto& m = material_;
    const std::string property = m && m->shader() ? m->shader()->textureProperty : std::string("_MainTex");
    // A sprite's own texture wins over the material's for "_MainTex"; a shader that names another
    // property reads it from the material.
    if (property == "_MainTex" && fallback) {
        return fallback;
    }
    return m ? m->GetTexture(property) : fallback;
}

Engine::Bounds Renderer::bounds() const {
    Drawable d;
    // Nothing to draw gives a zero-size box at the object's position, or at the origin without a
    // transform.
    if (!BuildDrawable(d) || d.positions.empty()) {
        const auto t = Transform().Lock();
        return Engine::Bounds(t ? t->Position() : Vector3(), Vector3());
    }
    // Starting from the first vertex keeps the world origin out of the box: (1, 2, 0) and (3, -1,
    // 0) give (1, -1, 0) to (3, 2, 0).
    Vector3 mn = d.positions.front();
    Vector3 mx = mn;
    for (const auto& p : d.positions) {
        mn = Vector3::Min(mn, p);
        mx = Vector3::Max(mx, p);
    }
    Engine::Bounds b;
    b.SetMinMax(mn, mx);
    return b;
}

SpriteRenderer::SpriteRenderer() {
    SetSharedMaterial(DefaultMaterial());
}

std::shared_ptr<Material> SpriteRenderer::DefaultMaterial() {
    static const std::shared_ptr<Material> material = [] {
        auto m = std::make_shared<Material>(Shader::Find("Sprites/Default"));
        m->SetName("Sprites-Default");
        return m;
    }();
    return material;
}

bool SpriteRenderer::BuildDrawable(Drawable& out) const {
    const auto t = Transform().Lock();
    if (!sprite || !t) {
        return false;
    }
    const Matrix4x4 world = t->LocalToWorldMatrix();
    out.positions.clear();
    for (const auto& v : sprite->GetVertexPositions()) {
        // Flipping happens in local space, before the world matrix, so it mirrors about the pivot:
        // with flipX, (0.5, 1, 0) becomes (-0.5, 1, 0).
        out.positions.push_back(world.MultiplyPoint3x4(Vector3(flipX ? -v.x : v.x, flipY ? -v.y : v.y, v.z)));
    }
    out.uvs = sprite->uv();
    out.colors.clear();
    out.triangles = sprite->triangles();
    out.texture = ShaderTexture(sprite->Texture());
    const auto m = sharedMaterial();
    out.tint = color * (m ? m->color() : Color::white);
    return true;
}

bool MeshRenderer::BuildDrawable(Drawable& out) const {
    const auto t = Transform().Lock();
    const auto filter = GetComponent<MeshFilter>().Lock();
    const auto m = sharedMaterial();
    if (!t || !filter || !filter->sharedMesh() || !m) {
        return false;
    }
    const Mesh& mesh = *filter->sharedMesh();
    const Matrix4x4 world = t->LocalToWorldMatrix();
    out.positions.clear();
    for (const auto& v : mesh.vertices()) {
        out.positions.push_back(world.MultiplyPoint3x4(v));
    }
    // Drawable needs one entry per position or none, so 3 uvs for 4 vertices are dropped and read
    // as (0, 0).
    out.uvs = mesh.uv().size() == mesh.vertices().size() ? mesh.uv() : std::vector<Vector2>{};
    out.colors = mesh.colors().size() == mesh.vertices().size() ? mesh.colors() : std::vector<Color>{};
    out.triangles = mesh.triangles();
    out.texture = ShaderTexture(nullptr);
    out.tint = m->color();
    return true;
}

} // namespace Engine
