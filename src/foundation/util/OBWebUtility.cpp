/*
 * Encodes text or bytes for URLs in the form style: safe characters pass unchanged, a space
 * becomes '+', and other bytes become '%' with two uppercase hex digits. The text overloads get
 * bytes from the chosen encoding, run Encode and read the result back in the same encoding.
 * UrlEncodeToBytes checks its range first and encodes just that slice.
 */
#include "foundation/util/OBWebUtility.h"

#include "platform/runtime/Exceptions.h"

namespace Orbina::App::Util {

namespace {

std::vector<std::uint8_t> Encode(std::span<const std::uint8_t> bytes) {
    std::size_t spaces = 0, unsafe = 0;
    for (std::uint8_t b : bytes) {
        if (b == ' ')
            ++spaces;
        else if (!OBWebUtility::IsUrlSafeChar(b))
            ++unsafe;
    }
    if (spaces == 0 && unsafe == 0)
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    std::vector<std::uint8_t> out;
    // An escaped byte grows from one to three, a space stays one: "a b/" needs 4 + 2 = 6 bytes for
    // "a+b%2F".
    out.reserve(bytes.size() + 2 * unsafe);
    for (std::uint8_t b : bytes) {
        if (OBWebUtility::IsUrlSafeChar(b)) {
            out.push_back(b);
        } else if (b == ' ') {
            // A literal '+' is not a safe character and becomes "%2B", so the two stay distinct.
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(static_cast<std::uint8_t>(OBWebUtility::IntToHex((b >> 4) & 0xF)));
            out.push_back(static_cast<std::uint8_t>(OBWebUtility::IntToHex(b & 0xF)));
        }
    }
    return out;
}

} // namespace

std::optional<std::string> OBWebUtility::UrlEncode(std::optional<std::string_view> text) {
    return UrlEncode(text, TextEncoding::UTF8());
}

std::optional<std::string> OBWebUtility::UrlEncode(std::optional<std::string_view> text,
                                                   const TextEncoding& encoding) {
    if (!text)
        return std::nullopt;
    const std::vector<std::uint8_t> bytes = encoding.GetBytes(*text);
    return encoding.GetString(Encode(bytes));
}

std::optional<std::vector<std::uint8_t>>
OBWebUtility::UrlEncodeToBytes(std::optional<std::span<const std::uint8_t>> bytes, int offset, int count) {
    if (!bytes) {
        // Null bytes are accepted only with a zero count, whatever the offset.
        if (count == 0)
            return std::nullopt;
        throw Runtime::NullReferenceException("No object: the reference is null.");
    }
    if (offset < 0 || static_cast<std::size_t>(offset) > bytes->size())
        throw Runtime::ArgumentOutOfRangeException("offset");
    // The offset check above keeps this subtraction from wrapping below zero. With 10 bytes and
    // offset 4, count may be at most 6.
    if (count < 0 || static_cast<std::size_t>(count) > bytes->size() - static_cast<std::size_t>(offset))
        throw Runtime::ArgumentOutOfRangeException("count");
    return Encode(bytes->subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count)));
}

bool OBWebUtility::IsUrlSafeChar(char16_t ch) {
    if ((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9'))
        return true;
    switch (ch) {
    case u'-':
    case u'_':
    case u'.':
    case u'!':
    case u'*':
    case u'(':
    case u')':
        return true;
    default:
        return false;
    }
}

char16_t OBWebUtility::IntToHex(int n) {
    // Expects 0 to 15, which the masks in Encode ensure; 11 gives 'A' + 1, 'B'.
    return n <= 9 ? static_cast<char16_t>(n + '0') : static_cast<char16_t>(n - 10 + 'A');
}

} // namespace Orbina::App::Util
