#pragma once
// Holds the mesh a mesh renderer draws. sharedMesh is the mesh as given (shared with whoever else
// holds it); mesh() is the filter's own mesh: the first call copies a shared mesh that the filter
// does not own yet, so that changes stay on this object.

#include <memory>

#include "platform/engine/Component.h"
#include "platform/engine/Mesh.h"

namespace Engine {

class MeshFilter : public Component {
public:
    MeshFilter() = default;
    // A copy shares the mesh and makes its own on first use of mesh().
    MeshFilter(const MeshFilter& other) : Component(other), shared_(other.shared_) {}

    const std::shared_ptr<Mesh>& sharedMesh() const { return shared_; }
    void SetSharedMesh(std::shared_ptr<Mesh> mesh);
    // The filter's own mesh: a copy of the shared one on first use, or a new empty mesh.
    std::shared_ptr<Mesh> mesh() const;
    // Makes the mesh the filter's own (and shared) mesh.
    void SetMesh(std::shared_ptr<Mesh> mesh);

private:
    mutable std::shared_ptr<Mesh> shared_;
    mutable bool owned_ = false;
};

ORBINA_TYPE(MeshFilter, "Vireo.MeshFilter", "Vireo.CoreModule") {
    t.Base<Object>();
    t.Property<&MeshFilter::sharedMesh, &MeshFilter::SetSharedMesh>("sharedMesh");
    t.Property<&MeshFilter::mesh, &MeshFilter::SetMesh>("mesh");
}

} // namespace Engine
