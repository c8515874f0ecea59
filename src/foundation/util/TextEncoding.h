#pragma once
// A text encoding: text to bytes and back. UTF8() is the encoding the system uses for keys, digests
// and URL encoding: it writes no byte-order mark, writes a lone surrogate kept in a text as U+FFFD,
// and reads bytes that are not UTF-8 as U+FFFD (one per maximal invalid subsequence).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Orbina::App::Util {

class TextEncoding {
public:
    virtual ~TextEncoding() = default;
    virtual std::vector<std::uint8_t> GetBytes(std::string_view text) const = 0;
    virtual std::string GetString(std::span<const std::uint8_t> bytes) const = 0;

    static const TextEncoding& UTF8();
};

} // namespace Orbina::App::Util
