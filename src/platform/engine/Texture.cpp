/*
 * Keeps texels in one RGBA byte array and reads them back by pixel or by filtered coordinate.
 * Reset sizes the array; both readers return early when either side is 0, which keeps the clamps
 * and the modulo in Wrap away from an empty axis. Offset flips y, since rows are stored from the
 * top.
 */
#include "platform/engine/Texture.h"

#include <algorithm>
#include <cmath>

namespace Engine {
namespace {

// A texel index for coordinate i along an axis of n texels, by the wrap mode.
int Wrap(int i, int n, TextureWrapMode mode) {
    switch (mode) {
    case TextureWrapMode::Repeat:
        i %= n;
        return i < 0 ? i + n : i;
    // The pattern repeats every 2n texels with its second half reversed: for n = 4, i = 5 gives 8
    // - 1 - 5 = 2, and i = -1 gives m = 7, hence 0.
    case TextureWrapMode::Mirror: {
        const int period = 2 * n;
        int m = i % period;
        if (m < 0) {
            m += period;
        }
        return m < n ? m : period - 1 - m;
    }
    // Reflects once about the lower edge, so -1 maps to 0 and -2 to 1; anything further out sticks
    // to the last texel.
    case TextureWrapMode::MirrorOnce:
        if (i < 0) {
            i = -1 - i;
        }
        return std::min(i, n - 1);
    case TextureWrapMode::Clamp:
    default:
        return std::clamp(i, 0, n - 1);
    }
}

} // namespace

Texture::Texture(int width, int height) {
    Reset(width, height);
}

void Texture::Reset(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4u, 0);
}

Color32 Texture::PixelAt(int x, int y) const {
    if (width_ == 0 || height_ == 0) {
        return Color32();
    }
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    const std::uint8_t* p = pixels_.data() + Offset(x, y);
    return Color32(p[0], p[1], p[2], p[3]);
}

Color Texture::Sample(float u, float v) const {
    if (width_ == 0 || height_ == 0) {
        return Color();
    }
    auto texel = [this](int x, int y) {
        x = Wrap(x, width_, wrapMode);
        y = Wrap(y, height_, wrapMode);
        const std::uint8_t* p = pixels_.data() + Offset(x, y);
        return Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
    };
    const float fx = u * static_cast<float>(width_);
    const float fy = v * static_cast<float>(height_);
    if (filterMode == FilterMode::Point) {
        return texel(static_cast<int>(std::floor(fx)), static_cast<int>(std::floor(fy)));
    }
    // Texel centres sit at half-integers.
    const float sx = fx - 0.5f;
    const float sy = fy - 0.5f;
    // A plain cast would round negative positions towards zero. With u = 0, sx is -0.5, so x0 = -1
    // and tx = 0.5, and the wrap mode picks the neighbour.
    const int x0 = static_cast<int>(std::floor(sx));
    const int y0 = static_cast<int>(std::floor(sy));
    const float tx = sx - static_cast<float>(x0);
    const float ty = sy - static_cast<float>(y0);
    const Color bottom = Color::LerpUnclamped(texel(x0, y0), texel(x0 + 1, y0), tx);
    const Color top = Color::LerpUnclamped(texel(x0, y0 + 1), texel(x0 + 1, y0 + 1), tx);
    return Color::LerpUnclamped(bottom, top, ty);
}

} // namespace Engine
