/*
 * Writes and reads the binary header at the front of a part file: a three-byte signature, the
 * start and length as 64-bit numbers, one byte for the tag's length, then the tag. WriteHeader
 * accepts only an empty stream, so it must run before any data is stored. Both methods leave the
 * position just behind the header and return its full size with the values.
 */
#include "download/Default/MFSPartHelper.h"

#include <cstring>

#include "download/Default/FileStream.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::DownLoad::Default {

namespace {
// Lowest byte first whatever the machine's own order, so 258 is stored as 2, 1 and six zeros.
void PutInt64(std::uint8_t* out, std::int64_t value) {
    const auto u = static_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i) {
        out[i] = static_cast<std::uint8_t>(u >> (8 * i));
    }
}
std::int64_t GetInt64(const std::uint8_t* in) {
    std::uint64_t u = 0;
    for (int i = 0; i < 8; ++i) {
        // Widened before the shift, since shifting an int by 32 or more is undefined.
        u |= static_cast<std::uint64_t>(in[i]) << (8 * i);
    }
    return static_cast<std::int64_t>(u);
}
} // namespace

MFSPartData MFSPartHelper::ReadHeader(FileStream* stream) {
    if (!stream) {
        throw Runtime::ArgumentException("stream");
    }
    if (!stream->CanRead() || !stream->CanSeek() || stream->Length() < 3) {
        throw Runtime::NotSupportedException("无法读取目标Stream");
    }
    std::uint8_t head[HEAD_SIZE_CONST];
    const auto got = stream->ReadAt(0, head, HEAD_SIZE_CONST);
    // The size test comes first so that memcmp sees only bytes that were read.
    if (got < 3 || std::memcmp(head, SIGNATURE, 3) != 0 || got < HEAD_SIZE_CONST) {
        throw Runtime::NotSupportedException("目标Stream不受支持");
    }
    const std::int64_t start = GetInt64(head + 3);
    const std::int64_t length = GetInt64(head + 11);
    const std::uint8_t n = head[19];
    std::optional<std::string> eTag;
    if (n > 0) {
        std::string tag(n, '\0');
        if (stream->ReadAt(HEAD_SIZE_CONST, reinterpret_cast<std::uint8_t*>(tag.data()), n) != n) {
            throw Runtime::NotSupportedException("目标Stream不受支持");
        }
        eTag = std::move(tag);
    }
    // ReadAt does not move the position, so it is set here.
    stream->Seek(HEAD_SIZE_CONST + n, SeekOrigin::Begin);
    return MFSPartData(start, length, std::move(eTag), HEAD_SIZE_CONST + n);
}

MFSPartData MFSPartHelper::WriteHeader(FileStream* stream, const MFSPartData& data) {
    if (!stream) {
        throw Runtime::ArgumentException("stream");
    }
    if (!stream->CanWrite() || !stream->CanSeek()) {
        throw Runtime::NotSupportedException("无法写入目标Stream");
    }
    if (stream->Length() != 0) {
        throw Runtime::NotSupportedException("目标Stream已经有内容了，不支持重新写入头部信息");
    }
    // A missing tag and an empty one are stored alike, with length 0, and both come back as no
    // tag.
    const std::string tag = data.ETag().value_or("");
    if (tag.size() > MaxETagBytes) {
        throw Runtime::NotSupportedException("ETag转化成UTF8字节数组的字符串长度大于最大值255");
    }
    std::string bytes(HEAD_SIZE_CONST + tag.size(), '\0');
    auto* out = reinterpret_cast<std::uint8_t*>(bytes.data());
    std::memcpy(out, SIGNATURE, 3);
    PutInt64(out + 3, data.Start());
    PutInt64(out + 11, data.Length());
    out[19] = static_cast<std::uint8_t>(tag.size());
    std::memcpy(out + HEAD_SIZE_CONST, tag.data(), tag.size());
    // An empty stream may still have a position past 0.
    stream->Seek(0, SeekOrigin::Begin);
    stream->Write(out, static_cast<std::int64_t>(bytes.size()));
    return MFSPartData(data.Start(), data.Length(),
                       tag.empty() ? std::nullopt : std::optional<std::string>(tag),
                       static_cast<std::int32_t>(bytes.size()));
}

} // namespace Orbina::DownLoad::Default
