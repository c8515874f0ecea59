#pragma once
// Draws a sliceable body: after every change the slicer's fixtures are mirrored into the object's
// polygon collider (outline first, then holes), the collider's region becomes a triangle mesh, and
// the slicer's texture is laid over it in world space at 100 pixels per world unit, over the box
// fixed when the renderer was created. The mesh's vertices are in the object's local space, z 0.

#include <memory>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Bounds.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/MeshFilter.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/ui/Collider2D.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Modules::External::Slice2D {

class Slicer2D;

class SliceRendererBase : public Engine::Behaviour {
public:
    void Start() override {}
    virtual void Render() {}
};

class SliceMeshRenderer : public SliceRendererBase {
public:
    Engine::Ref<Engine::MeshRenderer> renderer;
    Engine::Ref<Engine::MeshFilter> filter;
    Engine::Ref<Slicer2D> slicer;
    // The mesh of the last Render, owned by this component.
    std::shared_ptr<Engine::Mesh> mesh;
    Engine::Ref<Engine::PolygonCollider2D> collider;
    // The world box the texture is laid over: centred on the object where the renderer was created,
    // the texture's size at 100 pixels per unit.
    Engine::Bounds bounds;

    SliceMeshRenderer() = default;
    // A copy makes a mesh of its own at its first Render.
    SliceMeshRenderer(const SliceMeshRenderer& other)
        : SliceRendererBase(other), renderer(other.renderer), filter(other.filter), slicer(other.slicer),
          collider(other.collider), bounds(other.bounds) {}

    // Rebuilds the collider's paths, the mesh and its texture coordinates from the slicer's
    // fixtures; the previous mesh is destroyed first. A disposed slicer renders nothing.
    void Render() override;
    // The fixtures' point lists as the collider's paths.
    void SetCollider();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};

ORBINA_TYPE(SliceRendererBase, "Orbina.Modules.External.Slice2D.SliceRendererBase", "orbina_geometry_slice") {
    ORBINA_METHOD(Render);
}

ORBINA_TYPE(SliceMeshRenderer, "Orbina.Modules.External.Slice2D.SliceMeshRenderer", "orbina_geometry_slice") {
    t.Base<SliceRendererBase>();
    ORBINA_FIELD(mesh);
    ORBINA_FIELD(bounds);
    ORBINA_METHOD(SetCollider);
}

} // namespace Orbina::Modules::External::Slice2D
