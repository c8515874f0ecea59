/*
 * Reads, writes and converts a texture's RGBA pixels while keeping them true to its format.
 * SetPixel, LoadRawData and ReadPixels pass what they write through Conform, which fixes the
 * channels the format does not keep; LoadImage instead picks the format from the data and takes
 * the decoded pixels as they come. List access goes bottom row first, whereas raw data and the
 * encoders use the top-first storage order.
 */
#include "platform/engine/Texture2D.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Debug.h"
#include "platform/engine/ImageCodec.h"
#include "platform/engine/RenderTexture.h"
#include "platform/runtime/Exceptions.h"

namespace Engine {

Texture2D::Texture2D(int width, int height) : Texture(width, height) {}

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain)
    : Texture(width, height), format_(format), mipChain_(mipChain) {
    // The base constructor fills the array with zeros, which would leave an RGB24 texture
    // transparent; byte 3 of each pixel is its alpha.
    if (format_ == TextureFormat::RGB24) {
        for (std::size_t i = 3; i < MutablePixels().size(); i += 4) {
            MutablePixels()[i] = 255;
        }
    }
}

int Texture2D::mipmapCount() const {
    if (!mipChain_) {
        return 1;
    }
    // Halves the longer side, rounding down, until it reaches 1: 100 x 30 goes 100, 50, 25, 12, 6,
    // 3, 1, which is 7 levels. The 1 in the max makes an empty texture report one level.
    int side = std::max({Width(), Height(), 1});
    int levels = 1;
    while (side > 1) {
        side /= 2;
        ++levels;
    }
    return levels;
}

void Texture2D::Conform(std::uint8_t* rgba) const {
    if (format_ == TextureFormat::RGB24) {
        rgba[3] = 255;
    } else if (format_ == TextureFormat::Alpha8) {
        rgba[0] = rgba[1] = rgba[2] = 0;
    }
}

void Texture2D::LoadRawData(std::vector<std::uint8_t> rgba) {
    // A matching length is also a multiple of four, so Conform in the loop below stays inside the
    // buffer.
    if (rgba.size() != RawData().size()) {
        throw Runtime::ArgumentException("The pixel buffer does not match the texture's size.");
    }
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        Conform(&rgba[i]);
    }
    MutablePixels() = std::move(rgba);
}

Color Texture2D::GetPixel(int x, int y) const {
    return PixelAt(x, y);
}

void Texture2D::SetPixel(int x, int y, const Color& color) {
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) {
        return;
    }
    const Color32 c(color);
    std::uint8_t* p = MutablePixels().data() + Offset(x, y);
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
    Conform(p);
}

std::vector<Color32> Texture2D::GetPixels32() const {
    std::vector<Color32> out;
    out.reserve(static_cast<std::size_t>(Width()) * static_cast<std::size_t>(Height()));
    for (int y = 0; y < Height(); ++y) {
        for (int x = 0; x < Width(); ++x) {
            out.push_back(PixelAt(x, y));
        }
    }
    return out;
}

std::vector<Color> Texture2D::GetPixels() const {
    std::vector<Color> out;
    for (const auto& c : GetPixels32()) {
        out.push_back(c);
    }
    return out;
}

void Texture2D::SetPixels32(const std::vector<Color32>& colors) {
    if (colors.size() != static_cast<std::size_t>(Width()) * static_cast<std::size_t>(Height())) {
        throw Runtime::ArgumentException("The colour list does not match the texture's size.");
    }
    std::size_t i = 0;
    for (int y = 0; y < Height(); ++y) {
        for (int x = 0; x < Width(); ++x) {
            // SetPixel takes a Color, so each value is converted to Color and back to bytes before
            // the format's rules are applied.
            SetPixel(x, y, colors[i++]);
        }
    }
}

void Texture2D::SetPixels(const std::vector<Color>& colors) {
    std::vector<Color32> bytes(colors.begin(), colors.end());
    SetPixels32(bytes);
}

void Texture2D::ReadPixels(const Rect& source, int destX, int destY, bool recalculateMipMaps) {
    (void)recalculateMipMaps;
    const RenderTexture& target = RenderTexture::CurrentTarget();
    // The casts drop fractions towards zero, so a source width of 10.9 copies 10 columns.
    const int sx = static_cast<int>(source.x);
    const int sy = static_cast<int>(source.y);
    const int w = static_cast<int>(source.width);
    const int h = static_cast<int>(source.height);
    bool clipped = false;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int tx = sx + x;
            const int ty = sy + y;
            const int dx = destX + x;
            const int dy = destY + y;
            if (tx < 0 || ty < 0 || tx >= target.Width() || ty >= target.Height() || dx < 0 || dy < 0 ||
                dx >= Width() || dy >= Height()) {
                // A pixel outside either surface is skipped and only noted, so the rest is still
                // copied and one error covers them all.
                clipped = true;
                continue;
            }
            const Color32 c = target.PixelAt(tx, ty);
            std::uint8_t* p = MutablePixels().data() + Offset(dx, dy);
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
            Conform(p);
        }
    }
    if (clipped) {
        Debug::LogError("ReadPixels: part of the rectangle lies outside the render target or the texture; "
                        "that part was not read.");
    }
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable) {
    (void)updateMipmaps;
    (void)makeNoLongerReadable;
}

std::vector<std::uint8_t> Texture2D::EncodeToPNG() const {
    return ImageCodec::EncodePng(Width(), Height(), RawData(), format_ != TextureFormat::RGB24);
}

std::vector<std::uint8_t> Texture2D::EncodeToJPG(int quality) const {
    return ImageCodec::EncodeJpeg(Width(), Height(), RawData(), quality);
}

bool Texture2D::LoadImage(const std::vector<std::uint8_t>& data, bool markNonReadable) {
    (void)markNonReadable;
    const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    DecodedImage image;
    try {
        // Decoding goes into a local, so a failure returns before the format, size or pixels are
        // touched.
        image = ImageCodec::Decode(bytes);
    } catch (const Runtime::Exception&) {
        return false;
    }
    format_ = ImageCodec::LooksLikeJpeg(bytes) ? TextureFormat::RGB24 : TextureFormat::RGBA32;
    // Reset has to come before the move: it sets the new width and height, and would zero the
    // decoded pixels if it ran afterwards.
    Reset(image.width, image.height);
    MutablePixels() = std::move(image.rgba);
    return true;
}

} // namespace Engine
