#pragma once
// A sprite: a rectangle of a texture (in pixels, origin at the texture's bottom-left), a pivot
// relative to that rectangle (0..1 on each axis) and the number of texture pixels per world unit.
// Its mesh is the rectangle as a quad in the sprite's local space (world units, the pivot at the
// origin): vertices bottom-left, bottom-right, top-right, top-left, two triangles.

#include <memory>
#include <vector>

#include "platform/engine/Bounds.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/Object.h"
#include "platform/engine/Rect.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/Vector2.h"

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

    std::vector<Vector2> vertices() const;
    std::vector<Vector2> uv() const;
    std::vector<int> triangles() const { return {0, 1, 2, 0, 2, 3}; }
    // The quad's box in local space (zero depth).
    Engine::Bounds bounds() const;

private:
    Sprite(std::shared_ptr<Texture2D> texture, Engine::Rect rect, Vector2 pivot, float pixelsPerUnit);

    std::shared_ptr<Texture2D> texture_;
    Engine::Rect rect_;
    Vector2 pivot_;
    float pixelsPerUnit_;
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
}

} // namespace Engine
