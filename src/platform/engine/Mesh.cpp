/*
 * Keeps whole copies of the lists it is given and checks triangle indices against the vertex count
 * whenever either list changes, so the stored indices stay in range. Vertices therefore have to be
 * set before the triangles that use them. RecalculateNormals relies on this, as it indexes the
 * vertices with no check of its own.
 */
#include "platform/engine/Mesh.h"

#include <algorithm>

#include "platform/engine/Debug.h"

namespace Engine {

void Mesh::SetVertices(const std::vector<Vector3>& vertices) {
    vertices_ = vertices;
    const int count = vertexCount();
    // Only the upper limit is tested because SetTriangles has already refused negative indices.
    // With triangles {0, 1, 2}, setting 2 vertices drops them, since 2 >= 2.
    if (std::any_of(triangles_.begin(), triangles_.end(), [count](int i) { return i >= count; })) {
        Debug::LogError("Mesh \"" + Name() +
                        "\": the triangles use more vertices than it now has; they were dropped.");
        triangles_.clear();
    }
    RecalculateBounds();
}

void Mesh::SetUv(const std::vector<Vector2>& uv) {
    uv_ = uv;
}

void Mesh::SetUVs(int channel, const std::vector<Vector2>& uvs) {
    if (channel != 0) {
        Debug::LogError("Mesh \"" + Name() + "\": only texture coordinate channel 0 is kept.");
        return;
    }
    uv_ = uvs;
}

void Mesh::SetColors(const std::vector<Color>& colors) {
    colors_ = colors;
}

void Mesh::SetTriangles(const std::vector<int>& triangles, int submesh, bool calculateBounds) {
    // Each refusal returns before the assignment, so the earlier triangles and bounds stay as they
    // were.
    if (submesh != 0) {
        Debug::LogError("Mesh \"" + Name() + "\": only sub-mesh 0 exists.");
        return;
    }
    if (triangles.size() % 3 != 0) {
        Debug::LogError("Mesh \"" + Name() + "\": the triangle list's length is not a multiple of 3.");
        return;
    }
    const int count = vertexCount();
    if (std::any_of(triangles.begin(), triangles.end(), [count](int i) { return i < 0 || i >= count; })) {
        Debug::LogError("Mesh \"" + Name() + "\": a triangle names a vertex the mesh does not have.");
        return;
    }
    triangles_ = triangles;
    if (calculateBounds) {
        RecalculateBounds();
    }
}

void Mesh::Clear(bool keepVertexLayout) {
    (void)keepVertexLayout;
    vertices_.clear();
    uv_.clear();
    colors_.clear();
    normals_.clear();
    triangles_.clear();
    bounds_ = Engine::Bounds();
}

void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = Engine::Bounds();
        return;
    }
    // Starting from a real vertex, not from zero, keeps the origin out of the box of a mesh that
    // lies away from it.
    Vector3 mn = vertices_.front();
    Vector3 mx = vertices_.front();
    for (const auto& v : vertices_) {
        mn = Vector3::Min(mn, v);
        mx = Vector3::Max(mx, v);
    }
    bounds_.SetMinMax(mn, mx);
}

void Mesh::RecalculateNormals() {
    normals_.assign(vertices_.size(), Vector3());
    for (std::size_t i = 0; i + 2 < triangles_.size(); i += 3) {
        const auto a = static_cast<std::size_t>(triangles_[i]);
        const auto b = static_cast<std::size_t>(triangles_[i + 1]);
        const auto c = static_cast<std::size_t>(triangles_[i + 2]);
        // The cross product is left at its full length, twice the triangle's area, so larger
        // triangles weigh more in the normal of a shared vertex.
        const Vector3 n = Vector3::Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
        normals_[a] += n;
        normals_[b] += n;
        normals_[c] += n;
    }
    for (auto& n : normals_) {
        n = n.Normalized();
    }
}

} // namespace Engine
