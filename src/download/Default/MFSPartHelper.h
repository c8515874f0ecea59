#pragma once
// The binary header of a part file: the signature "XDL", the section's start and length (int64,
// little-endian), the entity tag's UTF-8 byte count (one byte) and the tag; the section's data
// follow it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace Orbina::DownLoad::Default {

class FileStream;

class MFSPartData {
public:
    MFSPartData(std::int64_t start, std::int64_t length, std::optional<std::string> eTag,
                std::int32_t headSize)
        : _start(start), _length(length), _eTag(std::move(eTag)), _headSize(headSize) {}
    std::int64_t Start() const { return _start; }
    std::int64_t Length() const { return _length; }
    // Null when the header holds no tag.
    const std::optional<std::string>& ETag() const { return _eTag; }
    std::int32_t HeadSize() const { return _headSize; }

private:
    std::int64_t _start;
    std::int64_t _length;
    std::optional<std::string> _eTag;
    std::int32_t _headSize;
};

class MFSPartHelper {
public:
    MFSPartHelper() = delete;

    static constexpr std::int32_t HEAD_SIZE_CONST = 20;
    static constexpr std::uint8_t SIGNATURE[3] = {0x58, 0x44, 0x4C};
    // The longest entity tag (in UTF-8 bytes) a part header holds: its length is one byte.
    static constexpr std::size_t MaxETagBytes = 255;

    // Reads the header from the start of `stream`: an argument error "stream" for null, a
    // not-supported error "无法读取目标Stream" for a stream under 3 bytes, "目标Stream不受支持" for
    // another signature (or a header cut short).
    static MFSPartData ReadHeader(FileStream* stream);
    // Writes the header into an empty stream and returns it with its true HeadSize; the stream is
    // left after the header.
    static MFSPartData WriteHeader(FileStream* stream, const MFSPartData& data);
};

} // namespace Orbina::DownLoad::Default
