#pragma once
// A triangle mesh held on the CPU: vertex positions, texture coordinates (channel 0), vertex
// colours and triangle indices (three per triangle), with bounds. Indices must name vertices the
// mesh has: a triangle list that does not is logged as an error and not taken.

#include <string>
#include <vector>

#include "platform/engine/Bounds.h"
#include "platform/engine/Color.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/Object.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"

namespace Engine {

class Mesh : public Object {
public:
    Mesh() = default;
    Mesh(const Mesh& other) = default;

    const std::vector<Vector3>& vertices() const { return vertices_; }
    void SetVerticesArray(const std::vector<Vector3>& vertices) { SetVertices(vertices); }
    const std::vector<Vector2>& uv() const { return uv_; }
    void SetUv(const std::vector<Vector2>& uv);
    const std::vector<Color>& colors() const { return colors_; }
    void SetColorsArray(const std::vector<Color>& colors) { SetColors(colors); }
    const std::vector<int>& triangles() const { return triangles_; }
    void SetTrianglesArray(const std::vector<int>& triangles) { SetTriangles(triangles, 0); }
    const std::vector<Vector3>& normals() const { return normals_; }
    void SetNormals(const std::vector<Vector3>& normals) { normals_ = normals; }
    int vertexCount() const { return static_cast<int>(vertices_.size()); }
    int subMeshCount() const { return 1; }
    const Engine::Bounds& bounds() const { return bounds_; }

    // Setting fewer vertices than the triangles use drops the triangles (logged as an error).
    void SetVertices(const std::vector<Vector3>& vertices);
    // Channel 0 only; other channels are logged as an error.
    void SetUVs(int channel, const std::vector<Vector2>& uvs);
    void SetColors(const std::vector<Color>& colors);
    void SetTriangles(const std::vector<int>& triangles, int submesh, bool calculateBounds = true);
    // Empties vertices, coordinates, colours, normals and triangles.
    void Clear(bool keepVertexLayout = true);
    void RecalculateBounds();
    void RecalculateNormals();
    void MarkDynamic() {}
    void UploadMeshData(bool markNoLongerReadable) { (void)markNoLongerReadable; }

private:
    std::vector<Vector3> vertices_;
    std::vector<Vector2> uv_;
    std::vector<Color> colors_;
    std::vector<Vector3> normals_;
    std::vector<int> triangles_;
    Engine::Bounds bounds_;
};

ORBINA_TYPE(Mesh, "Vireo.Mesh", "Vireo.CoreModule") {
    t.Base<Object>();
    t.Property<&Mesh::vertices, &Mesh::SetVerticesArray>("vertices");
    t.Property<&Mesh::uv, &Mesh::SetUv>("uv");
    t.Property<&Mesh::colors, &Mesh::SetColorsArray>("colors");
    t.Property<&Mesh::triangles, &Mesh::SetTrianglesArray>("triangles");
    t.Property<&Mesh::normals, &Mesh::SetNormals>("normals");
    t.Property<&Mesh::vertexCount>("vertexCount");
    t.Property<&Mesh::bounds>("bounds");
    ORBINA_METHOD(SetVertices);
    ORBINA_METHOD(SetUVs);
    ORBINA_METHOD(SetColors);
    t.Method<&Mesh::SetTriangles>("SetTriangles").Defaults({true});
    t.Method<&Mesh::Clear>("Clear").Defaults({true});
    ORBINA_METHOD(RecalculateBounds);
    ORBINA_METHOD(RecalculateNormals);
    ORBINA_METHOD(MarkDynamic);
}

} // namespace Engine
