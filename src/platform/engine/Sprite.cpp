#include "platform/engine/Sprite.h"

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
