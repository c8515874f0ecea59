#pragma once
// What every texture has: a size, a filter and a wrap mode, and its pixels held on the CPU (RGBA,
// 8 bits per channel, rows from the top). Pixel coordinates in the engine's calls run from the
// bottom-left corner, as screen coordinates do; the accessors here turn them into rows.

#include <cstdint>
#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/Object.h"

namespace Engine {

enum class TextureFormat { Alpha8 = 1, RGB24 = 3, RGBA32 = 4, ARGB32 = 5 };
enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };
enum class TextureWrapMode { Repeat = 0, Clamp = 1, Mirror = 2, MirrorOnce = 3 };

class Texture : public Object {
public:
    int Width() const { return width_; }
    int Height() const { return height_; }

    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Clamp;

    // width * height * 4 bytes, row-major from the top row.
    const std::vector<std::uint8_t>& RawData() const { return pixels_; }

    // The pixel at (x, y) counted from the bottom-left; outside the texture the nearest edge pixel
    // (clear for an empty texture).
    Color32 PixelAt(int x, int y) const;
    // The colour at texture coordinates (u, v) (0..1 from the bottom-left), filtered and wrapped
    // by the texture's modes.
    Color Sample(float u, float v) const;

protected:
    Texture(int width, int height);
    Texture(const Texture& other) = default;

    // Resizes to the new size, all pixels transparent black.
    void Reset(int width, int height);
    std::vector<std::uint8_t>& MutablePixels() { return pixels_; }
    // Byte offset of the pixel at (x, y) from the bottom-left; both inside the texture.
    std::size_t Offset(int x, int y) const {
        return (static_cast<std::size_t>(height_ - 1 - y) * static_cast<std::size_t>(width_) +
                static_cast<std::size_t>(x)) *
               4u;
    }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

ORBINA_TYPE(FilterMode, "Vireo.FilterMode", "Vireo.CoreModule") {
    ORBINA_ENUM_VALUE(Point);
    ORBINA_ENUM_VALUE(Bilinear);
    ORBINA_ENUM_VALUE(Trilinear);
}
ORBINA_TYPE(TextureWrapMode, "Vireo.TextureWrapMode", "Vireo.CoreModule") {
    ORBINA_ENUM_VALUE(Repeat);
    ORBINA_ENUM_VALUE(Clamp);
    ORBINA_ENUM_VALUE(Mirror);
    ORBINA_ENUM_VALUE(MirrorOnce);
}
ORBINA_TYPE(TextureFormat, "Vireo.TextureFormat", "Vireo.CoreModule") {
    ORBINA_ENUM_VALUE(Alpha8);
    ORBINA_ENUM_VALUE(RGB24);
    ORBINA_ENUM_VALUE(RGBA32);
    ORBINA_ENUM_VALUE(ARGB32);
}
ORBINA_TYPE(Texture, "Vireo.Texture", "Vireo.CoreModule") {
    t.Base<Object>();
    t.Abstract();
    t.Property<&Texture::Width>("width");
    t.Property<&Texture::Height>("height");
    ORBINA_FIELD(filterMode);
    ORBINA_FIELD(wrapMode);
}

} // namespace Engine
