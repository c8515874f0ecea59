/*
 * Simulates waves on a grid of heights and shows them by shifting the texture coordinates of a
 * flat mesh. BuildGrid, reached from Awake or SetTexture, sizes the grid from the texture and
 * resets both height buffers; until it succeeds once, HasGrid is false and touches and steps do
 * nothing. DoTouch lowers heights in the current buffer, and Update calls Step, which spreads
 * them, uploads the new coordinates and swaps the buffers. Border vertices are left out of both,
 * so the picture's edge stays still.
 */
#include "modules/effect/EffectRipple.h"

#include <cmath>
#include <string>

#include "platform/engine/Camera.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/MeshFilter.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/Input.h"

namespace Orbina::Modules::Effect {

using namespace Engine;

void EffectRipple::Awake() {
    auto owner = GameObject().Lock();
    if (!owner) {
        return;
    }
    auto filter = owner->GetComponent<MeshFilter>().Lock();
    if (!filter) {
        filter = owner->AddComponent<MeshFilter>().Lock();
    }
    auto renderer = owner->GetComponent<MeshRenderer>().Lock();
    if (!renderer) {
        renderer = owner->AddComponent<MeshRenderer>().Lock();
    }
    // Made anew on waking, so that a copied component, whose pointers start out shared with its
    // source, gets a mesh and material of its own.
    mesh = std::make_shared<Mesh>();
    mesh->SetName("MeshSprite");
    filter->SetMesh(mesh);
    material = std::make_shared<Material>(Shader::Find("Sprites/Default"));
    material->SetName("MeshSprite");
    renderer->SetMaterial(material);
    if (texture) {
        BuildGrid();
    }
}

void EffectRipple::SetTexture(const std::shared_ptr<Texture>& value) {
    texture = value;
    if (texture) {
        BuildGrid();
    }
}

void EffectRipple::BuildGrid() {
    // A texture set before Awake stops here, as mesh and material do not exist yet; Awake builds
    // the grid later from the stored texture.
    if (!texture || !material || !mesh) {
        return;
    }
    // Written as "not above 0" so that NaN is refused as well.
    if (!(gridSize > 0.0f) || !(textureScale > 0.0f)) {
        Debug::LogWarning("EffectRipple \"" + Name() + "\": the grid size (" + std::to_string(gridSize) +
                          ") and the texture scale (" + std::to_string(textureScale) +
                          ") must be above 0; no grid was built.");
        return;
    }
    const float w = static_cast<float>(texture->Width());
    const float h = static_cast<float>(texture->Height());
    // One more vertex than cells: a 256 x 128 texture with spacing 8 gives 33 columns and 17 rows,
    // 561 vertices. The counts stay doubles until the limit is checked, so a tiny spacing cannot
    // overflow an int.
    const double rows = std::ceil(h / gridSize) + 1.0;
    const double cols = std::ceil(w / gridSize) + 1.0;
    // With w and h above 0 there are at least 2 rows and 2 columns, which keeps the divisions by
    // col - 1 and row - 1 valid. A refusal leaves an earlier grid in place.
    if (rows * cols > static_cast<double>(kMaxGridVertices) || w <= 0.0f || h <= 0.0f) {
        Debug::LogWarning("EffectRipple \"" + Name() + "\": a grid of " +
                          std::to_string(static_cast<long long>(cols)) + " x " +
                          std::to_string(static_cast<long long>(rows)) + " vertices is empty or more than " +
                          std::to_string(kMaxGridVertices) + "; no grid was built.");
        return;
    }
    material->SetMainTexture(texture);
    row = static_cast<int>(rows);
    col = static_cast<int>(cols);
    // 100 texture pixels make one unit at scale 1, so 256 pixels become 2.56. m_ratio is then the
    // units per texture pixel, which DoTouch uses to convert its radius.
    width = textureScale * w / 100.0f;
    height = textureScale * h / 100.0f;
    m_ratio = height / h;
    m_gridSize = gridSize * m_ratio;
    const std::size_t count = static_cast<std::size_t>(row) * static_cast<std::size_t>(col);
    uvs.assign(count, Vector2());
    for (int i = 0; i < row; ++i) {
        for (int j = 0; j < col; ++j) {
            uvs[static_cast<std::size_t>(i * col + j)] =
                Vector2(static_cast<float>(j) / static_cast<float>(col - 1),
                        static_cast<float>(i) / static_cast<float>(row - 1));
        }
    }
    Positions();
    triangles.clear();
    for (int i = 0; i < row - 1; ++i) {
        for (int j = 0; j < col - 1; ++j) {
            const int m = i * col + j;
            // Two triangles per cell with the same winding: with 33 columns, cell 0 gives 0, 33, 1
            // and 1, 33, 34.
            triangles.insert(triangles.end(), {m, m + col, m + 1, m + 1, m + col, m + col + 1});
        }
    }
    // The coordinates at rest. Step adds its shift to these and not to the last result, so shifts
    // do not build up.
    org_uvs = uvs;
    m_srcMat.assign(static_cast<std::size_t>(row), std::vector<float>(static_cast<std::size_t>(col), 0.0f));
    m_dstMat = m_srcMat;
    // Cleared first, because triangles of a larger old grid could point past the end of the new
    // vertex list.
    mesh->Clear();
    mesh->SetVertices(vertices);
    mesh->SetUVs(0, uvs);
    mesh->SetTriangles(triangles, 0);
}

void EffectRipple::Positions() {
    vertices.assign(static_cast<std::size_t>(row) * static_cast<std::size_t>(col), Vector3());
    for (int i = 0; i < row; ++i) {
        for (int j = 0; j < col; ++j) {
            const float fx = static_cast<float>(j) / static_cast<float>(col - 1);
            const float fy = static_cast<float>(i) / static_cast<float>(row - 1);
            // The anchor becomes the local origin: a width of 2.56 with anchor 0.5 runs from -1.28
            // to 1.28.
            vertices[static_cast<std::size_t>(i * col + j)] =
                Vector3(fx * width - anchor.x * width, fy * height - anchor.y * height, 0.0f);
        }
    }
}

void EffectRipple::SetAnchor(float anchorX, float anchorY) {
    anchor = Vector2(anchorX, anchorY);
    if (!HasGrid()) {
        return;
    }
    // Only positions depend on the anchor, so a running wave goes on undisturbed.
    Positions();
    mesh->SetVertices(vertices);
}

void EffectRipple::SetRippleStrength(float strength) {
    // 0.5 - 0.5 / s: strengths between 0 and 1 give a negative factor, under which the wave flips
    // sign every step and grows instead of dying out; 0 would divide by zero.
    if (!(strength > 0.0f)) {
        Debug::LogWarning("EffectRipple \"" + Name() + "\": a ripple strength of " +
                          std::to_string(strength) + " is refused; it must be above 0.");
        return;
    }
    rippleStrength = strength;
    // Strength 8 gives 0.4375, the member's starting value; 1 gives 0, which flattens the field at
    // the next step; larger strengths near 0.5 and let waves last longer.
    m_rippleStrength = 0.5f - 0.5f / strength;
}

void EffectRipple::Update() {
    m_time += Time::DeltaTime();
    if (m_time >= kStepTime) {
        Step();
        // Reset to 0 instead of reduced by the step time, so surplus time is dropped and a long
        // frame never leads to several steps in a row.
        m_time = 0.0f;
    }
}

void EffectRipple::Step() {
    if (!HasGrid()) {
        return;
    }
    auto& S = m_srcMat;
    auto& D = m_dstMat;
    const float k = m_rippleStrength;
    const float c = m_kTexCoord;
    for (int i = 1; i <= row - 2; ++i) {
        for (int j = 1; j <= col - 2; ++j) {
            const auto ui = static_cast<std::size_t>(i);
            const auto uj = static_cast<std::size_t>(j);
            // D still holds the height one step older when it is read, and is then overwritten
            // with the new one. With factor 0.4375, a lone dent of -512 gives each direct
            // neighbour -224 and its own cell 0; one step later that cell gets 0.4375 * (-896 +
            // 1024) = 56.
            D[ui][uj] =
                k * (S[ui - 1][uj] + S[ui + 1][uj] + S[ui][uj - 1] + S[ui][uj + 1] - 2.0f * D[ui][uj]);
            const std::size_t v = static_cast<std::size_t>(i * col + j);
            // The slope between opposite neighbours bends the picture: a height difference of 100
            // shifts a coordinate by about 0.095.
            uvs[v] = Vector2(org_uvs[v].x + (S[ui - 1][uj] - S[ui + 1][uj]) * c,
                             org_uvs[v].y + (S[ui][uj - 1] - S[ui][uj + 1]) * c);
        }
    }
    mesh->SetUVs(0, uvs);
    // The new heights become the current ones and the former current ones the older, without
    // copying any cells.
    std::swap(m_srcMat, m_dstMat);
}

void EffectRipple::DoTouch(const Vector2& screenPos, float strength, float radius) {
    if (!HasGrid()) {
        return;
    }
    auto camera = Camera::main().Lock();
    auto t = Transform().Lock();
    if (!camera || !t) {
        return;
    }
    const Vector3 world = camera->ScreenToWorldPoint(Vector3(screenPos.x, screenPos.y, 0.0f));
    const Vector3 local = t->InverseTransformPoint(world);
    const float r = m_ratio * radius;
    // Measured from the grid's lower left corner, where row and column 0 lie, instead of from the
    // anchor.
    const float px = local.x + anchor.x * width;
    const float py = local.y + anchor.y * height;
    // Narrows the search to a box around the touch, kept off the border. With spacing 0.08, py
    // 0.64 and r 0.1, rows 7 to 10 are visited, and the distance test below drops row 10.
    const int firstRow = std::max(1, static_cast<int>(std::floor((py - r) / m_gridSize)) + 1);
    const int lastRow = std::min(row - 2, static_cast<int>(std::ceil((py + r) / m_gridSize)));
    const int firstCol = std::max(1, static_cast<int>(std::floor((px - r) / m_gridSize)) + 1);
    const int lastCol = std::min(col - 2, static_cast<int>(std::ceil((px + r) / m_gridSize)));
    if (lastRow < firstRow) {
        return;
    }
    for (int i = firstRow; i <= lastRow; ++i) {
        for (int j = firstCol; j <= lastCol; ++j) {
            const Vector3& v = vertices[static_cast<std::size_t>(i * col + j)];
            const float vx = v.x + anchor.x * width;
            const float vy = v.y + anchor.y * height;
            const float d = std::sqrt((vx - px) * (vx - px) + (vy - py) * (vy - py));
            // Also keeps the division by r valid: with a radius of 0 no distance is below it.
            if (d < r) {
                // A cosine bell: strength 512 lowers the centre by 512, the half radius by 256 and
                // the rim by nearly nothing. Subtracting lets repeated touches add up.
                m_srcMat[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] -=
                    (0.5f + 0.5f * std::cos(3.1415927f * d / r)) * strength;
            }
        }
    }
}

void EffectRipple::DoTouch(float strength, float radius) {
    const Vector3 pointer = Input::MousePosition();
    DoTouch(Vector2(pointer.x, pointer.y), strength, radius);
}

} // namespace Orbina::Modules::Effect
