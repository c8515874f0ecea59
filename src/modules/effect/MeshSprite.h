#pragma once
// A texture shown on a mesh that scripts can bend: a regular grid of row x col vertices, or the
// vertices, texture coordinates and triangles a script supplies. 100 texture pixels make one
// world unit. The object needs a mesh filter and a mesh renderer; missing ones are added.

#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/Material.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/Texture.h"

namespace Orbina::Modules {

enum class MeshSpriteType { Mesh = 0, Triangles = 1 };

class MeshSprite : public Engine::Behaviour {
public:
    // The most vertices a regular grid may have (row x col).
    static constexpr long long kMaxGridVertices = 65536;

    std::shared_ptr<Engine::Texture> texture;
    MeshSpriteType meshSpriteType = MeshSpriteType::Mesh;
    // Vertices along x on each line, and lines along y.
    int row = 2;
    int col = 2;
    // World units; negative takes the texture's own size.
    float width = -1.0f;
    float height = -1.0f;
    Engine::Vector2 anchor{0.5f, 0.5f};
    std::vector<Engine::Vector3> vertices;
    std::vector<Engine::Vector2> uvs;
    std::vector<int> triangles;
    std::shared_ptr<Engine::Mesh> m_mesh;
    std::shared_ptr<Engine::Material> m_material;

    void Awake() override;

    // A non-null texture becomes the material's main texture (the field stays as it is).
    void SetTexture(const std::shared_ptr<Engine::Texture>& value);
    // Rebuilds the regular grid; an omitted value keeps its field. Counts below 2, or more than
    // kMaxGridVertices vertices, are refused with a warning and change nothing.
    void SetMeshData(int rowCount, int colCount, std::optional<float> w = std::nullopt,
                     std::optional<float> h = std::nullopt,
                     std::optional<Engine::Vector2> anchorPoint = std::nullopt);
    void SetMeshData(const std::vector<Engine::Vector3>& newVertices,
                     const std::vector<Engine::Vector2>& newUvs, const std::vector<int>& newTriangles);
    void UpdateMeshData();
    void SetVertices(const std::vector<Engine::Vector3>& value);
    void SetUVs(const std::vector<Engine::Vector2>& value);
    void SetTriangles(const std::vector<int>& value);
    std::vector<Engine::Vector3> GetVertices() const { return vertices; }
    std::vector<Engine::Vector2> GetUVs() const { return uvs; }
    std::vector<int> GetTriangles() const { return triangles; }
    // New size; the vertex positions are recomputed for the current row and col.
    void SetSize(float w, float h);
    void SetAnchor(float x, float y);
    std::shared_ptr<Engine::Mesh> GetMesh();
    std::shared_ptr<Engine::Material> GetMaterial();

private:
    void Positions();
};

ORBINA_TYPE(MeshSpriteType, "Orbina.Modules.MeshSpriteType", "orbina_modules_effect") {
    ORBINA_ENUM_VALUE(Mesh);
    ORBINA_ENUM_VALUE(Triangles);
}
ORBINA_TYPE(MeshSprite, "Orbina.Modules.MeshSprite", "orbina_modules_effect") {
    using M = MeshSprite;
    t.Base<Engine::Object>();
    ORBINA_FIELD(texture);
    ORBINA_FIELD(meshSpriteType);
    ORBINA_FIELD(row);
    ORBINA_FIELD(col);
    ORBINA_FIELD(width);
    ORBINA_FIELD(height);
    ORBINA_FIELD(anchor);
    ORBINA_FIELD(vertices);
    ORBINA_FIELD(uvs);
    ORBINA_FIELD(triangles);
    ORBINA_METHOD(SetTexture);
    t.Method<static_cast<void (M::*)(int, int, std::optional<float>, std::optional<float>,
                                     std::optional<Engine::Vector2>)>(&M::SetMeshData)>("SetMeshData")
        .Defaults({Runtime::Boxed(), Runtime::Boxed(), Runtime::Boxed()});
    t.Method<static_cast<void (M::*)(const std::vector<Engine::Vector3>&, const std::vector<Engine::Vector2>&,
                                     const std::vector<int>&)>(&M::SetMeshData)>("SetMeshData");
    ORBINA_METHOD(UpdateMeshData);
    ORBINA_METHOD(SetVertices);
    ORBINA_METHOD(SetUVs);
    ORBINA_METHOD(SetTriangles);
    ORBINA_METHOD(GetVertices);
    ORBINA_METHOD(GetUVs);
    ORBINA_METHOD(GetTriangles);
    ORBINA_METHOD(SetSize);
    ORBINA_METHOD(SetAnchor);
    ORBINA_METHOD(GetMesh);
    ORBINA_METHOD(GetMaterial);
}

} // namespace Orbina::Modules
