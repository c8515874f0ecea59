/*
 * Builds the mesh and material a sprite is drawn with. Awake adds the components, sets the
 * texture, then either uploads the stored arrays as they are or resolves the size and builds a
 * grid. A grid change fills uvs, vertices and triangles from row, col, width, height and anchor
 * and sends them to the mesh. GetMesh and GetMaterial find or create their object on first use and
 * cache it, so the setters can be called without preparing anything.
 */
#include "modules/effect/MeshSprite.h"

#include <string>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/MeshFilter.h"
#include "platform/engine/Renderer.h"

namespace Orbina::Modules {

using namespace Engine;

void MeshSprite::Awake() {
    auto owner = GameObject().Lock();
    // Both components must exist before SetTexture and the mesh upload, because GetMaterial and
    // GetMesh attach what they create to them.
    if (owner && !owner->GetComponent<MeshFilter>()) {
        owner->AddComponent<MeshFilter>();
    }
    if (owner && !owner->GetComponent<MeshRenderer>()) {
        owner->AddComponent<MeshRenderer>();
    }
    SetTexture(texture);
    if (meshSpriteType == MeshSpriteType::Triangles) {
        UpdateMeshData();
        return;
    }
    if (!texture && (width < 0.0f || height < 0.0f)) {
        // Without a texture there is no size to take.
        Debug::LogError("MeshSprite \"" + Name() +
                        "\": no texture to take the size from (a null reference); the mesh stays empty.");
        return;
    }
    // A negative size is resolved here: a 256 pixel wide texture with width -1 gives 2.56.
    // SetMeshData stores the result in the field, so later size and anchor changes work from the
    // resolved value.
    const float w = width < 0.0f ? static_cast<float>(texture->Width()) / 100.0f : width;
    const float h = height < 0.0f ? static_cast<float>(texture->Height()) / 100.0f : height;
    SetMeshData(row, col, w, h, anchor);
}

void MeshSprite::SetTexture(const std::shared_ptr<Texture>& value) {
    if (value) {
        GetMaterial()->SetMainTexture(value);
    }
}

void MeshSprite::SetMeshData(int rowCount, int colCount, std::optional<float> w, std::optional<float> h,
                             std::optional<Vector2> anchorPoint) {
    if (rowCount < 2 || colCount < 2) {
        Debug::LogWarning("MeshSprite \"" + Name() + "\": a grid needs at least 2 vertices a side, not " +
                          std::to_string(rowCount) + " x " + std::to_string(colCount) +
                          "; the mesh is unchanged.");
        return;
    }
    // The product is taken as long long because two large int counts could overflow. 256 x 256 is
    // exactly 65536 and passes; 257 x 256 is refused.
    if (static_cast<long long>(rowCount) * colCount > kMaxGridVertices) {
        Debug::LogWarning("MeshSprite \"" + Name() + "\": a grid of " + std::to_string(rowCount) + " x " +
                          std::to_string(colCount) + " vertices is more than " +
                          std::to_string(kMaxGridVertices) + "; the mesh is unchanged.");
        return;
    }
    // Fields are written only after both checks, so a refused call leaves the old grid whole.
    row = rowCount;
    col = colCount;
    if (anchorPoint) {
        anchor = *anchorPoint;
    }
    if (w) {
        width = *w;
    }
    if (h) {
        height = *h;
    }
    // Vertices are stored line by line: index i * row + j is column j of line i. Positions uses
    // the same order, and the triangle indices rely on it.
    const std::size_t count = static_cast<std::size_t>(row) * static_cast<std::size_t>(col);
    uvs.assign(count, Vector2());
    for (int i = 0; i < col; ++i) {
        for (int j = 0; j < row; ++j) {
            uvs[static_cast<std::size_t>(i * row + j)] =
                Vector2(static_cast<float>(j) / static_cast<float>(row - 1),
                        static_cast<float>(i) / static_cast<float>(col - 1));
        }
    }
    Positions();
    triangles.clear();
    triangles.reserve(static_cast<std::size_t>((col - 1) * (row - 1) * 6));
    for (int i = 0; i < col - 1; ++i) {
        for (int j = 0; j < row - 1; ++j) {
            const int b = i * row + j;
            // Each cell gives two triangles that share the edge from b + 1 to b + row. A 2 x 2
            // grid has one cell, b = 0, and gives 0, 2, 1 and 1, 2, 3, both clockwise with x to
            // the right and y up.
            triangles.insert(triangles.end(), {b, b + row, b + 1, b + 1, b + row, b + row + 1});
        }
    }
    UpdateMeshData();
}

// Divides by row - 1 and col - 1, so callers make sure both are at least 2. The anchor is the
// fraction of the size that lies on the object's origin: width 2 with anchor.x 0.5 runs from -1 to
// 1.
void MeshSprite::Positions() {
    const std::size_t count = static_cast<std::size_t>(row) * static_cast<std::size_t>(col);
    vertices.assign(count, Vector3());
    for (int i = 0; i < col; ++i) {
        for (int j = 0; j < row; ++j) {
            const float fx = static_cast<float>(j) / static_cast<float>(row - 1);
            const float fy = static_cast<float>(i) / static_cast<float>(col - 1);
            vertices[static_cast<std::size_t>(i * row + j)] =
                Vector3(fx * width - anchor.x * width, fy * height - anchor.y * height, 0.0f);
        }
    }
}

void MeshSprite::SetMeshData(const std::vector<Vector3>& newVertices, const std::vector<Vector2>& newUvs,
                             const std::vector<int>& newTriangles) {
    vertices = newVertices;
    uvs = newUvs;
    triangles = newTriangles;
    UpdateMeshData();
}

void MeshSprite::UpdateMeshData() {
    auto mesh = GetMesh();
    // The old contents go first, and the vertices are set before the triangles that index them.
    mesh->Clear();
    mesh->SetVertices(vertices);
    mesh->SetUVs(0, uvs);
    mesh->SetTriangles(triangles, 0);
}

void MeshSprite::SetVertices(const std::vector<Vector3>& value) {
    vertices = value;
    GetMesh()->SetVertices(vertices);
}

void MeshSprite::SetUVs(const std::vector<Vector2>& value) {
    uvs = value;
    GetMesh()->SetUVs(0, uvs);
}

void MeshSprite::SetTriangles(const std::vector<int>& value) {
    triangles = value;
    GetMesh()->SetTriangles(triangles, 0);
}

void MeshSprite::SetSize(float w, float h) {
    width = w;
    height = h;
    // With no valid grid only the size is kept, for a later build.
    if (row < 2 || col < 2) {
        return;
    }
    // A grid's texture coordinates and indices depend on row and col alone, so only the vertices
    // are sent again. Vertices a script supplied are replaced by grid positions.
    Positions();
    GetMesh()->SetVertices(vertices);
}

void MeshSprite::SetAnchor(float x, float y) {
    anchor = Vector2(x, y);
    SetSize(width, height);
}

std::shared_ptr<Mesh> MeshSprite::GetMesh() {
    if (m_mesh) {
        return m_mesh;
    }
    auto filter = GetComponent<MeshFilter>().Lock();
    if (filter && filter->sharedMesh()) {
        // The filter's own mesh is adopted, not copied, so edits show on whatever else holds that
        // mesh.
        m_mesh = filter->sharedMesh();
        return m_mesh;
    }
    m_mesh = std::make_shared<Mesh>();
    m_mesh->SetName("MeshSprite");
    if (filter) {
        filter->SetSharedMesh(m_mesh);
    }
    return m_mesh;
}

std::shared_ptr<Material> MeshSprite::GetMaterial() {
    if (m_material) {
        return m_material;
    }
    auto renderer = GetComponent<MeshRenderer>().Lock();
    if (renderer && renderer->sharedMaterial()) {
        m_material = renderer->sharedMaterial();
        return m_material;
    }
    m_material = std::make_shared<Material>(Shader::Find("Sprites/Default"));
    if (renderer) {
        renderer->SetSharedMaterial(m_material);
    }
    return m_material;
}

} // namespace Orbina::Modules
