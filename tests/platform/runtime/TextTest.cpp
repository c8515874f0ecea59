/*
 * Pins down a text helper that stores strings as UTF-8 but counts lengths, indexes and order in
 * UTF-16 code units, so a character beyond U+FFFF counts as two. Half of such a pair is kept as a
 * three-byte form, which lets text be cut between the halves and glued together again. Searching
 * and comparing rest on the same model, and many inputs are built from the constants at the top,
 * which hold one pair and its two halves.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Text.h"

using Runtime::StringSplitOptions;
using Runtime::Text;

namespace {

const std::string kEmoji = "\xF0\x9F\x98\x80";   // U+1F600, a surrogate pair in UTF-16
// Strict UTF-8 has no form for surrogates; these constants apply the ordinary three-byte pattern
// to them.
const std::string kLoneHigh = "\xED\xA0\x80";    // U+D800 on its own
// The halves follow from 0x1F600 - 0x10000 = 0xF600: its upper bits 0x3D give 0xD83D, and its low
// ten bits 0x200 give 0xDE00.
const std::string kHighOfEmoji = "\xED\xA0\xBD"; // U+D83D
const std::string kLowOfEmoji = "\xED\xB8\x80";  // U+DE00

TEST(Text, Utf16LengthAndIndexing) {
    EXPECT_EQ(Text::Utf16Length("a" + kEmoji), 3u);
    EXPECT_EQ(Text::Utf16Length(""), 0u);
    EXPECT_EQ(Text::Utf16Length("\xE4\xB8\xAD\xE6\x96\x87"), 2u); // two CJK characters
    EXPECT_EQ(Text::Utf16Length(kLoneHigh), 1u);
    EXPECT_EQ(Text::CharAt("a" + kEmoji + "b", 0), u'a');
    // Indexes 1 and 2 both fall within the four-byte character and yield its halves, so 'b' has
    // index 3 although its byte offset is 5.
    EXPECT_EQ(Text::CharAt("a" + kEmoji + "b", 1), 0xD83D);
    EXPECT_EQ(Text::CharAt("a" + kEmoji + "b", 2), 0xDE00);
    EXPECT_EQ(Text::CharAt("a" + kEmoji + "b", 3), u'b');
    EXPECT_THROW(Text::CharAt("ab", 2), Runtime::IndexOutOfRangeException);
    EXPECT_EQ(Text::ToUtf16("a" + kEmoji), (std::u16string{u'a', 0xD83D, 0xDE00}));
}

TEST(Text, SubstringCountsCodeUnits) {
    std::string s = "a" + kEmoji + "b";
    EXPECT_EQ(Text::Substring(s, 1, 2), kEmoji);
    EXPECT_EQ(Text::Substring(s, 3), "b");
    EXPECT_EQ(Text::Substring("hello", 1, 3), "ell");
    // A start equal to the length is allowed and gives an empty string; one step further throws,
    // as with "abc" and 4 below.
    EXPECT_EQ(Text::Substring("hello", 5), "");
    // Cutting a pair leaves lone surrogates, stored as three-byte forms.
    std::string left = Text::Substring(s, 0, 2);
    std::string right = Text::Substring(s, 2);
    EXPECT_EQ(left, "a" + kHighOfEmoji);
    EXPECT_EQ(right, kLowOfEmoji + "b");
    // Glued back together the halves read as the pair again.
    EXPECT_EQ(Text::CompareOrdinal(left + right, s), 0);
    // The glued string holds six bytes for the two halves where s has four, so it equals s byte
    // for byte only after the trip through UTF-16.
    EXPECT_EQ(Text::ToUtf8(Text::ToUtf16(left + right)), s);
    EXPECT_EQ(Text::Utf16Length(left + right), 4u);
    EXPECT_THROW(Text::Substring("abc", 4), Runtime::ArgumentOutOfRangeException);
    EXPECT_THROW(Text::Substring("abc", 1, 3), Runtime::ArgumentOutOfRangeException);
    // s has 4 units, so 2 + 3 runs past the end, although its 6 bytes would have room for it.
    EXPECT_THROW(Text::Substring(s, 2, 3), Runtime::ArgumentOutOfRangeException);
}

TEST(Text, LoneSurrogatesSurviveRoundTrips) {
    std::u16string units = Text::ToUtf16("x" + kLoneHigh + "y");
    EXPECT_EQ(units, (std::u16string{u'x', 0xD800, u'y'}));
    EXPECT_EQ(Text::ToUtf8(units), "x" + kLoneHigh + "y");
    // A lone low surrogate, and a low before a high (no pair), stay units of their own.
    std::u16string reversed = {0xDE00, 0xD83D};
    EXPECT_EQ(Text::ToUtf8(reversed), kLowOfEmoji + kHighOfEmoji);
    EXPECT_EQ(Text::ToUtf16(Text::ToUtf8(reversed)), reversed);
    // Building unit by unit joins an escaped pair into ordinary UTF-8.
    std::string built;
    Text::AppendUtf16Unit(built, u'a');
    Text::AppendUtf16Unit(built, 0xD83D);
    EXPECT_EQ(built, "a" + kHighOfEmoji);
    // The low half must look back at the end of built and turn the three bytes stored for the high
    // half into the four-byte form.
    Text::AppendUtf16Unit(built, 0xDE00);
    EXPECT_EQ(built, "a" + kEmoji);
    Text::AppendUtf16Unit(built, 0xDC00);
    EXPECT_EQ(built, "a" + kEmoji + "\xED\xB0\x80") << "a low surrogate after a pair stays alone";
}

TEST(Text, InvalidUtf8BecomesReplacementCharacters) {
    // A cut-off sequence is replaced as a whole as far as it was valid: E2 82 gives one U+FFFD. E0
    // 80 80 gives three, because 80 may not follow E0 and so each byte fails alone.
    const struct {
        std::string bytes;
        std::u16string units;
    } cases[] = {
        {"a\x80z", u"a\uFFFDz"},                           // stray continuation byte
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                     // overlong lead: each byte alone
        {"\xE2\x82", u"\uFFFD"},                           // truncated: one for the maximal prefix
        {"\xE2\x82z", u"\uFFFDz"},                         // truncated before an ASCII byte
        {"\xF0\x9F\x98", u"\uFFFD"},                       // truncated four-byte form
        {"\xF0\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // overlong four-byte form
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // beyond U+10FFFF
        {"\xFF\xFE", u"\uFFFD\uFFFD"},
        {"\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"\xC3\xA9\xC3", u"\u00E9\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text::ToUtf16(c.bytes), c.units);
        // Length and conversion must count bad bytes alike, or an index checked against one would
        // not fit the other.
        EXPECT_EQ(Text::Utf16Length(c.bytes), c.units.size());
    }
    // Bad bytes do not survive the round trip: 80 comes back as the three bytes of U+FFFD.
    EXPECT_EQ(Text::ToUtf8(Text::ToUtf16("a\x80z")), "a\xEF\xBF\xBDz");
}

TEST(Text, WhiteSpaceIsUnicodes) {
    for (char32_t c : {U'\t', U'\n', U'\v', U'\f', U'\r', U' ', U'\u0085', U'\u00A0', U'\u1680', U'\u2000',
                       U'\u200A', U'\u2028', U'\u2029', U'\u202F', U'\u205F', U'\u3000'}) {
        EXPECT_TRUE(Text::IsWhiteSpace(c)) << static_cast<uint32_t>(c);
    }
    // U+200B, U+FEFF and U+180E show little or nothing on screen, yet they do not count as white
    // space.
    for (char32_t c : {U'a', U'\0', U'\u200B', U'\uFEFF', U'\u180E', U'\u001F', U'_'}) {
        EXPECT_FALSE(Text::IsWhiteSpace(c)) << static_cast<uint32_t>(c);
    }
    const std::string ideographic = "\xE3\x80\x80"; // U+3000
    const std::string nbsp = "\xC2\xA0";            // U+00A0
    // The spaces at the front take three, two and one bytes, so trimming has to step by whole
    // characters.
    std::string padded = ideographic + nbsp + " \tx y\r\n" + ideographic;
    EXPECT_EQ(Text::Trim(padded), "x y");
    EXPECT_EQ(Text::TrimStart(padded), "x y\r\n" + ideographic);
    EXPECT_EQ(Text::TrimEnd(padded), ideographic + nbsp + " \tx y");
    EXPECT_EQ(Text::Trim(ideographic + nbsp), "");
    EXPECT_EQ(Text::Trim(""), "");
    EXPECT_EQ(Text::Trim("--a-b--", "-"), "a-b");
    // The second argument is a set of characters and not a prefix: x, y and x go one by one until
    // 'a' stops the scan.
    EXPECT_EQ(Text::TrimStart("xyxaxy", "yx"), "axy");
    EXPECT_EQ(Text::TrimEnd("a\xE3\x80\x82\xE3\x80\x82", "\xE3\x80\x82"), "a"); // ideographic full stops
    EXPECT_TRUE(Text::IsNullOrWhiteSpace(ideographic + "\n"));
    EXPECT_FALSE(Text::IsNullOrWhiteSpace(" . "));
    EXPECT_TRUE(Text::IsNullOrWhiteSpace(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(Text::IsNullOrWhiteSpace(std::optional<std::string>()));
    EXPECT_TRUE(Text::IsNullOrEmpty(std::optional<std::string>()));
    EXPECT_TRUE(Text::IsNullOrEmpty(""));
    EXPECT_FALSE(Text::IsNullOrEmpty(std::string(" ")));
}

TEST(Text, SplitJoinReplace) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Text::Split("a,b,,c,", ','), (V{"a", "b", "", "c", ""}));
    EXPECT_EQ(Text::Split("a,b,,c,", ',', StringSplitOptions::RemoveEmptyEntries), (V{"a", "b", "c"}));
    // Text without a separator gives one piece, here an empty one; the option on the next line
    // drops that too and leaves no pieces.
    EXPECT_EQ(Text::Split("", ','), (V{""}));
    EXPECT_EQ(Text::Split("", ',', StringSplitOptions::RemoveEmptyEntries), V{});
    // Matches are taken from the left without overlap: of the three colons the first two separate,
    // and the third stays with c.
    EXPECT_EQ(Text::Split("a::b:::c", "::"), (V{"a", "b", ":c"}));
    // The literal is broken before b because \x takes in every hex digit that follows, and b is
    // one.
    EXPECT_EQ(Text::Split("a\xEF\xBC\x8C"
                          "b",
                          U'\uFF0C'),
              (V{"a", "b"})); // fullwidth comma
    // An empty separator leaves the text whole, whereas Replace below refuses an empty search
    // string.
    EXPECT_EQ(Text::Split("abc", ""), (V{"abc"}));
    EXPECT_EQ(Text::Join(", ", V{"a", "b", "c"}), "a, b, c");
    EXPECT_EQ(Text::Join("-", {"x"}), "x");
    EXPECT_EQ(Text::Join("-", V{}), "");
    EXPECT_EQ(Text::Replace("a.b.c", ".", "::"), "a::b::c");
    // The first two letters become b, and the scan goes on behind them, where a single a is no
    // match.
    EXPECT_EQ(Text::Replace("aaa", "aa", "b"), "ba");
    EXPECT_EQ(Text::Replace("abc", "x", "y"), "abc");
    EXPECT_THROW(Text::Replace("abc", "", "y"), Runtime::ArgumentException);
}

TEST(Text, OrdinalSearchAndComparison) {
    // In units, the pairs lie at 0-1 and 4-5, "ab" at 2-3 and 6-7; the indexes expected below come
    // from this layout.
    std::string s = kEmoji + "ab" + kEmoji + "ab";
    EXPECT_EQ(Text::IndexOf(s, "ab"), 2) << "UTF-16 index, not byte offset";
    // The result counts from the start of the string, not from the start index 3.
    EXPECT_EQ(Text::IndexOf(s, "ab", 3), 6);
    EXPECT_EQ(Text::IndexOf(s, "zz"), -1);
    EXPECT_EQ(Text::IndexOf(s, ""), 0);
    EXPECT_EQ(Text::IndexOf(s, U'b'), 3);
    EXPECT_EQ(Text::IndexOf(s, kLowOfEmoji), 1) << "a lone half is found inside a pair";
    EXPECT_EQ(Text::IndexOf("hello", "l", 3), 3);
    EXPECT_THROW(Text::IndexOf("abc", "a", 4), Runtime::ArgumentOutOfRangeException);
    EXPECT_TRUE(Text::Contains(s, "b" + kEmoji));

    EXPECT_LT(Text::CompareOrdinal("a", "b"), 0);
    EXPECT_GT(Text::CompareOrdinal("ab", "a"), 0);
    EXPECT_EQ(Text::CompareOrdinal("", ""), 0);
    EXPECT_LT(Text::CompareOrdinal("B", "a"), 0) << "ordinal: capitals first";
    // UTF-16 order, not code point order: U+FF61 sorts after the surrogates of U+1F600.
    EXPECT_GT(Text::CompareOrdinal("\xEF\xBD\xA1", kEmoji), 0);
    // Six bytes on the left equal four on the right, because units are compared and not bytes.
    EXPECT_TRUE(Text::EqualsOrdinal(kHighOfEmoji + kLowOfEmoji, kEmoji));

    EXPECT_TRUE(Text::StartsWith("prefix-rest", "prefix"));
    EXPECT_FALSE(Text::StartsWith("pre", "prefix"));
    // As bytes, the half's three-byte form is no prefix of the four-byte character, so the match
    // has to go by units.
    EXPECT_TRUE(Text::StartsWith(kEmoji + "x", kHighOfEmoji));
    EXPECT_TRUE(Text::EndsWith("file.json", ".json"));
    EXPECT_FALSE(Text::EndsWith("file.JSON", ".json"));
    EXPECT_TRUE(Text::EndsWith("x" + kEmoji, kLowOfEmoji));
    EXPECT_TRUE(Text::StartsWith("abc", ""));
    EXPECT_TRUE(Text::EndsWith("", ""));
}

TEST(Text, InvariantCaseMapping) {
    EXPECT_EQ(Text::ToUpperInvariant("hello, World! 123"), "HELLO, WORLD! 123");
    EXPECT_EQ(Text::ToLowerInvariant("HELLO, World!"), "hello, world!");
    // U+00E9 and its capital lie 0x20 apart, but U+00FF goes to U+0178, so a fixed offset would
    // not do.
    EXPECT_EQ(Text::ToUpperInvariant("\xC3\xA9t\xC3\xA9 \xC3\xBF"), "\xC3\x89T\xC3\x89 \xC5\xB8"); // été ÿ
    EXPECT_EQ(Text::ToUpperInvariant("\xCE\xB1\xCE\xB2\xCF\x82"), "\xCE\x91\xCE\x92\xCE\xA3");     // αβς
    EXPECT_EQ(Text::ToLowerInvariant("\xD0\x9F\xD0\xA0\xD0\x98\xD0\x81"),
              "\xD0\xBF\xD1\x80\xD0\xB8\xD1\x91"); // ПРИЁ
    EXPECT_EQ(Text::ToUpperInvariant("\xC3\x9F"), "\xC3\x9F") << "sharp s has no one-to-one capital";
    EXPECT_EQ(Text::ToUpperInvariant("\xC4\xB1"), "\xC4\xB1") << "dotless i stays";
    EXPECT_EQ(Text::ToUpperInvariant("\xE4\xB8\xAD" + kEmoji), "\xE4\xB8\xAD" + kEmoji);
    // Unlike ToUtf16, which puts U+FFFD in place of a bad byte, case mapping passes it through.
    EXPECT_EQ(Text::ToUpperInvariant("a\xFF"), "A\xFF") << "unreadable bytes are kept";

    // Every mapped lower-case letter maps back, and upper/lower are inverse on the mapped ranges.
    for (char32_t c = 0; c < 0x600; ++c) {
        char32_t up = Text::ToUpperInvariant(c);
        if (up != c) {
            // A capital must map to itself, so upper-casing twice changes nothing more.
            EXPECT_EQ(Text::ToUpperInvariant(up), up) << static_cast<uint32_t>(c);
            // 0x3C2 goes up to 0x3A3, which comes down as 0x3C3, so it cannot get back to itself.
            if (c != 0x3C2) { // final sigma shares its capital with sigma
                EXPECT_EQ(Text::ToLowerInvariant(up), c) << static_cast<uint32_t>(c);
            }
        }
        // This direction needs no exception for sigma: 0x3A3 goes down to 0x3C3 and back up to
        // 0x3A3.
        char32_t low = Text::ToLowerInvariant(c);
        if (low != c) {
            EXPECT_EQ(Text::ToUpperInvariant(low), c) << static_cast<uint32_t>(c);
        }
    }

    EXPECT_TRUE(Text::EqualsOrdinalIgnoreCase("Hello", "hELLO"));
    EXPECT_TRUE(Text::EqualsOrdinalIgnoreCase("\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89"));
    EXPECT_TRUE(Text::EqualsOrdinalIgnoreCase("\xCF\x83", "\xCF\x82")) << "both sigmas upper-case to U+03A3";
    EXPECT_FALSE(Text::EqualsOrdinalIgnoreCase("abc", "abd"));
    EXPECT_FALSE(Text::EqualsOrdinalIgnoreCase("abc", "ab"));
    // Exactly -1, the difference between 'A' and 'B' once both are upper case.
    EXPECT_EQ(Text::CompareOrdinalIgnoreCase("apple", "BANANA"), -1);
    EXPECT_GT(Text::CompareOrdinalIgnoreCase("b", "A"), 0);
    // '[' is 0x5B: against 'A' (0x41) the result is 26, while against the raw 'a' (0x61) it would
    // be negative.
    EXPECT_EQ(Text::CompareOrdinalIgnoreCase("[", "a"), '[' - 'A') << "compares the upper-case forms";
    EXPECT_EQ(Text::CompareOrdinalIgnoreCase(kEmoji, kEmoji), 0);
}

} // namespace
