/*
 * Turns the slicer's current polygons into a textured mesh. Awake gathers the sibling components
 * and fixes the texture box, Start hands the texture to the material, and each Render passes the
 * polygons through the collider to get triangles, then derives texture coordinates and local
 * vertices from them. The box is not moved by later renders, so the image keeps its scale however
 * much of the body is cut away.
 */
#include "geometry/slice/SliceMeshRenderer.h"

#include "geometry/slice/Slicer2D.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"

namespace Orbina::Modules::External::Slice2D {

void SliceMeshRenderer::Awake() {
    renderer = GetComponent<Engine::MeshRenderer>();
    filter = GetComponent<Engine::MeshFilter>();
    slicer = GetComponent<Slicer2D>();
    collider = GetComponent<Engine::PolygonCollider2D>();
    if (!collider.Lock()) {
        auto added = GameObject()->AddComponent<Engine::PolygonCollider2D>();
        added->isTrigger = true;
        collider = added;
    }
    // The slicer must have its texture before this runs, since the size is read only here. A
    // texture of 256 by 128 pixels gives a box of 2.56 by 1.28 units.
    Engine::Vector3 size;
    if (auto s = slicer.Lock(); s && s->mainTexture)
        size = {s->mainTexture->Width() / 100.0f, s->mainTexture->Height() / 100.0f, 0.0f};
    bounds = Engine::Bounds(Transform()->Position(), size);
}

void SliceMeshRenderer::Start() {
    auto r = renderer.Lock();
    auto s = slicer.Lock();
    if (r && s) {
        if (auto material = r->material())
            material->SetMainTexture(s->mainTexture);
    }
}

void SliceMeshRenderer::OnDestroy() {
    if (mesh)
        Engine::Object::DestroyImmediate(Engine::Ref<Engine::Object>(mesh));
    mesh = nullptr;
}

void SliceMeshRenderer::SetCollider() {
    auto s = slicer.Lock();
    auto c = collider.Lock();
    if (!s || !c)
        return;
    const std::vector<PlanePolygonPtr> lists = s->Polygons();
    c->SetpathCount(static_cast<int>(lists.size()));
    for (std::size_t i = 0; i < lists.size(); ++i) {
        std::vector<Engine::Vector2> path;
        path.reserve(lists[i]->size());
        for (const Engine::Vector3& p : *lists[i])
            path.emplace_back(p.x, p.y);
        c->SetPath(static_cast<int>(i), path);
    }
}

void SliceMeshRenderer::Render() {
    auto s = slicer.Lock();
    if (!s || s->disposed)
        return;
    if (mesh)
        Engine::Object::DestroyImmediate(Engine::Ref<Engine::Object>(mesh));
    // Cleared before the return below, so that no pointer to the destroyed mesh is left for
    // OnDestroy to destroy again.
    mesh = nullptr;
    SetCollider();
    auto c = collider.Lock();
    if (!c)
        return;
    mesh = c->CreateMesh(false, false);
    const Engine::Vector3 min = bounds.Min();
    const Engine::Vector3 max = bounds.Max();
    // Maps the box to 0..1: with lo 2 and hi 4, a value of 3.5 gives 0.75. A box without extent
    // gives 0 instead of a division by zero.
    auto along = [](float value, float lo, float hi) {
        return hi > lo ? (value - lo) / (hi - lo) : 0.0f;
    };
    auto transform = Transform().Lock();
    std::vector<Engine::Vector3> local;
    std::vector<Engine::Vector2> uvs;
    local.reserve(mesh->vertices().size());
    uvs.reserve(mesh->vertices().size());
    for (const Engine::Vector3& world : mesh->vertices()) {
        uvs.emplace_back(along(world.x, min.x, max.x), along(world.y, min.y, max.y));
        Engine::Vector3 p = transform->InverseTransformPoint({world.x, world.y, 0.0f});
        p.z = 0.0f;
        local.push_back(p);
    }
    // Assigned only after the loop, which still reads the mesh's own world-space vertices.
    mesh->SetVertices(local);
    mesh->SetUVs(0, uvs);
    mesh->RecalculateBounds();
    if (auto f = filter.Lock())
        f->SetMesh(mesh);
}

} // namespace Orbina::Modules::External::Slice2D
