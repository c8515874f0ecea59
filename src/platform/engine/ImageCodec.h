#pragma once
// Image files to and from pixels: PNG through libpng, JPEG through libjpeg-turbo. Pixels are RGBA,
// 8 bits per channel, rows from the top, as textures keep them.

#include <cstdint>
#include <string_view>
#include <vector>

namespace Engine {

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

class ImageCodec {
public:
    ImageCodec() = delete;

    // withAlpha false writes an RGB file (the alpha channel is dropped).
    static std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint8_t>& rgba,
                                               bool withAlpha = true);
    // Quality 1..100 (clamped); the alpha channel is dropped.
    static std::vector<std::uint8_t> EncodeJpeg(int width, int height, const std::vector<std::uint8_t>& rgba,
                                                int quality);

    // Throw Runtime::FormatException for data that is not such an image, for images larger than
    // 16384 pixels on a side and for images whose pixels would exceed the read limit.
    static DecodedImage DecodePng(std::string_view bytes);
    static DecodedImage DecodeJpeg(std::string_view bytes);
    // PNG or JPEG, told by the file's signature.
    static DecodedImage Decode(std::string_view bytes);
    static bool LooksLikePng(std::string_view bytes);
    static bool LooksLikeJpeg(std::string_view bytes);
};

} // namespace Engine
