/*
 * Implements text operations over UTF-8 strings whose lengths, indexes and ordinal order are
 * counted in UTF-16 code units. DecodeCodePoint and AppendCodePoint are the base: Utf16Reader, the
 * conversions, trimming and case mapping read or write through them. Methods that take or return
 * an index use byte offsets directly for ASCII text and otherwise go through a UTF-16 copy or a
 * Utf16Reader. Split and Replace search the bytes, since they hand out text and not positions.
 * Lone surrogates are kept as three-byte sequences, so cutting a pair in half and joining it again
 * loses nothing.
 */
#include "platform/runtime/Text.h"

#include <algorithm>

#include "platform/runtime/Exceptions.h"

namespace Runtime {

namespace {

// Gates the fast paths: when this holds, byte offset, code unit index and code point index are the
// same number. It is true for empty text and otherwise costs one pass, which stops at the first
// non-ASCII byte.
bool IsAscii(std::string_view s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// Byte offsets [begin, end) of the text left after dropping leading and/or trailing code points
// for which `drop` holds.
template <class Pred>
std::string TrimBy(std::string_view s, bool start, bool end, Pred drop) {
    // One forward pass serves all trim forms, because decoding runs only forwards. For "  a b "
    // with both ends trimmed, begin stops at 2 and lastKeptEnd at 5, which gives "a b"; the inner
    // space is dropped only if no kept code point follows it.
    size_t pos = 0;
    size_t begin = 0;
    bool seenKept = false;
    size_t lastKeptEnd = 0;
    while (pos < s.size()) {
        size_t cpStart = pos;
        char32_t cp = Text::DecodeCodePoint(s, pos);
        bool d = drop(cp);
        // Leading code points are skipped only while nothing has been kept. Without `start`, the
        // first code point sets seenKept even if `drop` holds for it, so begin stays 0.
        if (!seenKept) {
            if (d && start) {
                begin = pos;
                continue;
            }
            seenKept = true;
            begin = cpStart;
        }
        if (!d) {
            lastKeptEnd = pos;
        }
    }
    // Reached with empty text, or with `start` set and every code point dropped.
    if (!seenKept) {
        return {};
    }
    // With only `end` set and every code point dropped, lastKeptEnd is still 0, so the range is
    // empty and not negative.
    size_t stop = end ? lastKeptEnd : s.size();
    return std::string(s.substr(begin, stop - begin));
}

// An empty set stands for white space, so the Trim forms with a character list behave like the
// plain ones when that list is empty.
bool InTrimSet(const std::u32string& set, char32_t cp) {
    if (set.empty()) {
        return Text::IsWhiteSpace(cp);
    }
    return set.find(cp) != std::u32string::npos;
}

} // namespace

// Hands out one code unit per call and returns false at the end, leaving `unit` untouched. A code
// point from 0x10000 up takes two calls: the low half waits in pendingLow_, where 0 can mean
// "none" because a low surrogate is at least 0xDC00.
bool Text::Utf16Reader::Next(char16_t& unit) {
    if (pendingLow_ != 0) {
        unit = pendingLow_;
        pendingLow_ = 0;
        return true;
    }
    if (pos_ >= s_.size()) {
        return false;
    }
    char32_t cp = DecodeCodePoint(s_, pos_);
    if (cp >= 0x10000) {
        // The 20 bits left after the subtraction are split in two tens. 0x1F600 becomes 0xF600,
        // giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        cp -= 0x10000;
        unit = static_cast<char16_t>(0xD800 + (cp >> 10));
        pendingLow_ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
        unit = static_cast<char16_t>(cp);
    }
    return true;
}

// Requires pos < s.size(), as the first byte is read unchecked. pos moves forward by at least one
// byte, also on malformed input, so loops over it end. For E2 82 AC, cp goes 0x2, 0x82, 0x20AC and
// pos advances by 3.
char32_t Text::DecodeCodePoint(std::string_view s, size_t& pos) {
    auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int need;
    char32_t cp;
    // Bounds for the next continuation byte. Some lead bytes narrow them for the second byte, to
    // shut out longer forms than needed (after E0 and F0) and values above 0x10FFFF (after F4).
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        // 0xED 0xA0..0xBF would be a surrogate in strict UTF-8; it is accepted here because lone
        // surrogates are stored that way.
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) {
            lo = 0xA0;
        }
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) {
            lo = 0x90;
        } else if (b0 == 0xF4) {
            hi = 0x8F;
        }
    } else {
        // Stray continuation bytes, C0 and C1 (which could only begin overlong forms) and F5 to FF
        // cannot start a sequence, so each is replaced on its own.
        ++pos;
        return ReplacementCharacter;
    }
    size_t i = pos + 1;
    for (int k = 0; k < need; ++k, ++i) {
        if (i >= s.size()) {
            // Text that ends inside a sequence yields one replacement for the whole remainder.
            pos = i;
            return ReplacementCharacter;
        }
        auto b = static_cast<unsigned char>(s[i]);
        if (b < lo || b > hi) {
            // The bytes read so far are one maximal invalid subsequence; b starts the next one.
            pos = i;
            return ReplacementCharacter;
        }
        cp = (cp << 6) | (b & 0x3F);
        // The narrowed range applies to the second byte only; later ones take the full 80 to BF.
        lo = 0x80;
        hi = 0xBF;
    }
    pos = i;
    return cp;
}

// Picks the shortest form: 0xE9 becomes C3 A9. Surrogates are not rejected but fall in the
// three-byte branch, which is how lone ones get stored; values above 0x10FFFF are replaced.
void Text::AppendCodePoint(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp <= 0x10FFFF) {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        AppendCodePoint(out, ReplacementCharacter);
    }
}

// Lets text be built unit by unit. A high surrogate is first stored as three bytes; if its low
// half comes next, those bytes are taken back and the pair is written as one four-byte sequence.
void Text::AppendUtf16Unit(std::string& out, char16_t unit) {
    if (IsLowSurrogate(unit) && out.size() >= 3) {
        size_t n = out.size();
        auto b0 = static_cast<unsigned char>(out[n - 3]);
        auto b1 = static_cast<unsigned char>(out[n - 2]);
        auto b2 = static_cast<unsigned char>(out[n - 1]);
        // 0xED is never a continuation byte, so these three bytes are a whole high surrogate.
        if (b0 == 0xED && b1 >= 0xA0 && b1 <= 0xAF && b2 >= 0x80 && b2 <= 0xBF) {
            // Undoes the three-byte form: ED A0 BD gives 0xD000 | 0x800 | 0x3D = 0xD83D. With
            // 0xDE00 that joins to 0x1F600, stored as F0 9F 98 80.
            auto high = static_cast<char16_t>(0xD000 | ((b1 & 0x3F) << 6) | (b2 & 0x3F));
            out.resize(n - 3);
            AppendCodePoint(out, ConvertToUtf32(high, unit));
            return;
        }
    }
    AppendCodePoint(out, unit);
}

std::u16string Text::ToUtf16(std::string_view utf8) {
    std::u16string out;
    // The byte count is an upper bound, since no sequence yields more units than it has bytes.
    out.reserve(utf8.size());
    Utf16Reader r(utf8);
    char16_t u;
    while (r.Next(u)) {
        out += u;
    }
    return out;
}

std::string Text::ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        char16_t u = utf16[i];
        // Only a high surrogate directly followed by a low one is joined; any other surrogate
        // passes through alone, so nothing is lost on the way back to UTF-16.
        if (IsHighSurrogate(u) && i + 1 < utf16.size() && IsLowSurrogate(utf16[i + 1])) {
            AppendCodePoint(out, ConvertToUtf32(u, utf16[i + 1]));
            ++i;
        } else {
            AppendCodePoint(out, u);
        }
    }
    return out;
}

std::u32string Text::ToUtf32(std::string_view utf8) {
    std::u32string out;
    // Going through UTF-16 joins two halves that were stored as separate three-byte sequences into
    // one code point, which direct decoding would not do.
    std::u16string units = ToUtf16(utf8);
    for (size_t i = 0; i < units.size(); ++i) {
        char16_t u = units[i];
        if (IsHighSurrogate(u) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            out += ConvertToUtf32(u, units[i + 1]);
            ++i;
        } else {
            out += u;
        }
    }
    return out;
}

// Counts as Utf16Reader would, without building the units: code points from 0x10000 up count 2.
// Text made of 0x61, 0x20AC and 0x1F600 has length 4 in 8 bytes.
size_t Text::Utf16Length(std::string_view s) {
    size_t n = 0;
    size_t pos = 0;
    while (pos < s.size()) {
        if (static_cast<unsigned char>(s[pos]) < 0x80) {
            ++pos;
            ++n;
            continue;
        }
        n += DecodeCodePoint(s, pos) >= 0x10000 ? 2 : 1;
    }
    return n;
}

// Reads from the start on each call, so the cost grows with the index; to walk a whole text, use
// one Utf16Reader. The result can be half of a surrogate pair.
char16_t Text::CharAt(std::string_view s, size_t index) {
    Utf16Reader r(s);
    char16_t u;
    size_t i = 0;
    while (r.Next(u)) {
        if (i++ == index) {
            return u;
        }
    }
    throw IndexOutOfRangeException("The index lies outside the text.");
}

// `start` counts code units and may equal the length, which gives an empty string. A cut inside a
// surrogate pair leaves its low half at the front. In the non-ASCII path, malformed bytes come out
// as replacement characters.
std::string Text::Substring(std::string_view s, size_t start) {
    if (IsAscii(s)) {
        if (start > s.size()) {
            throw ArgumentOutOfRangeException("startIndex", "The start index lies past the end of the text.");
        }
        return std::string(s.substr(start));
    }
    std::u16string u = ToUtf16(s);
    if (start > u.size()) {
        throw ArgumentOutOfRangeException("startIndex", "The start index lies past the end of the text.");
    }
    return ToUtf8(std::u16string_view(u).substr(start));
}

std::string Text::Substring(std::string_view s, size_t start, size_t length) {
    bool ascii = IsAscii(s);
    std::u16string u;
    size_t total = s.size();
    if (!ascii) {
        u = ToUtf16(s);
        total = u.size();
    }
    if (start > total) {
        throw ArgumentOutOfRangeException("startIndex", "The start index lies past the end of the text.");
    }
    // Written as a subtraction so that a huge length cannot overflow start + length; the check
    // above guarantees start <= total.
    if (length > total - start) {
        throw ArgumentOutOfRangeException("length", "The index and length reach outside the text.");
    }
    if (ascii) {
        return std::string(s.substr(start, length));
    }
    return ToUtf8(std::u16string_view(u).substr(start, length));
}

// Returns a code unit index, or -1. An empty value is found at startIndex itself.
int Text::IndexOf(std::string_view s, std::string_view value, size_t startIndex) {
    // A byte offset is the answer only for ASCII text: after one 0xE9, a letter sits at byte 2 but
    // at unit 1.
    if (IsAscii(s) && IsAscii(value)) {
        if (startIndex > s.size()) {
            throw ArgumentOutOfRangeException("startIndex", "The start index lies past the end of the text.");
        }
        size_t at = s.find(value, startIndex);
        return at == std::string_view::npos ? -1 : static_cast<int>(at);
    }
    std::u16string hay = ToUtf16(s);
    std::u16string needle = ToUtf16(value);
    if (startIndex > hay.size()) {
        throw ArgumentOutOfRangeException("startIndex", "The start index lies past the end of the text.");
    }
    size_t at = hay.find(needle, startIndex);
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int Text::IndexOf(std::string_view s, char32_t value, size_t startIndex) {
    std::string v;
    AppendCodePoint(v, value);
    return IndexOf(s, v, startIndex);
}

// Covers the Unicode space, line and paragraph separators and the control characters that count as
// white space. The zero-width space 0x200B lies just outside the 0x2000 to 0x200A range.
bool Text::IsWhiteSpace(char32_t c) {
    if (c <= 0xFF) {
        return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0;
    }
    return c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::string Text::Trim(std::string_view s) {
    return TrimBy(s, true, true, [](char32_t c) { return IsWhiteSpace(c); });
}
std::string Text::TrimStart(std::string_view s) {
    return TrimBy(s, true, false, [](char32_t c) { return IsWhiteSpace(c); });
}
std::string Text::TrimEnd(std::string_view s) {
    return TrimBy(s, false, true, [](char32_t c) { return IsWhiteSpace(c); });
}
std::string Text::Trim(std::string_view s, std::string_view trimChars) {
    // Decoded once, before the scan, so each code point is tested against whole code points and
    // not single bytes.
    std::u32string set = ToUtf32(trimChars);
    return TrimBy(s, true, true, [&](char32_t c) { return InTrimSet(set, c); });
}
std::string Text::TrimStart(std::string_view s, std::string_view trimChars) {
    std::u32string set = ToUtf32(trimChars);
    return TrimBy(s, true, false, [&](char32_t c) { return InTrimSet(set, c); });
}
std::string Text::TrimEnd(std::string_view s, std::string_view trimChars) {
    std::u32string set = ToUtf32(trimChars);
    return TrimBy(s, false, true, [&](char32_t c) { return InTrimSet(set, c); });
}

// Empty text counts as white space; a view has no separate null state here.
bool Text::IsNullOrWhiteSpace(std::string_view s) {
    size_t pos = 0;
    while (pos < s.size()) {
        if (!IsWhiteSpace(DecodeCodePoint(s, pos))) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> Text::Split(std::string_view s, char32_t separator, StringSplitOptions options) {
    std::string sep;
    AppendCodePoint(sep, separator);
    return Split(s, std::string_view(sep), options);
}

// Adjacent, leading and trailing separators produce empty parts unless removed: "a,,b" gives "a",
// "", "b", or just "a", "b" with RemoveEmptyEntries. The parts are copies and do not depend on
// `s`.
std::vector<std::string> Text::Split(std::string_view s, std::string_view separator,
                                     StringSplitOptions options) {
    std::vector<std::string> parts;
    bool removeEmpty = options == StringSplitOptions::RemoveEmptyEntries;
    auto add = [&](std::string_view part) {
        if (!(removeEmpty && part.empty())) {
            parts.emplace_back(part);
        }
    };
    // An empty separator matches everywhere without advancing, so the loop below would never end;
    // the text is returned as a single part.
    if (separator.empty()) {
        add(s);
        return parts;
    }
    size_t start = 0;
    while (true) {
        size_t at = s.find(separator, start);
        if (at == std::string_view::npos) {
            add(s.substr(start));
            break;
        }
        add(s.substr(start, at - start));
        start = at + separator.size();
    }
    return parts;
}

std::string Text::Replace(std::string_view s, std::string_view oldValue, std::string_view newValue) {
    // An empty match would leave `start` where it is and loop forever.
    if (oldValue.empty()) {
        throw ArgumentException("The text to replace is empty.", "oldValue");
    }
    std::string out;
    out.reserve(s.size());
    size_t start = 0;
    while (true) {
        size_t at = s.find(oldValue, start);
        if (at == std::string_view::npos) {
            out += s.substr(start);
            break;
        }
        out += s.substr(start, at - start);
        out += newValue;
        // The search goes on behind the match in the source, so inserted text is not searched
        // again: replacing "aa" by "a" in "aaa" gives "aa".
        start = at + oldValue.size();
    }
    return out;
}

// Returns a negative, zero or positive number, not just -1, 0 or 1. Comparing units differs from
// comparing bytes: 0x1F600 starts with unit 0xD83D and sorts before 0xFF21, while its first byte
// F0 is above EF.
int Text::CompareOrdinal(std::string_view a, std::string_view b) {
    Utf16Reader ra(a);
    Utf16Reader rb(b);
    while (true) {
        char16_t ua;
        char16_t ub;
        bool ha = ra.Next(ua);
        bool hb = rb.Next(ub);
        // A text that is a prefix of the other sorts first. ua and ub hold values only when both
        // reads succeeded, so this test must precede their use.
        if (!ha || !hb) {
            return ha ? 1 : (hb ? -1 : 0);
        }
        if (ua != ub) {
            return static_cast<int>(ua) - static_cast<int>(ub);
        }
    }
}

bool Text::StartsWith(std::string_view s, std::string_view value) {
    if (IsAscii(value)) {
        return s.substr(0, value.size()) == value;
    }
    // Comparing by unit lets a value that ends in a lone high surrogate match the first half of a
    // pair, which a byte comparison would miss.
    Utf16Reader rs(s);
    Utf16Reader rv(value);
    char16_t uv;
    char16_t us;
    while (rv.Next(uv)) {
        if (!rs.Next(us) || us != uv) {
            return false;
        }
    }
    return true;
}

bool Text::EndsWith(std::string_view s, std::string_view value) {
    if (IsAscii(value)) {
        // An ASCII suffix of the bytes is a suffix of the code units too: ASCII bytes never occur
        // inside a multi-byte sequence.
        return s.size() >= value.size() && s.substr(s.size() - value.size()) == value;
    }
    // Utf16Reader only moves forwards, so a suffix test needs both texts converted in full.
    std::u16string us = ToUtf16(s);
    std::u16string uv = ToUtf16(value);
    return us.size() >= uv.size() && std::u16string_view(us).substr(us.size() - uv.size()) == uv;
}

// Maps one code point to one, for Latin, Greek, Cyrillic and fullwidth letters; everything else
// comes back unchanged. 0xDF stays as it is, having no single capital in these ranges.
char32_t Text::ToUpperInvariant(char32_t c) {
    if (c < 0x80) {
        return (c >= 'a' && c <= 'z') ? c - 0x20 : c;
    }
    if (c < 0x100) {
        // 0xF7 is the division sign in the middle of the small letters. 0xFF has its capital
        // outside this block, at 0x178.
        if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {
            return c - 0x20;
        }
        return c == 0xFF ? 0x178 : c;
    }
    if (c < 0x180) {
        // These stand outside the pairing of neighbours. Without this test, 0x131 would lose its
        // low bit and become 0x130.
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) {
            return c;
        }
        if (c <= 0x137 || (c >= 0x14A && c <= 0x177)) {
            return c & ~char32_t{1}; // even code points are the capitals
        }
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
            return (c % 2 == 0) ? c - 1 : c; // odd code points are the capitals
        }
        return c;
    }
    if (c >= 0x386 && c <= 0x3CE) {
        if (c == 0x3AC) {
            return 0x386;
        }
        if (c >= 0x3AD && c <= 0x3AF) {
            return c - 0x25;
        }
        if (c >= 0x3B1 && c <= 0x3CB) {
            // 0x3C2 is the final sigma and shares the capital 0x3A3 with 0x3C3; subtracting 0x20
            // would give the unassigned 0x3A2. Lowering 0x3A3 gives 0x3C3, so the round trip is
            // not exact.
            return c == 0x3C2 ? 0x3A3 : c - 0x20;
        }
        if (c == 0x3CC) {
            return 0x38C;
        }
        if (c >= 0x3CD) {
            return c - 0x3F;
        }
        return c;
    }
    if (c >= 0x400 && c <= 0x52F) {
        if (c >= 0x430 && c <= 0x44F) {
            return c - 0x20;
        }
        if (c >= 0x450 && c <= 0x45F) {
            return c - 0x50;
        }
        if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F)) {
            return c & ~char32_t{1};
        }
        // In this stretch the capitals are odd, so 0x4C2 maps to 0x4C1; 0x4C0 is paired with
        // 0x4CF, apart from its neighbours.
        if (c >= 0x4C1 && c <= 0x4CE) {
            return (c % 2 == 0) ? c - 1 : c;
        }
        if (c == 0x4CF) {
            return 0x4C0;
        }
        return c;
    }
    if (c >= 0xFF41 && c <= 0xFF5A) {
        return c - 0x20;
    }
    return c;
}

// Mirrors the ranges of ToUpperInvariant, so a change to a pair there needs the matching change
// here.
char32_t Text::ToLowerInvariant(char32_t c) {
    if (c < 0x80) {
        return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
    }
    if (c < 0x100) {
        return (c >= 0xC0 && c <= 0xDE && c != 0xD7) ? c + 0x20 : c;
    }
    if (c < 0x180) {
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) {
            return c;
        }
        if (c == 0x178) {
            return 0xFF;
        }
        if (c <= 0x137 || (c >= 0x14A && c <= 0x177)) {
            // Setting the low bit turns an even capital into its small letter, 0x100 to 0x101, and
            // leaves small letters alone.
            return c | 1;
        }
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
            return (c % 2 == 1) ? c + 1 : c;
        }
        return c;
    }
    if (c >= 0x386 && c <= 0x3CE) {
        if (c == 0x386) {
            return 0x3AC;
        }
        if (c >= 0x388 && c <= 0x38A) {
            return c + 0x25;
        }
        if (c == 0x38C) {
            return 0x3CC;
        }
        if (c == 0x38E || c == 0x38F) {
            return c + 0x3F;
        }
        if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) {
            return c + 0x20;
        }
        return c;
    }
    if (c >= 0x400 && c <= 0x52F) {
        if (c <= 0x40F) {
            return c + 0x50;
        }
        if (c <= 0x42F) {
            return c + 0x20;
        }
        if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F)) {
            return c | 1;
        }
        if (c == 0x4C0) {
            return 0x4CF;
        }
        if (c >= 0x4C1 && c <= 0x4CE) {
            return (c % 2 == 1) ? c + 1 : c;
        }
        return c;
    }
    if (c >= 0xFF21 && c <= 0xFF3A) {
        return c + 0x20;
    }
    return c;
}

namespace {

// Maps code point by code point and re-encodes only those that change, so text without letters to
// map is copied byte for byte.
template <class Map>
std::string MapCase(std::string_view s, Map map) {
    std::string out;
    out.reserve(s.size());
    size_t pos = 0;
    while (pos < s.size()) {
        size_t start = pos;
        char32_t cp = Text::DecodeCodePoint(s, pos);
        char32_t mapped = map(cp);
        if (mapped != cp) {
            Text::AppendCodePoint(out, mapped);
        } else {
            out.append(s.substr(start, pos - start)); // keeps bytes it cannot read as they are
        }
    }
    return out;
}

} // namespace

std::string Text::ToUpperInvariant(std::string_view s) {
    // The lambda selects the code point overload; the bare name is overloaded and could not be
    // passed as `map`.
    return MapCase(s, [](char32_t c) { return ToUpperInvariant(c); });
}

std::string Text::ToLowerInvariant(std::string_view s) {
    return MapCase(s, [](char32_t c) { return ToLowerInvariant(c); });
}

// Orders like CompareOrdinal, but on capitals: "a" against "B" compares 0x41 with 0x42 and gives
// -1. Both small sigmas count as equal, because they share a capital.
int Text::CompareOrdinalIgnoreCase(std::string_view a, std::string_view b) {
    Utf16Reader ra(a);
    Utf16Reader rb(b);
    while (true) {
        char16_t ua;
        char16_t ub;
        bool ha = ra.Next(ua);
        bool hb = rb.Next(ub);
        if (!ha || !hb) {
            return ha ? 1 : (hb ? -1 : 0);
        }
        // Equal units skip the mapping, which is needed only where the texts differ.
        if (ua != ub) {
            // Surrogates map to themselves, so mapping single units is the same as mapping code points.
            auto ca = static_cast<int>(ToUpperInvariant(static_cast<char32_t>(ua)));
            auto cb = static_cast<int>(ToUpperInvariant(static_cast<char32_t>(ub)));
            if (ca != cb) {
                return ca - cb;
            }
        }
    }
}

} // namespace Runtime
