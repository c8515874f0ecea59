#pragma once
// URL encoding of texts and byte ranges: letters, digits and - _ . ! * ( ) stay, a space becomes
// '+', every other byte (all bytes from 0x80 up included) becomes '%' and two upper-case hex digits.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/util/TextEncoding.h"

namespace Orbina::App::Util {

class OBWebUtility {
public:
    OBWebUtility() = delete;

    // Nothing for nothing; otherwise the encoded UTF-8 bytes of the text, read back as text.
    static std::optional<std::string> UrlEncode(std::optional<std::string_view> text);
    // The same with `encoding` both ways.
    static std::optional<std::string> UrlEncode(std::optional<std::string_view> text,
                                                const TextEncoding& encoding);
    // The encoded form of the `count` bytes from `offset`. Nothing for a missing array and a count of
    // 0; NullReferenceException for a missing array and another count; ArgumentOutOfRangeException
    // when offset and count do not lie within the array.
    static std::optional<std::vector<std::uint8_t>>
    UrlEncodeToBytes(std::optional<std::span<const std::uint8_t>> bytes, int offset, int count);
    static bool IsUrlSafeChar(char16_t ch);
    // '0'..'9' for 0..9, 'A'..'F' for 10..15.
    static char16_t IntToHex(int n);
};

} // namespace Orbina::App::Util
