#pragma once
// A sprite: a rectangle of a texture (in pixels, origin at the texture's bottom-left), a pivot
// relative to that rectangle (0..1 on each axis) and the number of texture pixels per world unit.

#include <memory>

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
    const Vector2& Pivot() const { return pivot_; }
    float PixelsPerUnit() const { return pixelsPerUnit_; }

private:
    Sprite(std::shared_ptr<Texture2D> texture, Engine::Rect rect, Vector2 pivot, float pixelsPerUnit);

    std::shared_ptr<Texture2D> texture_;
    Engine::Rect rect_;
    Vector2 pivot_;
    float pixelsPerUnit_;
};

ORBINA_TYPE(Sprite, "Vireo.Sprite", "Vireo.CoreModule") {
    t.Base<Object>();
}

} // namespace Engine
