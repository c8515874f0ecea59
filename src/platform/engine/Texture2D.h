#pragma once
// A 2D texture held on the CPU. Every format keeps RGBA pixels; RGB24 keeps alpha at 255 and Alpha8
// keeps only alpha. Loaded from images by the asset store, made in code, or read back from the
// current render target.

#include <cstdint>
#include <vector>

#include "platform/engine/Rect.h"
#include "platform/engine/Texture.h"

namespace Engine {

class Texture2D : public Texture {
public:
    // A texture of that size, RGBA32 with mipmaps, all pixels transparent black. Negative sizes
    // count as 0.
    Texture2D(int width, int height);
    Texture2D(int width, int height, TextureFormat format, bool mipChain);

    TextureFormat format() const { return format_; }
    // 1 without mipmaps, else the levels down to one pixel.
    int mipmapCount() const;

    // Replaces the pixels (RGBA, rows from the top); a buffer of another length than
    // width * height * 4 is an ArgumentException and changes nothing.
    void LoadRawData(std::vector<std::uint8_t> rgba);

    // Pixels at (x, y) from the bottom-left. GetPixel clamps outside the texture; SetPixel ignores
    // points outside it. Both keep the format's rules (RGB24: alpha 1).
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, const Color& color);
    // All pixels, bottom row first, left to right.
    std::vector<Color32> GetPixels32() const;
    std::vector<Color> GetPixels() const;
    // A list of another length than width * height is an ArgumentException.
    void SetPixels32(const std::vector<Color32>& colors);
    void SetPixels(const std::vector<Color>& colors);

    // Copies the rectangle `source` (pixels from the bottom-left) of the current render target
    // (RenderTexture::active, or the screen) to (destX, destY) of this texture. The part outside
    // the target or outside this texture is skipped and logged as an error.
    void ReadPixels(const Rect& source, int destX, int destY, bool recalculateMipMaps = true);
    // Makes the pixels the ones drawn (they already are: the texture lives on the CPU).
    void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);

    // PNG (RGB for RGB24, else RGBA) and JPEG (RGB) files of the pixels.
    std::vector<std::uint8_t> EncodeToPNG() const;
    std::vector<std::uint8_t> EncodeToJPG(int quality = 75) const;
    // Replaces size and pixels with a PNG or JPEG image (format RGBA32 for PNG, RGB24 for JPEG);
    // false and nothing changed when the data is no such image.
    bool LoadImage(const std::vector<std::uint8_t>& data, bool markNonReadable = false);

private:
    void Conform(std::uint8_t* rgba) const;

    TextureFormat format_ = TextureFormat::RGBA32;
    bool mipChain_ = true;
};

ORBINA_TYPE(Texture2D, "Vireo.Texture2D", "Vireo.CoreModule") {
    t.Base<Texture>();
    t.Constructor<int, int>();
    t.Constructor<int, int, TextureFormat, bool>();
    t.Property<&Texture2D::format>("format");
    t.Property<&Texture2D::mipmapCount>("mipmapCount");
    ORBINA_METHOD(GetPixel);
    ORBINA_METHOD(SetPixel);
    ORBINA_METHOD(ReadPixels).Defaults({true});
    ORBINA_METHOD(Apply).Defaults({true, false});
    ORBINA_METHOD(EncodeToPNG);
    ORBINA_METHOD(EncodeToJPG).Defaults({75});
    ORBINA_METHOD(LoadImage).Defaults({false});
}

} // namespace Engine
