#include "platform/engine/Texture2D.h"

#include <algorithm>

#include "platform/runtime/Exceptions.h"

namespace Engine {

Texture2D::Texture2D(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4u, 0) {}

void Texture2D::LoadRawData(std::vector<std::uint8_t> rgba) {
    if (rgba.size() != pixels_.size()) {
        throw Runtime::ArgumentException("The pixel buffer does not match the texture's size.");
    }
    pixels_ = std::move(rgba);
}

} // namespace Engine
