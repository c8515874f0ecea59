/*
 * Converts between RGBA buffers and PNG or JPEG data in memory. Decoders read the header, check
 * the size it claims and only then allocate the pixels; encoders first check that the buffer fits
 * the given size. The PNG calls report failure by their return value, and PngImage releases their
 * state. The JPEG calls report it by jumping back to a setjmp point, where the codec is destroyed
 * and an exception thrown.
 */
#include "platform/engine/ImageCodec.h"

#include <png.h>

// jpeglib.h wants FILE and size_t declared before it.
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <string>

#include "platform/runtime/BoundedRead.h"
#include "platform/runtime/Exceptions.h"

namespace Engine {
namespace {

// With both sides capped, an RGBA image takes at most 16384 * 16384 * 4 = 1073741824 bytes, so the
// 64-bit product in CheckSize cannot overflow. The error text there spells the number out and must
// change with it.
constexpr std::uint32_t kMaxSide = 16384;

// `reachable`: the most decoded bytes `fileBytes` of that format could fill.
void CheckSize(std::uint64_t width, std::uint64_t height, std::uint64_t reachable, std::size_t fileBytes,
               const char* what) {
    if (width == 0 || height == 0) {
        throw Runtime::FormatException(std::string("The ") + what + " image has no pixels");
    }
    if (width > kMaxSide || height > kMaxSide) {
        throw Runtime::FormatException(std::string("The ") + what +
                                       " image is larger than 16384 pixels on a side");
    }
    const std::uint64_t size = width * height * 4;
    // For example, a 100-byte PNG can reach 32 * 1032 * 100 = 3302400 bytes, so a claim of 1000 x
    // 1000, which needs 4000000, is refused before anything is allocated.
    if (size > reachable) {
        throw Runtime::FormatException(std::string("The ") + what + " image claims " + std::to_string(width) +
                                       " x " + std::to_string(height) + " pixels, more than its " +
                                       std::to_string(fileBytes) + " bytes can hold");
    }
    // Well-compressed data can pass the test above and still decode to too much, so the general
    // read limit applies to the decoded size too.
    const std::int64_t limit = Runtime::ReadLimits::MaxEntryBytes();
    if (size > static_cast<std::uint64_t>(limit)) {
        throw Runtime::FormatException(
            Runtime::ReadLimits::TooLargeMessage(std::string("decoded ") + what + " image", limit));
    }
}

void CheckPixels(int width, int height, const std::vector<std::uint8_t>& rgba) {
    // The signs are tested first, since a negative side would turn into a huge number in the
    // casts. A 2 x 3 image needs exactly 24 bytes.
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u) {
        throw Runtime::ArgumentException("The pixel buffer does not match the image's size.");
    }
}

// Frees what libpng attached to the image on every way out, exceptions included. libpng expects
// the structure zeroed and its version set before the first call.
struct PngImage {
    png_image image{};
    PngImage() { image.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image); }
};

// libjpeg reports errors through a callback that must not return: it jumps back to the call.
struct JpegError {
    // Must stay the first member: libjpeg only knows a pointer to this part, and JpegErrorExit
    // casts it back to the whole JpegError.
    jpeg_error_mgr mgr{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
};

// The message is formatted before the jump, while the codec still holds the error's details, and
// is kept in the caller's JpegError for the exception.
void JpegErrorExit(j_common_ptr info) {
    auto* err = reinterpret_cast<JpegError*>(info->err);
    info->err->format_message(info, err->message);
    std::longjmp(err->jump, 1);
}

// Replaces libjpeg's own handler for warnings and trace messages, so they are not reported and do
// not stop the work.
void JpegSilence(j_common_ptr, int) {}

} // namespace

std::vector<std::uint8_t> ImageCodec::EncodePng(int width, int height, const std::vector<std::uint8_t>& rgba,
                                                bool withAlpha) {
    CheckPixels(width, height, rgba);
    PngImage png;
    png.image.width = static_cast<png_uint_32>(width);
    png.image.height = static_cast<png_uint_32>(height);
    png.image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgb;
    const void* source = rgba.data();
    if (!withAlpha) {
        png.image.format = PNG_FORMAT_RGB;
        rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3u);
        // Reads in steps of 4 and writes in steps of 3: the third pixel goes from bytes 8-10 to
        // bytes 6-8.
        for (std::size_t i = 0, o = 0; i < rgba.size(); i += 4, o += 3) {
            rgb[o] = rgba[i];
            rgb[o + 1] = rgba[i + 1];
            rgb[o + 2] = rgba[i + 2];
        }
        source = rgb.data();
    }
    // Encodes twice: with a null buffer libpng only works out the size, then the second call
    // writes into a buffer of that size. The row stride of 0 means tightly packed rows.
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&png.image, nullptr, &size, 0, source, 0, nullptr)) {
        throw Runtime::InvalidOperationException(std::string("Cannot encode the PNG image: ") +
                                                 png.image.message);
    }
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&png.image, out.data(), &size, 0, source, 0, nullptr)) {
        throw Runtime::InvalidOperationException(std::string("Cannot encode the PNG image: ") +
                                                 png.image.message);
    }
    out.resize(size);
    return out;
}

std::vector<std::uint8_t> ImageCodec::EncodeJpeg(int width, int height, const std::vector<std::uint8_t>& rgba,
                                                 int quality) {
    CheckPixels(width, height, rgba);
    jpeg_compress_struct info{};
    JpegError err;
    // The handlers are installed before the codec is created, because creation can already report
    // an error.
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegErrorExit;
    err.mgr.emit_message = JpegSilence;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3u);
    // Returns 0 at first; a later libjpeg error comes back here with 1. `info` was zeroed, so
    // destroying it works even if creation failed.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        throw Runtime::InvalidOperationException(std::string("Cannot encode the JPEG image: ") + err.message);
    }
    jpeg_create_compress(&info);
    // Given a null buffer, libjpeg allocates and grows one with malloc, hence std::free at the
    // end.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set before; they also reset the
    // quality, so that is set after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        const std::uint8_t* src = rgba.data() + static_cast<std::size_t>(info.next_scanline) * width * 4u;
        for (int x = 0; x < width; ++x) {
            row[x * 3] = src[x * 4];
            row[x * 3 + 1] = src[x * 4 + 1];
            row[x * 3 + 2] = src[x * 4 + 2];
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Flushes the last data and settles `buffer` and `size`, so the copy is made only after it.
    jpeg_finish_compress(&info);
    std::vector<std::uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

DecodedImage ImageCodec::DecodePng(std::string_view bytes) {
    PngImage png;
    if (!png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size())) {
        throw Runtime::FormatException(std::string("Not a PNG image: ") + png.image.message);
    }
    // Makes libpng convert any PNG kind to RGBA. It must be set before PNG_IMAGE_SIZE, which
    // depends on the format.
    png.image.format = PNG_FORMAT_RGBA;
    // The header's size is only a claim. Deflate packs at most 1032 bytes into one, and the
    // thinnest pixels (one bit) widen 32 times into RGBA: beyond that no data could fill the image.
    CheckSize(png.image.width, png.image.height, std::uint64_t{32} * 1032 * bytes.size(), bytes.size(),
              "PNG");
    DecodedImage out;
    out.width = static_cast<int>(png.image.width);
    out.height = static_cast<int>(png.image.height);
    out.rgba.resize(static_cast<std::size_t>(PNG_IMAGE_SIZE(png.image)));
    if (!png_image_finish_read(&png.image, nullptr, out.rgba.data(), 0, nullptr)) {
        throw Runtime::FormatException(std::string("Cannot decode the PNG image: ") + png.image.message);
    }
    return out;
}

DecodedImage ImageCodec::DecodeJpeg(std::string_view bytes) {
    jpeg_decompress_struct info{};
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegErrorExit;
    err.mgr.emit_message = JpegSilence;
    // Both are declared before setjmp and sized later, so a jump back does not skip their
    // construction or destruction.
    DecodedImage out;
    std::vector<std::uint8_t> row;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        throw Runtime::FormatException(std::string("Cannot decode the JPEG image: ") + err.message);
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        throw Runtime::FormatException("Not a JPEG image");
    }
    // CheckSize throws a C++ exception, which does not pass through the setjmp point, so the codec
    // is destroyed here.
    try {
        // A JPEG block of 64 pixels takes at least one bit; allow generously for that.
        CheckSize(info.image_width, info.image_height, std::uint64_t{64} * 8 * 4 * (bytes.size() + 1),
                  bytes.size(), "JPEG");
    } catch (...) {
        jpeg_destroy_decompress(&info);
        throw;
    }
    // Set between reading the header and starting, when libjpeg takes its output settings. Three
    // channels match the size of `row`; a file it cannot convert to RGB ends as an error.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out.width = static_cast<int>(info.output_width);
    out.height = static_cast<int>(info.output_height);
    out.rgba.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4u);
    row.resize(static_cast<std::size_t>(out.width) * 3u);
    while (info.output_scanline < info.output_height) {
        // Taken before the read, because jpeg_read_scanlines advances output_scanline.
        const std::size_t y = info.output_scanline;
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        std::uint8_t* dst = out.rgba.data() + y * static_cast<std::size_t>(out.width) * 4u;
        for (int x = 0; x < out.width; ++x) {
            dst[x * 4] = row[x * 3];
            dst[x * 4 + 1] = row[x * 3 + 1];
            dst[x * 4 + 2] = row[x * 3 + 2];
            // JPEG has no alpha, so every pixel becomes opaque.
            dst[x * 4 + 3] = 255;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return out;
}

bool ImageCodec::LooksLikePng(std::string_view bytes) {
    return bytes.size() >= 8 && bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8);
}

bool ImageCodec::LooksLikeJpeg(std::string_view bytes) {
    // The length test guards the indexing; the casts are needed because a signed char holding 0xFF
    // would compare as -1.
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF;
}

DecodedImage ImageCodec::Decode(std::string_view bytes) {
    if (LooksLikeJpeg(bytes)) {
        return DecodeJpeg(bytes);
    }
    // Anything without the JPEG signature goes here, so unknown data ends in the PNG decoder's
    // FormatException.
    return DecodePng(bytes);
}

} // namespace Engine
