/*
 * Cuts a rectangle out of a texture and holds the mesh that draws it, with positions in units
 * around the pivot and matching texture coordinates. Both Create forms check their input and end
 * in the constructor, which lays out a quad through OverrideGeometry. The mesh or single channels
 * can be replaced later; tangents and blend weights hold one value per vertex or none.
 */
#include "platform/engine/Sprite.h"

#include <algorithm>
#include <string>

#include "platform/runtime/Exceptions.h"

namespace Engine {

Sprite::Sprite(std::shared_ptr<Texture2D> texture, Engine::Rect rect, Vector2 pivot, float pixelsPerUnit)
    : texture_(std::move(texture)), rect_(rect), pivot_(pivot), pixelsPerUnit_(pixelsPerUnit) {
    // The corners are in pixels relative to the rectangle, and the two triangles share the
    // diagonal from 0 to 2.
    OverrideGeometry({Vector2(0.0f, 0.0f), Vector2(rect_.width, 0.0f), Vector2(rect_.width, rect_.height),
                      Vector2(0.0f, rect_.height)},
                     {0, 1, 2, 0, 2, 3});
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Engine::Rect rect, Vector2 pivot,
                                       float pixelsPerUnit) {
    if (!texture) {
        throw Runtime::ArgumentNullException("texture");
    }
    // Touching the texture's edge is allowed: in a texture 64 wide, x 32 with width 32 passes and
    // width 33 throws.
    if (rect.x < 0 || rect.y < 0 || rect.width < 0 || rect.height < 0 ||
        rect.XMax() > static_cast<float>(texture->Width()) ||
        rect.YMax() > static_cast<float>(texture->Height())) {
        throw Runtime::ArgumentException("Could not create sprite: the rectangle lies outside the texture.");
    }
    // Written as a negation so that NaN is refused too.
    if (!(pixelsPerUnit > 0.0f)) {
        throw Runtime::ArgumentException("Could not create sprite: pixels per unit must be positive.");
    }
    // Read before the texture pointer is moved from.
    auto name = texture->Name();
    std::shared_ptr<Sprite> sprite(new Sprite(std::move(texture), rect, pivot, pixelsPerUnit));
    sprite->SetName(name);
    return sprite;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture) {
    if (!texture) {
        throw Runtime::ArgumentNullException("texture");
    }
    Engine::Rect rect(0.0f, 0.0f, static_cast<float>(texture->Width()),
                      static_cast<float>(texture->Height()));
    return Create(std::move(texture), rect, Vector2(0.5f, 0.5f), kDefaultPixelsPerUnit);
}

} // namespace Engine

namespace Engine {

// All checks come before the first member is written, so a call that throws leaves the old mesh
// intact. Vertices are given in pixels within the rectangle, edges included.
void Sprite::OverrideGeometry(const std::vector<Vector2>& vertices, const std::vector<int>& triangles) {
    for (const Vector2& v : vertices) {
        if (!(v.x >= 0.0f && v.x <= rect_.width && v.y >= 0.0f && v.y <= rect_.height)) {
            throw Runtime::ArgumentException(
                "Sprite geometry: a vertex lies outside the sprite's rectangle.");
        }
    }
    if (triangles.size() % 3 != 0) {
        throw Runtime::ArgumentException("Sprite geometry: the triangle list is not a multiple of three.");
    }
    for (int index : triangles) {
        if (index < 0 || static_cast<std::size_t>(index) >= vertices.size()) {
            throw Runtime::ArgumentException(
                "Sprite geometry: a triangle names a vertex the sprite does not have.");
        }
    }
    const Vector2 p = PivotPixels();
    const float k = 1.0f / pixelsPerUnit_;
    // At least 1, so an empty texture does not cause a division by zero.
    const float w = static_cast<float>(std::max(1, texture_->Width()));
    const float h = static_cast<float>(std::max(1, texture_->Height()));
    positions_.clear();
    uv_.clear();
    for (const Vector2& v : vertices) {
        // With 100 pixels per unit and the pivot at pixel 100, a vertex at x 200 lands at 1.0.
        positions_.emplace_back((v.x - p.x) * k, (v.y - p.y) * k, 0.0f);
        // In a texture 128 wide, a rectangle at x 64 and a vertex at x 32 give u = 96 / 128 =
        // 0.75.
        uv_.emplace_back((rect_.x + v.x) / w, (rect_.y + v.y) / h);
    }
    triangles_ = triangles;
    // These values belonged to the old vertices, so they must be set again after the geometry
    // changes.
    tangents_.clear();
    blendWeights_.clear();
}

// Counts are measured against the current positions. For an optional channel an empty list is
// accepted and removes it.
void Sprite::CheckCount(std::size_t count, bool optional, const char* channel) const {
    if (count == positions_.size() || (optional && count == 0)) {
        return;
    }
    throw Runtime::ArgumentException(std::string("Sprite ") + channel + ": " + std::to_string(count) +
                                     " values for " + std::to_string(positions_.size()) + " vertices.");
}

// Positions are in units here, not pixels, and only their count is checked. Triangles and texture
// coordinates stay as they are.
void Sprite::SetVertexPositions(const std::vector<Vector3>& positions) {
    CheckCount(positions.size(), false, "positions");
    positions_ = positions;
}

void Sprite::SetVertexTangents(const std::vector<Vector4>& tangents) {
    CheckCount(tangents.size(), true, "tangents");
    tangents_ = tangents;
}

void Sprite::SetVertexBlendWeights(const std::vector<Vector4>& weights) {
    CheckCount(weights.size(), true, "blend weights");
    blendWeights_ = weights;
}

bool Sprite::HasVertexAttribute(VertexAttribute attribute) const {
    switch (attribute) {
    case VertexAttribute::Position:
    case VertexAttribute::TexCoord0:
        return true;
    case VertexAttribute::Tangent:
        return !tangents_.empty();
    case VertexAttribute::BlendWeight:
        return !blendWeights_.empty();
    default:
        return false;
    }
}

std::vector<Vector2> Sprite::vertices() const {
    std::vector<Vector2> out;
    out.reserve(positions_.size());
    for (const Vector3& p : positions_) {
        out.emplace_back(p.x, p.y);
    }
    return out;
}

// Computed from the current positions, so it follows SetVertexPositions. It starts from the first
// vertex rather than zero, which would pull the origin into the box.
Engine::Bounds Sprite::bounds() const {
    Engine::Bounds b;
    if (positions_.empty()) {
        return b;
    }
    Vector3 mn = positions_.front();
    Vector3 mx = mn;
    for (const Vector3& p : positions_) {
        mn = Vector3::Min(mn, p);
        mx = Vector3::Max(mx, p);
    }
    b.SetMinMax(mn, mx);
    return b;
}

} // namespace Engine
