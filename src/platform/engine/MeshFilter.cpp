/*
 * Switches a filter between a mesh shared with others and one of its own; owned_ tells which of
 * the two shared_ holds, and mesh() copies only when it is not owned.
 */
#include "platform/engine/MeshFilter.h"

namespace Engine {

void MeshFilter::SetSharedMesh(std::shared_ptr<Mesh> mesh) {
    shared_ = std::move(mesh);
    owned_ = false;
}

std::shared_ptr<Mesh> MeshFilter::mesh() const {
    if (!owned_ || !shared_) {
        auto own = shared_ ? std::make_shared<Mesh>(*shared_) : std::make_shared<Mesh>();
        if (shared_) {
            own->SetName(shared_->Name() + " Instance");
        }
        shared_ = std::move(own);
        owned_ = true;
    }
    return shared_;
}

void MeshFilter::SetMesh(std::shared_ptr<Mesh> mesh) {
    shared_ = std::move(mesh);
    owned_ = shared_ != nullptr;
}

} // namespace Engine
