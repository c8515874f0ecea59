/*
 * Pins the exact results of the foundation helpers for digests, URL encoding, UTF-8 conversion, a
 * marker attribute and enumerator adapters. The digest, encoding and range tests walk tables of
 * inputs and expected results, so a new case there is one more row. Digests and URL encoding keep
 * missing input apart from empty input: the first gives no result, the second an ordinary one. The
 * enumerator tests share a list source that counts its resets, which makes disposal and
 * destruction of the adapters visible.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/util/Enumerators.h"
#include "foundation/util/OBWebUtility.h"
#include "foundation/util/StringExtensions.h"
#include "foundation/util/TextEncoding.h"
#include "foundation/util/V2DObsoleteAttribute.h"
#include "platform/runtime/Exceptions.h"

namespace {

using Orbina::App::Util::OBWebUtility;
using Orbina::App::Util::TextEncoding;
using Bytes = std::vector<std::uint8_t>;

TEST(UtilMd5Test, DigestsAsLowerOrUpperHex) {
    struct Case {
        const char* text;
        const char* md5;
    };
    const Case cases[] = {
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"\xC3\xA9", "66ddcd97cfdeabb2f6fb8a999b4bc76f"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringExtensions::ToMD5(c.text), c.md5) << c.text;
        // The upper-case form is derived from the table, so both spellings are checked against one
        // value. The cast to unsigned char matters because std::toupper is undefined for negative
        // char values.
        std::string upper = c.md5;
        for (char& ch : upper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(StringExtensions::ToMD5(c.text, true), upper) << c.text;
    }
    EXPECT_EQ(StringExtensions::ToMD5(std::nullopt), std::nullopt);
}

TEST(UtilUrlEncodeTest, EncodingTable) {
    struct Case {
        const char* text;
        const char* encoded;
    };
    const Case cases[] = {
        {"", ""},
        {"abcXYZ019", "abcXYZ019"},
        {"-_.!*()", "-_.!*()"},
        {"a b", "a+b"},
        {"  ", "++"},
        {"*", "*"},
        {"~", "%7E"},
        {"'", "%27"},
        {"a&b=c/d?e#f", "a%26b%3Dc%2Fd%3Fe%23f"},
        {"100%", "100%25"},
        {"+", "%2B"},
        {"\xC3\xA9", "%C3%A9"},
        {"\xE4\xBD\xA0 ok", "%E4%BD%A0+ok"},
        {"\n\t", "%0A%09"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OBWebUtility::UrlEncode(c.text), c.encoded) << c.text;
    // The length is passed explicitly because a plain literal would end at the embedded null and
    // encode just "a".
    EXPECT_EQ(OBWebUtility::UrlEncode(std::string_view("a\0b", 3)), "a%00b");
    EXPECT_EQ(OBWebUtility::UrlEncode(std::nullopt), std::nullopt);
    EXPECT_EQ(OBWebUtility::UrlEncode(std::nullopt, TextEncoding::UTF8()), std::nullopt);
    EXPECT_EQ(OBWebUtility::UrlEncode("a b", TextEncoding::UTF8()), "a+b");
}

TEST(UtilUrlEncodeTest, SafeCharactersAndHexDigits) {
    std::string safe;
    // Running past 0xFF catches a character accepted by its low byte alone: 0x141 would be
    // narrowed to 0x41 and show up as a second A in the string.
    for (char16_t ch = 0; ch < 0x180; ++ch)
        if (OBWebUtility::IsUrlSafeChar(ch))
            safe += static_cast<char>(ch);
    EXPECT_EQ(safe, "!()*-.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz");

    std::u16string hex;
    for (int n = 0; n < 16; ++n)
        hex += OBWebUtility::IntToHex(n);
    EXPECT_EQ(hex, u"0123456789ABCDEF");
}

TEST(UtilUrlEncodeTest, EveryByteOutsideTheSafeSetIsPercentEncoded) {
    for (int b = 0; b < 256; ++b) {
        const Bytes in = {static_cast<std::uint8_t>(b)};
        const auto out = OBWebUtility::UrlEncodeToBytes(std::span<const std::uint8_t>(in), 0, 1);
        ASSERT_TRUE(out.has_value());
        const std::string text(out->begin(), out->end());
        // Space has to be tested first: it is outside the safe set checked above, so the last
        // branch would expect %20 instead of the plus sign.
        if (b == ' ') {
            EXPECT_EQ(text, "+");
        } else if (OBWebUtility::IsUrlSafeChar(static_cast<char16_t>(b))) {
            EXPECT_EQ(text, std::string(1, static_cast<char>(b)));
        } else {
            // High half first, then low half: byte 0xC3 has 12 and 3, giving %C3.
            std::string expected = "%";
            expected.push_back(static_cast<char>(OBWebUtility::IntToHex(b >> 4)));
            expected.push_back(static_cast<char>(OBWebUtility::IntToHex(b & 15)));
            EXPECT_EQ(text, expected) << b;
        }
    }
}

TEST(UtilUrlEncodeTest, ByteRangesAreChecked) {
    const Bytes data = {'a', ' ', 0xC3, 0xA9, 'z'};
    const std::span<const std::uint8_t> all(data);
    struct Case {
        int offset;
        int count;
        const char* encoded; // null: ArgumentOutOfRangeException
    };
    // Offset 5 with count 0 is valid since a range may start at the very end, but offset 6 is
    // refused even for no bytes. Encoding goes byte by byte, so {1, 2} cuts the two-byte character
    // and yields +%C3. The last row must be refused although 1 + 2147483647 does not fit an int.
    const Case cases[] = {
        {0, 5, "a+%C3%A9z"},      {1, 2, "+%C3"},           {4, 1, "z"},     {5, 0, ""},      {0, 0, ""},
        {-1, 1, nullptr},         {0, -1, nullptr},         {0, 6, nullptr}, {6, 0, nullptr}, {3, 3, nullptr},
        {2147483647, 1, nullptr}, {1, 2147483647, nullptr},
    };
    for (const Case& c : cases) {
        if (!c.encoded) {
            EXPECT_THROW(OBWebUtility::UrlEncodeToBytes(all, c.offset, c.count),
                         Runtime::ArgumentOutOfRangeException)
                << c.offset << "," << c.count;
            continue;
        }
        const auto out = OBWebUtility::UrlEncodeToBytes(all, c.offset, c.count);
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(std::string(out->begin(), out->end()), c.encoded) << c.offset << "," << c.count;
    }
    EXPECT_EQ(OBWebUtility::UrlEncodeToBytes(std::nullopt, 0, 0), std::nullopt);
    EXPECT_EQ(OBWebUtility::UrlEncodeToBytes(std::nullopt, 3, 0), std::nullopt);
    EXPECT_THROW(OBWebUtility::UrlEncodeToBytes(std::nullopt, 0, 1), Runtime::NullReferenceException);
}

TEST(UtilTextEncodingTest, Utf8ReplacesWhatIsNotUtf8) {
    const TextEncoding& utf8 = TextEncoding::UTF8();
    struct Case {
        Bytes bytes;
        std::string text;
    };
    // A sequence cut off at the end becomes one U+FFFD, while the encoded surrogate becomes three,
    // one for each of its bytes. Well-formed four-byte input passes unchanged.
    const Case cases[] = {
        {{'o', 'k'}, "ok"},
        {{0xFF}, "\xEF\xBF\xBD"},
        {{'a', 0xC3}, "a\xEF\xBF\xBD"},
        {{0xED, 0xA0, 0x80}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // an encoded surrogate
        {{0xF0, 0x9F, 0x98, 0x80}, "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8.GetString(c.bytes), c.text);
    // A lone surrogate kept in a text is one unencodable character; a kept pair is one character.
    EXPECT_EQ(utf8.GetBytes("a\xED\xA0\x80"), (Bytes{'a', 0xEF, 0xBF, 0xBD}));
    // The six bytes are U+D83D and U+DE00 written separately; joined as a pair they are U+1F600,
    // which takes four bytes in UTF-8.
    EXPECT_EQ(utf8.GetBytes("\xED\xA0\xBD\xED\xB8\x80"), (Bytes{0xF0, 0x9F, 0x98, 0x80}));
    EXPECT_EQ(utf8.GetBytes("\xC3\xA9"), (Bytes{0xC3, 0xA9}));
}

TEST(UtilObsoleteTest, ConstructorsCarryTheirData) {
    using Orbina::Framework::Attributes::V2DObsoleteAttribute;
    const V2DObsoleteAttribute none;
    EXPECT_EQ(none.Message(), "");
    EXPECT_FALSE(none.IsError());
    EXPECT_EQ(none.ObsoleteTime(), Runtime::DateTime());

    const V2DObsoleteAttribute message("use Bar");
    EXPECT_EQ(message.Message(), "use Bar");
    EXPECT_FALSE(message.IsError());

    const V2DObsoleteAttribute error("gone", true);
    EXPECT_TRUE(error.IsError());

    const V2DObsoleteAttribute dated("old", false, "2021-06-30", "yyyy-MM-dd");
    EXPECT_EQ(dated.ObsoleteTime(), Runtime::DateTime(2021, 6, 30));
    // The date is parsed inside the constructor, so a text that does not fit its format makes
    // construction itself throw.
    EXPECT_THROW(V2DObsoleteAttribute("old", false, "30/06/2021", "yyyy-MM-dd"), Runtime::FormatException);
}

// An enumerator over a list that counts its resets.
template <class T>
class ListEnumerator : public Orbina::App::Util::IEnumerator<T> {
public:
    explicit ListEnumerator(std::vector<T> items) : items_(std::move(items)) {}
    // The index starts one before the first item, so the first call lands on item 0. Past the end
    // it keeps returning false until Reset.
    bool MoveNext() override { return ++index_ < static_cast<int>(items_.size()); }
    // Calling this before the first MoveNext turns -1 into a huge index, and at() throws
    // std::out_of_range instead of reading outside the vector.
    const T& Current() const override { return items_.at(static_cast<std::size_t>(index_)); }
    void Reset() override {
        index_ = -1;
        ++resets;
    }
    int resets = 0;

private:
    std::vector<T> items_;
    int index_ = -1;
};

// Collects what is left in an enumerator without resetting it, so a second call in a row finds
// nothing. The reference that Current returns is stripped from the element type, so the result
// holds copies that stay valid when the enumerator moves on.
template <class E>
std::vector<typename std::remove_cvref_t<decltype(std::declval<E&>().Current())>> Drain(E& e) {
    std::vector<typename std::remove_cvref_t<decltype(e.Current())>> out;
    while (e.MoveNext())
        out.push_back(e.Current());
    return out;
}

TEST(UtilEnumeratorTest, TransformMapsEveryItem) {
    using Orbina::App::Util::TransformEnumerator;
    auto inner = std::make_shared<ListEnumerator<int>>(std::vector<int>{1, 2, 3});
    TransformEnumerator<int, std::string> e(inner, [](const int& n) { return std::string(n, '*'); });
    EXPECT_EQ(Drain(e), (std::vector<std::string>{"*", "**", "***"}));
    EXPECT_FALSE(e.MoveNext());
    e.Reset();
    EXPECT_EQ(Drain(e).size(), 3u);

    // The untyped form maps boxed values.
    auto boxed = std::make_shared<ListEnumerator<Runtime::Boxed>>(std::vector<Runtime::Boxed>{1, "x"});
    TransformEnumerator<> untyped(boxed,
                                  [](const Runtime::Boxed& b) { return Runtime::Boxed(b.ToString() + "!"); });
    const auto mapped = Drain(untyped);
    ASSERT_EQ(mapped.size(), 2u);
    EXPECT_EQ(mapped[1].ToString(), "x!");
}

TEST(UtilEnumeratorTest, FilterKeepsMatchesAndItsLastCurrent) {
    using Orbina::App::Util::FilterEnumerator;
    auto inner = std::make_shared<ListEnumerator<int>>(std::vector<int>{1, 2, 3, 4, 5});
    FilterEnumerator<int> even(inner, [](const int& n) { return n % 2 == 0; });
    // Nothing has been fetched yet and the list source itself would throw here, so the filter has
    // to answer with a default int of its own.
    EXPECT_EQ(even.Current(), 0);
    EXPECT_EQ(Drain(even), (std::vector<int>{2, 4}));
    // The failed last move carried the inner list past 5, yet the filter still shows its last
    // match.
    EXPECT_EQ(even.Current(), 4);

    auto other = std::make_shared<ListEnumerator<int>>(std::vector<int>{1, 2, 3});
    FilterEnumerator<int> none(other, [](const int&) { return false; });
    EXPECT_FALSE(none.MoveNext());
}

TEST(UtilEnumeratorTest, DisposeResetsTheInnerEnumeratorOnce) {
    using Orbina::App::Util::FilterEnumerator;
    using Orbina::App::Util::TransformEnumerator;
    auto inner = std::make_shared<ListEnumerator<int>>(std::vector<int>{1, 2});
    {
        TransformEnumerator<int, int> e(inner, [](const int& n) { return n * 10; });
        EXPECT_TRUE(e.MoveNext());
        e.Dispose();
        e.Dispose();
        EXPECT_EQ(inner->resets, 1);
        // The inner list was just reset and has items again, so the false comes from the disposed
        // adapter itself.
        EXPECT_FALSE(e.MoveNext());
    }
    EXPECT_EQ(inner->resets, 1);
    // A count of 1 shows that the adapter let go of its shared reference to the inner enumerator.
    EXPECT_EQ(inner.use_count(), 1);

    {
        FilterEnumerator<int> undisposed(inner, [](const int&) { return true; });
        EXPECT_TRUE(undisposed.MoveNext());
    }
    // Destroying an adapter that was not disposed resets the inner list, which raises the count
    // from 1 to 2.
    EXPECT_EQ(inner->resets, 2);
    EXPECT_EQ(inner.use_count(), 1);
}

} // namespace
