#pragma once
// A sprite: a rectangle of a texture (in pixels, origin at the texture's bottom-left), a pivot
// relative to that rectangle (0..1 on each axis) and the number of texture pixels per world unit.
// Its mesh starts as the rectangle as a quad in the sprite's local space (world units, the pivot at
// the origin): vertices bottom-left, bottom-right, top-right, top-left, two triangles.
// OverrideGeometry gives it a mesh of its own inside the rectangle. Besides positions and texture
// coordinates each vertex may carry a tangent and blend weights (up to four bone weights); those
// two channels are empty until set, and a new mesh empties them.

#include <memory>
#include <vector>

#include "platform/engine/Bounds.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/Object.h"
#include "platform/engine/Rect.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "platform/engine/Vector4.h"
#include "platform/engine/VertexAttribute.h"

namespace Engine {

class Sprite : public Object {
public:
    static constexpr float kDefaultPixelsPerUnit = 100.0f;

    // A null texture is an ArgumentNullException; a rect outside the texture or a pixels-per-unit
    // that is not positive is an ArgumentException.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                          float pixelsPerUnit = kDefaultPixelsPerUnit);
    // The whole texture, pivot at its centre, 100 pixels per unit.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture);

    const std::shared_ptr<Texture2D>& Texture() const { return texture_; }
    const Engine::Rect& Rect() const { return rect_; }
    // The pivot as fractions of the rectangle.
    const Vector2& Pivot() const { return pivot_; }
    // The pivot in pixels from the rectangle's bottom-left corner.
    Vector2 PivotPixels() const { return Vector2(pivot_.x * rect_.width, pivot_.y * rect_.height); }
    float PixelsPerUnit() const { return pixelsPerUnit_; }

    // The mesh's vertex positions without depth, its texture coordinates and its triangles.
    std::vector<Vector2> vertices() const;
    const std::vector<Vector2>& uv() const { return uv_; }
    const std::vector<int>& triangles() const { return triangles_; }
    int GetVertexCount() const { return static_cast<int>(positions_.size()); }
    // The mesh's box in local space.
    Engine::Bounds bounds() const;

    // A mesh of the sprite's own: vertices in pixels from the rectangle's bottom-left corner, each
    // inside the rectangle, three indices per triangle naming those vertices (an
    // ArgumentException otherwise, and the mesh stays as it was). Texture coordinates follow from
    // the vertices' places in the texture.
    void OverrideGeometry(const std::vector<Vector2>& vertices, const std::vector<int>& triangles);

    // Per-vertex channels. A set gives one value per vertex, or none to empty an optional
    // channel; any other count is an ArgumentException and changes nothing.
    const std::vector<Vector3>& GetVertexPositions() const { return positions_; }
    void SetVertexPositions(const std::vector<Vector3>& positions);
    const std::vector<Vector4>& GetVertexTangents() const { return tangents_; }
    void SetVertexTangents(const std::vector<Vector4>& tangents);
    const std::vector<Vector4>& GetVertexBlendWeights() const { return blendWeights_; }
    void SetVertexBlendWeights(const std::vector<Vector4>& weights);
    bool HasVertexAttribute(VertexAttribute attribute) const;

private:
    Sprite(std::shared_ptr<Texture2D> texture, Engine::Rect rect, Vector2 pivot, float pixelsPerUnit);
    void CheckCount(std::size_t count, bool optional, const char* channel) const;

    std::shared_ptr<Texture2D> texture_;
    Engine::Rect rect_;
    Vector2 pivot_;
    float pixelsPerUnit_;
    std::vector<Vector3> positions_;
    std::vector<Vector2> uv_;
    std::vector<int> triangles_;
    std::vector<Vector4> tangents_;
    std::vector<Vector4> blendWeights_;
};

ORBINA_TYPE(Sprite, "Vireo.Sprite", "Vireo.CoreModule") {
    t.Base<Object>();
    t.Method<static_cast<std::shared_ptr<Sprite> (*)(std::shared_ptr<Texture2D>, Rect, Vector2, float)>(
        &Sprite::Create)>("Create")
        .Defaults({Sprite::kDefaultPixelsPerUnit});
    t.Property<&Sprite::Texture>("texture");
    t.Property<&Sprite::Rect>("rect");
    t.Property<&Sprite::Rect>("textureRect");
    t.Property<&Sprite::PivotPixels>("pivot");
    t.Property<&Sprite::PixelsPerUnit>("pixelsPerUnit");
    t.Property<&Sprite::vertices>("vertices");
    t.Property<&Sprite::uv>("uv");
    t.Property<&Sprite::bounds>("bounds");
    t.Property<&Sprite::triangles>("triangles");
    ORBINA_METHOD(GetVertexCount);
    ORBINA_METHOD(OverrideGeometry);
    ORBINA_METHOD(HasVertexAttribute);
}

} // namespace Engine
