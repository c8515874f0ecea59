#pragma once
// Text helpers over UTF-8 strings that behave as if the text were a sequence of UTF-16 code units,
// which is how scripts, stored files and the JSON format count and index characters.
//
// Strings are UTF-8. A lone surrogate (one half of a pair, as "\ud800" in JSON produces) is kept as
// WTF-8: the three-byte form of the surrogate code unit (U+D800 is "\xED\xA0\x80"). Decoding reads
// it back as the same code unit, and a three-byte high surrogate directly followed by a three-byte
// low surrogate reads as one pair, so text cut apart and glued together again compares equal to the
// original. Bytes that are not UTF-8 read as U+FFFD, one per maximal invalid subsequence (the
// Unicode and WHATWG recommended practice).

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Runtime {

enum class StringSplitOptions { None = 0, RemoveEmptyEntries = 1 };

class Text {
public:
    static constexpr char32_t ReplacementCharacter = 0xFFFD;

    // Reads the UTF-16 code units of a UTF-8 (WTF-8) text one at a time, without allocating.
    class Utf16Reader {
    public:
        explicit Utf16Reader(std::string_view s) : s_(s) {}
        // Next code unit; false at the end of the text.
        bool Next(char16_t& unit);
        // Byte offset of the next code point still to be read (the low half of a pair that was
        // split by Next belongs to the code point before this offset).
        size_t BytePosition() const { return pos_; }

    private:
        std::string_view s_;
        size_t pos_ = 0;
        char16_t pendingLow_ = 0;
    };

    // --- code points and surrogates ---
    static bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
    static bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
    static bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
    static bool IsSurrogatePair(char32_t high, char32_t low) {
        return IsHighSurrogate(high) && IsLowSurrogate(low);
    }
    static char32_t ConvertToUtf32(char16_t high, char16_t low) {
        return 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) +
               (static_cast<char32_t>(low) - 0xDC00);
    }
    // The code point at byte offset pos, advancing pos past it. Surrogate code points come back as
    // they are stored (lone halves, or each half of a three-byte pair separately); invalid bytes as
    // U+FFFD. pos must be below s.size().
    static char32_t DecodeCodePoint(std::string_view s, size_t& pos);
    // Appends the UTF-8 form of a code point; a surrogate code point gets its three-byte form.
    // Values above U+10FFFF append U+FFFD.
    static void AppendCodePoint(std::string& out, char32_t cp);
    // Appends one UTF-16 code unit. A low surrogate that follows a three-byte high surrogate at the
    // end of out is joined with it into the four-byte form of the pair, so a text built unit by unit
    // (as the JSON reader does from "\ud83d\ude00") ends up as ordinary UTF-8.
    static void AppendUtf16Unit(std::string& out, char16_t unit);

    // --- conversions ---
    static std::u16string ToUtf16(std::string_view utf8);
    static std::string ToUtf8(std::u16string_view utf16);
    static std::u32string ToUtf32(std::string_view utf8);

    // --- UTF-16 view ---
    static size_t Utf16Length(std::string_view s);
    // Code unit at a UTF-16 index; IndexOutOfRangeException when index >= Utf16Length(s).
    static char16_t CharAt(std::string_view s, size_t index);
    // Substring by UTF-16 units, as the language's Substring: a start or end that falls between the
    // halves of a pair leaves a lone surrogate. ArgumentOutOfRangeException when out of range.
    static std::string Substring(std::string_view s, size_t start);
    static std::string Substring(std::string_view s, size_t start, size_t length);
    // Ordinal search; the result is a UTF-16 index, -1 when not found. An empty value is found at
    // startIndex. ArgumentOutOfRangeException when startIndex > Utf16Length(s).
    static int IndexOf(std::string_view s, std::string_view value, size_t startIndex = 0);
    static int IndexOf(std::string_view s, char32_t value, size_t startIndex = 0);
    static bool Contains(std::string_view s, std::string_view value) { return IndexOf(s, value) >= 0; }

    // --- white space ---
    // Unicode's White_Space set, the same set as the language's char.IsWhiteSpace: U+0009..U+000D,
    // U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
    static bool IsWhiteSpace(char32_t c);
    static std::string Trim(std::string_view s);
    static std::string TrimStart(std::string_view s);
    static std::string TrimEnd(std::string_view s);
    // Trims the code points listed in trimChars (a UTF-8 text); an empty list trims white space.
    static std::string Trim(std::string_view s, std::string_view trimChars);
    static std::string TrimStart(std::string_view s, std::string_view trimChars);
    static std::string TrimEnd(std::string_view s, std::string_view trimChars);

    static bool IsNullOrEmpty(const char* s) { return s == nullptr || *s == '\0'; }
    static bool IsNullOrEmpty(std::string_view s) { return s.empty(); }
    static bool IsNullOrEmpty(const std::string& s) { return s.empty(); }
    static bool IsNullOrEmpty(const std::optional<std::string>& s) { return !s || s->empty(); }
    static bool IsNullOrWhiteSpace(const char* s) {
        return s == nullptr || IsNullOrWhiteSpace(std::string_view(s));
    }
    static bool IsNullOrWhiteSpace(std::string_view s);
    static bool IsNullOrWhiteSpace(const std::string& s) { return IsNullOrWhiteSpace(std::string_view(s)); }
    static bool IsNullOrWhiteSpace(const std::optional<std::string>& s) {
        return !s || IsNullOrWhiteSpace(*s);
    }

    // --- splitting, joining, replacing ---
    static std::vector<std::string> Split(std::string_view s, char32_t separator,
                                          StringSplitOptions options = StringSplitOptions::None);
    // An empty separator does not split: the result is the whole text (or nothing when it is empty
    // and empty entries are removed).
    static std::vector<std::string> Split(std::string_view s, std::string_view separator,
                                          StringSplitOptions options = StringSplitOptions::None);
    template <class Range>
    static std::string Join(std::string_view separator, const Range& items) {
        std::string out;
        bool first = true;
        for (const auto& item : items) {
            if (!first) {
                out += separator;
            }
            first = false;
            out += std::string_view(item);
        }
        return out;
    }
    static std::string Join(std::string_view separator, std::initializer_list<std::string_view> items) {
        return Join<std::initializer_list<std::string_view>>(separator, items);
    }
    // Ordinal replacement of every occurrence; ArgumentException when oldValue is empty.
    static std::string Replace(std::string_view s, std::string_view oldValue, std::string_view newValue);

    // --- ordinal comparison (by UTF-16 code units) ---
    // Negative, zero or positive, as a < b, a == b, a > b.
    static int CompareOrdinal(std::string_view a, std::string_view b);
    static bool EqualsOrdinal(std::string_view a, std::string_view b) { return CompareOrdinal(a, b) == 0; }
    static bool StartsWith(std::string_view s, std::string_view value);
    static bool EndsWith(std::string_view s, std::string_view value);

    // --- case ---
    // Simple (one-to-one) case mapping of single code points. Mapped ranges: ASCII; Latin-1
    // (U+00C0..U+00DE <-> U+00E0..U+00FE without U+00D7/U+00F7, and U+00FF <-> U+0178); Latin
    // Extended-A (U+0100..U+017E, without the dotted/dotless i U+0130/U+0131 and long s U+017F, which
    // have no invariant one-to-one partner); Greek (U+0386..U+03CE, final sigma U+03C2 upper-cases to
    // U+03A3); Cyrillic (U+0400..U+052F); fullwidth Latin (U+FF21..U+FF3A <-> U+FF41..U+FF5A).
    // Everything else maps to itself.
    static char32_t ToUpperInvariant(char32_t c);
    static char32_t ToLowerInvariant(char32_t c);
    static std::string ToUpperInvariant(std::string_view s);
    static std::string ToLowerInvariant(std::string_view s);
    // Compares the upper-case mappings of the UTF-16 units, as ordinal-ignore-case comparison does.
    static int CompareOrdinalIgnoreCase(std::string_view a, std::string_view b);
    static bool EqualsOrdinalIgnoreCase(std::string_view a, std::string_view b) {
        return CompareOrdinalIgnoreCase(a, b) == 0;
    }
};

} // namespace Runtime
