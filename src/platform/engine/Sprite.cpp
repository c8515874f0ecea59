#include "platform/engine/Sprite.h"

#include <algorithm>

#include "platform/runtime/Exceptions.h"

namespace Engine {

Sprite::Sprite(std::shared_ptr<Texture2D> texture, Engine::Rect rect, Vector2 pivot, float pixelsPerUnit)
    : texture_(std::move(texture)), rect_(rect), pivot_(pivot), pixelsPerUnit_(pixelsPerUnit) {}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Engine::Rect rect, Vector2 pivot,
                                       float pixelsPerUnit) {
    if (!texture) {
        throw Runtime::ArgumentNullException("texture");
    }
    if (rect.x < 0 || rect.y < 0 || rect.width < 0 || rect.height < 0 ||
        rect.XMax() > static_cast<float>(texture->Width()) ||
        rect.YMax() > static_cast<float>(texture->Height())) {
        throw Runtime::ArgumentException("Could not create sprite: the rectangle lies outside the texture.");
    }
    if (!(pixelsPerUnit > 0.0f)) {
        throw Runtime::ArgumentException("Could not create sprite: pixels per unit must be positive.");
    }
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

std::vector<Vector2> Sprite::vertices() const {
    const Vector2 p = PivotPixels();
    const float k = 1.0f / pixelsPerUnit_;
    const float x0 = -p.x * k;
    const float y0 = -p.y * k;
    const float x1 = (rect_.width - p.x) * k;
    const float y1 = (rect_.height - p.y) * k;
    return {Vector2(x0, y0), Vector2(x1, y0), Vector2(x1, y1), Vector2(x0, y1)};
}

std::vector<Vector2> Sprite::uv() const {
    const float w = static_cast<float>(std::max(1, texture_->Width()));
    const float h = static_cast<float>(std::max(1, texture_->Height()));
    const float u0 = rect_.x / w;
    const float v0 = rect_.y / h;
    const float u1 = rect_.XMax() / w;
    const float v1 = rect_.YMax() / h;
    return {Vector2(u0, v0), Vector2(u1, v0), Vector2(u1, v1), Vector2(u0, v1)};
}

Engine::Bounds Sprite::bounds() const {
    const auto v = vertices();
    Engine::Bounds b;
    b.SetMinMax(Vector3(v[0].x, v[0].y, 0.0f), Vector3(v[2].x, v[2].y, 0.0f));
    return b;
}

} // namespace Engine
