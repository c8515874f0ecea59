/*
 * Pins the exact text the JSON writer produces for boxed values, from numbers and strings to
 * containers, registered types, dates and engine value types. The sample types are registered with
 * the runtime's type macros, and the writer finds their members through this registration. Options
 * given with a call change escaping, the form of dates and which names are left out. The list of
 * custom writers is shared between calls instead, so a test that adds to it has to restore it.
 * Several tests read the text back and so depend on the reader too.
 */
#include "foundation/json/OBJsonSerializer.h"
#include "foundation/json/OBJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>

#include "platform/engine/EngineTypes.h"

namespace WriterTestTypes {

// High is 2, with 1 left out, so the number written cannot be mistaken for the position of the
// name.
enum class Level { Low = 0, High = 2 };
ORBINA_TYPE(Level, "Orbina.Tests.Level", "foundation_tests") {
    ORBINA_ENUM_VALUE(Low);
    ORBINA_ENUM_VALUE(High);
}
// Backed by one byte instead of int. The writer refuses it with OBJsonSerializeException, while
// Level is written as its number.
enum class Small : std::uint8_t { A = 1 };
ORBINA_TYPE(Small, "Orbina.Tests.Small", "foundation_tests") {
    ORBINA_ENUM_VALUE(A);
}

// Has members for the different rules on what is written. A default Record gives field, shared,
// dropped, level and Rw: hidden is held back by its ignore mark and Ro by its lack of a setter.
// The name dropped only matters to the test that lists it in ignoredNames.
struct Record {
    std::string field = "f";
    static inline int shared = 7;
    std::string hidden = "h";
    std::string dropped = "d";
    int Rw() const { return 1; }
    // Does nothing; it is needed so that Rw can be registered as a property that is both read and
    // written.
    void SetRw(int) {}
    int Ro() const { return 2; }
    Level level = Level::High;
};
ORBINA_TYPE(Record, "Orbina.Tests.Record", "foundation_tests") {
    ORBINA_FIELD(field);
    // A static member is registered by pointer and name, and is written along with the fields of
    // the instance.
    t.Field<&Record::shared>("shared");
    ORBINA_FIELD(hidden, Orbina::OBJsonIgnoreAttribute);
    ORBINA_FIELD(dropped);
    ORBINA_FIELD(level);
    ORBINA_PROPERTY(Rw);
    ORBINA_GETTER(Ro);
}

struct Anon {
    int a = 1;
    std::string b = "x";
};
ORBINA_TYPE(Anon, "Orbina.Tests.<>__AnonType0", "foundation_tests") {
    t.Anonymous();
    ORBINA_FIELD(a);
    ORBINA_FIELD(b);
}

// Named as a compiler names an anonymous object's type, without the mark: every public member is
// written, the ignore mark and read-only properties included.
struct NamedAnon {
    int a = 1;
    int b = 2;
    int C() const { return 3; }
};
// Names listed in ignoredNames are written too: with a listed, the output is still
// {"a":1,"b":2,"C":3}.
ORBINA_TYPE(NamedAnon, "Orbina.Tests.<>f__AnonymousType1", "foundation_tests") {
    ORBINA_FIELD(a);
    ORBINA_FIELD(b, Orbina::OBJsonIgnoreAttribute);
    ORBINA_GETTER(C);
}

// A field and a property that claim the same JSON name. The writer raises instead of writing x
// twice or picking one of them.
struct Twice {
    int x = 1;
    int X() const { return 2; }
    void SetX(int) {}
};
ORBINA_TYPE(Twice, "Orbina.Tests.Twice", "foundation_tests") {
    ORBINA_FIELD(x);
    // The registered name is what clashes, not the name of the method: as X the property would be
    // a different key.
    t.Property<&Twice::X, &Twice::SetX>("x");
}

} // namespace WriterTestTypes

using namespace Orbina;
using namespace WriterTestTypes;
using Runtime::Boxed;

// A whole floating-point value keeps a ".0", so the reader makes a Double of it again and not an
// Int64. For a double, plain notation ends at 1e15: 123456789012345.0 is written out, while 1e15
// becomes 1E+15. Digits are added where the short form would not read back, as in 0.333333343 for
// a third in float. NaN and the infinities have no JSON form and become null, and negative zero
// loses its sign.
TEST(OBJsonSerializerTest, Numbers) {
    struct Case {
        // The box keeps the C++ type, so 0.1f reaches the writer as a float. Widened to double
        // first, it would show digits such as 0.10000000149 and not the expected 0.1.
        Boxed value;
        const char* text;
    } cases[] = {
        {Boxed(3), "3"},
        {Boxed(3.0f), "3.0"},
        {Boxed(0.1f), "0.1"},
        {Boxed(0.1), "0.1"},
        {Boxed(3.0), "3.0"},
        {Boxed(1e20), "1E+20"},
        {Boxed(1.5e-7), "1.5E-07"},
        {Boxed(2.5), "2.5"},
        {Boxed(0.1 + 0.2), "0.30000000000000004"},
        {Boxed(1.0f / 3), "0.333333343"},
        // From 2^33 on a float's steps are wider than its seven-digit decimals': the seven-digit
        // form, which reads back, is written even where a shorter text would read back too.
        {Boxed(8.59552e9f), "8.595519E+09"},
        {Boxed(1e10f), "1E+10"},
        {Boxed(3.4e38f), "3.4E+38"},
        {Boxed(-0.0), "0.0"},
        {Boxed(std::int64_t{-9223372036854775807 - 1}), "-9223372036854775808"},
        {Boxed(std::uint64_t{18446744073709551615ull}), "18446744073709551615"},
        {Boxed(std::uint8_t{255}), "255"},
        {Boxed(Runtime::Decimal(1.25)), "1.25"},
        {Boxed(std::nan("")), "null"},
        {Boxed(INFINITY), "null"},
        {Boxed(-INFINITY), "null"},
        {Boxed(std::numeric_limits<float>::quiet_NaN()), "null"},
        {Boxed(1e15), "1E+15"},
        {Boxed(123456789012345.0), "123456789012345.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OBJson::Serialize(c.value), c.text) << c.value.ToString();
}

TEST(OBJsonSerializerTest, StringsAndEscapes) {
    EXPECT_EQ(OBJson::Serialize(Boxed("q\"b\\n\n\xC3\xA9")), "\"q\\\"b\\\\n\\n\\u00e9\"");
    EXPECT_EQ(OBJson::Serialize(Boxed("\b\t\f\r/\x01\x7f")), "\"\\b\\t\\f\\r/\\u0001\\u007f\"");
    EXPECT_EQ(OBJson::Serialize(Boxed("中😀")), "\"\\u4e2d\\ud83d\\ude00\"");
    auto raw = std::make_shared<OBJsonOptions>();
    raw->disableUnicodeString = true;
    EXPECT_EQ(OBJson::Serialize(Boxed("q\"\xC3\xA9\x01\n"), raw), "\"q\\\"\xC3\xA9\x01\\n\"");
    // A single char16_t is written as a string of one character, not as a number.
    EXPECT_EQ(OBJson::Serialize(Boxed(u'\u00e9')), "\"\\u00e9\"");
    EXPECT_EQ(OBJson::Serialize(Boxed()), "null");
    EXPECT_EQ(OBJson::Serialize(Boxed(true)), "true");
    // A wrapper that holds nothing is written like an empty box.
    EXPECT_EQ(OBJson::Serialize(Runtime::Box(OBJsonObject())), "null");
}

TEST(OBJsonSerializerTest, TheStringWriterOnItsOwnEscapesByForm) {
    using Escapes = OBJsonSerializer::StringEscapes;
    // One input goes through all three forms. Quote, backslash and newline are escaped in each.
    // Controls adds 01 but leaves 7f and the two bytes of C3 A9 alone, and NonAscii escapes those
    // as well. None treats the text as disableUnicodeString does in the test above.
    const struct {
        Escapes form;
        const char* quoted;
    } cases[] = {
        {Escapes::NonAscii, "\"q\\\"\\\\\\n\\u0001\\u007f\\u00e9\""},
        {Escapes::Controls, "\"q\\\"\\\\\\n\\u0001\x7f\xC3\xA9\""},
        {Escapes::None, "\"q\\\"\\\\\\n\x01\x7f\xC3\xA9\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.form));
        EXPECT_EQ(OBJsonSerializer::QuoteString("q\"\\\n\x01\x7f\xC3\xA9", c.form), c.quoted);
    }
    // The default form is the writer's own.
    EXPECT_EQ(OBJsonSerializer::QuoteString("中😀"), OBJson::Serialize(Boxed("中😀")));
}

TEST(OBJsonSerializerTest, EveryByteKindIsFoundAtEveryPosition) {
    // The writer scans plain runs several bytes at a time: put each kind of byte at every offset
    // of texts longer than one scan step, and the edges of the plain range beside it.
    struct Kind {
        // The kinds lie on both sides of each border: space and tilde are the first and last plain
        // characters, 1f and 7f their neighbours outside. FF cannot occur in UTF-8 and is written
        // as the replacement character fffd.
        const char* bytes;
        const char* escaped;
    } kinds[] = {{" ", " "},          {"~", "~"},          {"\"", "\\\""},          {"\\", "\\\\"},
                 {"\x1f", "\\u001f"}, {"\x7f", "\\u007f"}, {"\xC3\xA9", "\\u00e9"}, {"\xFF", "\\ufffd"}};
    for (std::size_t len = 0; len <= 20; ++len) {
        std::string plain(len, 'x');
        // The fillers 21 and 7d lie just inside the plain range, and 21 is next to the quote, 22,
        // so a comparison that is off by one can show up in them as well.
        for (std::size_t i = 0; i < len; ++i)
            plain[i] = static_cast<char>(i % 2 ? '!' : '}');
        EXPECT_EQ(OBJson::Serialize(Boxed(plain)), "\"" + plain + "\"");
        for (std::size_t at = 0; at <= len; ++at)
            for (const Kind& k : kinds) {
                std::string text = plain;
                text.insert(at, k.bytes);
                std::string want = plain;
                // The same offset serves both strings because the filler before it is not escaped.
                // The quotes are added last, since the opening one would shift that offset.
                want.insert(at, k.escaped);
                want.insert(0, 1, '"');
                want.push_back('"');
                EXPECT_EQ(OBJson::Serialize(Boxed(text)), want) << len << " " << at << " " << k.escaped;
                // The same text as a key, first and after another member, in both forms of
                // dictionary.
                Runtime::BoxedDictionary d;
                // Keys are escaped just like values, so the expected text is reused unchanged.
                d.Set(text, Boxed(1));
                const std::string first = "{" + want + ":1}";
                EXPECT_EQ(OBJson::Serialize(Boxed::NewDictionary(d)), first) << len << " " << at;
                d = {};
                // No text here contains the letter a, so this key cannot collide and text becomes
                // a true second member, written after a comma.
                d.Set(std::string("a"), Boxed(1));
                d.Set(text, Boxed(text));
                const std::string later = "{\"a\":1," + want + ":" + want + "}";
                EXPECT_EQ(OBJson::Serialize(Boxed::NewDictionary(d)), later) << len << " " << at;
                // Read back, the reader's dictionary writes the same text.
                auto read = OBJson::Deserialize(later);
                ASSERT_TRUE(read);
                // This holds for FF too: the reader returns the character fffd in place of the
                // lost byte, and that is escaped the same way again.
                EXPECT_EQ(OBJson::Serialize(*read), later) << len << " " << at;
            }
    }
}

TEST(OBJsonSerializerTest, LongStringsAreWrittenWholeInEveryForm) {
    // Texts of thousands of bytes, with sequences of every length straddling every offset.
    struct Piece {
        const char* bytes;
        const char* escaped;
        const char* controls; // the Controls form
    } pieces[] = {{"a", "a", "a"},
                  {"\"", "\\\"", "\\\""},
                  {"\x01", "\\u0001", "\\u0001"},
                  {"\xC3\xA9", "\\u00e9", "\xC3\xA9"},
                  {"中", "\\u4e2d", "中"},
                  {"\xF0\x9F\x98\x80", "\\ud83d\\ude00", "\xF0\x9F\x98\x80"},
                  {"\xFF", "\\ufffd", "\xFF"},
                  {"\n", "\\n", "\\n"}};
    // All three grow together, so the expected texts follow the input piece by piece until it has
    // reached 20000 bytes.
    std::string text, escaped, controls;
    for (int i = 0; text.size() < 20000; ++i) {
        // As 7 and 8 share no factor, eight turns visit all eight pieces, and i / 8 moves the
        // starting point each round: the first round runs 0, 7, 6 down to 1, the next 1, 0, 7 down
        // to 2. A round is 14 bytes long, so pieces keep meeting new offsets.
        const Piece& p = pieces[(i * 7 + i / 8) % 8];
        text += p.bytes;
        escaped += p.escaped;
        controls += p.controls;
    }
    EXPECT_EQ(OBJson::Serialize(Boxed(text)), "\"" + escaped + "\"");
    // In this form bytes from 80 up pass through unchanged, even FF, which is not valid UTF-8.
    EXPECT_EQ(OBJsonSerializer::QuoteString(text, OBJsonSerializer::StringEscapes::Controls),
              "\"" + controls + "\"");
}

// Each of these characters takes three bytes: runs of 1365, 1366 and 1367 make 4095, 4098 and 4101
// bytes, just below and just above 4096, and 3000 make 9000. The shift of 0, 1 or 2 letters
// changes where a cut falls within a character.
TEST(OBJsonSerializerTest, RunsOfThreeByteCharactersAreWrittenWholeAcrossTheirSlices) {
    // Long runs of CJK text, shifted so that a character straddles each slice end, broken by an
    // E0 sequence (the decoder's) and ending the text.
    for (std::size_t shift : {0, 1, 2})
        for (std::size_t run : {1365, 1366, 1367, 3000}) {
            std::string text(shift, 'a'), want(shift, 'a');
            for (std::size_t i = 0; i < run; ++i) {
                // Two characters alternate, so one that is lost or doubled at a cut breaks the
                // pattern.
                text += i % 2 ? "文" : "中";
                want += i % 2 ? "\\u6587" : "\\u4e2d";
            }
            // E0 A4 80 is the character 0900, three bytes long like its neighbours but not CJK.
            // The character after it checks that the run is taken up again.
            text += "\xE0\xA4\x80中";
            want += "\\u0900\\u4e2d";
            EXPECT_EQ(OBJson::Serialize(Boxed(text)), "\"" + want + "\"") << shift << " " << run;
        }
}

TEST(OBJsonSerializerTest, LargeOutputGrowsIntact) {
    // Texts from a few bytes to beyond the buffer a thread keeps between writes, in an order that
    // writes each after a larger and a smaller one, on this thread and on another.
    auto make = [](int count) {
        // Even places hold strings of i % 50 letters and odd places hold numbers, so a count of 3
        // gives ["",1,"aa"] as the expected text.
        auto list = std::make_shared<Runtime::BoxedList>();
        std::string expected = "[";
        for (int i = 0; i < count; ++i) {
            list->push_back(i % 2 ? Boxed(i) : Boxed(std::string(static_cast<std::size_t>(i % 50), 'a')));
            if (i)
                expected += ',';
            if (i % 2) {
                expected += std::to_string(i);
            } else {
                expected += '"';
                expected.append(static_cast<std::size_t>(i % 50), 'a');
                expected += '"';
            }
        }
        expected += "]";
        return std::pair{Boxed::List(list), expected};
    };
    auto writeAll = [&] {
        // A short text after a long one would show leftovers of the earlier output, and a long one
        // after a short one would show bytes lost while growing. The final 0 is expected to give
        // just [].
        for (int count : {20000, 3, 120000, 1000, 60000, 120000, 0}) {
            auto [value, expected] = make(count);
            EXPECT_EQ(OBJson::Serialize(value), expected) << count;
        }
    };
    writeAll();
    // The new thread has no buffer kept from earlier writes, so the growth is gone through from
    // the start. Joining at once keeps make alive for the lambda, which holds it by reference.
    std::thread(writeAll).join();
}

TEST(OBJsonSerializerTest, ContainersRecordsAndEnums) {
    Runtime::BoxedDictionary d;
    d.Set("toastStr", Boxed("hi"));
    d.Set("isForce", Boxed(false));
    // Members come out in the order they were set, not sorted.
    EXPECT_EQ(OBJson::Serialize(Boxed::NewDictionary(d)), R"({"toastStr":"hi","isForce":false})");
    EXPECT_EQ(OBJson::Serialize(std::set<std::string>{"a", "b", "c"}), R"(["a","b","c"])");
    EXPECT_EQ(OBJson::Serialize(std::vector<int>{1, 2}), "[1,2]");
    // Integer keys become strings, as JSON requires, and 2 stays ahead of 1 because insertion
    // order is kept.
    EXPECT_EQ(OBJson::Serialize(Runtime::OrderedDictionary<int, bool>{{2, true}, {1, false}}),
              R"({"2":true,"1":false})");
    EXPECT_EQ(OBJson::Serialize(Level::High), "2");
    EXPECT_THROW(OBJson::Serialize(Small::A), OBJsonSerializeException);
    EXPECT_EQ(OBJson::Serialize(Record{}), R"({"field":"f","shared":7,"dropped":"d","level":2,"Rw":1})");
    auto options = std::make_shared<OBJsonOptions>();
    // The list works on the fields of Record and not on its property: dropped goes, while Rw is
    // still written although its name is listed.
    options->ignoredNames = std::vector<std::string>{"dropped", "Rw"};
    EXPECT_EQ(OBJson::Serialize(Record{}, options), R"({"field":"f","shared":7,"level":2,"Rw":1})");
    EXPECT_EQ(OBJson::Serialize(Anon{}), R"({"a":1,"b":"x"})");
    auto ignoringA = std::make_shared<OBJsonOptions>();
    ignoringA->ignoredNames = std::vector<std::string>{"a"};
    EXPECT_EQ(OBJson::Serialize(NamedAnon{}, ignoringA), R"({"a":1,"b":2,"C":3})");
    EXPECT_THROW(OBJson::Serialize(Twice{}), OBJsonSerializeException);
    // Safe mode returns an empty result where the plain call raises.
    EXPECT_FALSE(OBJson::SerializeSafeMode(Twice{}));
}

TEST(OBJsonSerializerTest, ValueThatContainsItselfFailsInsteadOfRecursing) {
    auto list = std::make_shared<Runtime::BoxedList>();
    // The box shares the list instead of copying it, so the list really contains itself and
    // following it has no end.
    list->push_back(Boxed::List(list));
    // Caught by hand and not with EXPECT_THROW because the fixed message is compared too.
    try {
        OBJson::Serialize(Boxed::List(list));
        FAIL() << "no exception";
    } catch (const OBJsonSerializeException& e) {
        EXPECT_STREQ(e.what(), "无法将当前对象序列化成json");
    }
    list->clear(); // break the cycle
}

TEST(OBJsonSerializerTest, Dates) {
    using F = OBJsonOptions::DateTimeFormat;
    // Builds options for one date form. A pattern, when given, takes over from that form, as the
    // Sortable case with slashes shows.
    auto with = [](F f, std::optional<std::string> pattern = std::nullopt) {
        auto o = std::make_shared<OBJsonOptions>();
        o->datetimeFormat = f;
        o->customDatetimeFromatString = std::move(pattern);
        return o;
    };
    Boxed d(Runtime::DateTime(2024, 1, 2, 3, 4, 5, Runtime::DateTimeKind::Local));
    // Without options the result is Unix seconds. The clock fields are counted as if they were
    // UTC, with no shift for the Local kind: midnight of 2 January 2024 is 1704153600, and 3 h 4
    // min 5 s add 11045.
    EXPECT_EQ(OBJson::Serialize(d), "1704164645");
    EXPECT_EQ(OBJson::Serialize(d, with(F::Unix)), "1704164645");
    EXPECT_EQ(OBJson::Serialize(d, with(F::UnixMilliseconds)), "1704164645000");
    EXPECT_EQ(OBJson::Serialize(d, with(F::RFC1123)), "\"Tue, 02 Jan 2024 03:04:05 GMT\"");
    EXPECT_EQ(OBJson::Serialize(d, with(F::Sortable)), "\"2024-01-02T03:04:05\"");
    EXPECT_EQ(OBJson::Serialize(d, with(F::Universal)), "\"2024-01-02 03:04:05Z\"");
    EXPECT_EQ(OBJson::Serialize(d, with(F::Sortable, "yyyy/MM/dd HH:mm:ss.fff")),
              "\"2024/01/02 03:04:05.000\"");
    // No Unix count before 1970 or after 2106: failure rather than a wrapped-around number.
    EXPECT_THROW(OBJson::Serialize(Boxed(Runtime::DateTime(1969, 12, 31))), OBJsonSerializeException);
    EXPECT_THROW(OBJson::Serialize(Boxed(Runtime::DateTime(2107, 1, 1)), with(F::UnixMilliseconds)),
                 OBJsonSerializeException);
    // A text form has no such range, so the date before 1970 is written normally.
    EXPECT_EQ(OBJson::Serialize(Boxed(Runtime::DateTime(1969, 12, 31)), with(F::Sortable)),
              "\"1969-12-31T00:00:00\"");
    // Written dates read back.
    for (F f : {F::Unix, F::UnixMilliseconds, F::RFC1123, F::Sortable, F::Universal}) {
        auto o = with(f);
        // Both directions get the same options: 1704164645 and 1704164645000 are plain numbers,
        // and nothing in the text says which unit they are in. The date has no fraction of a
        // second, which the forms that stop at seconds could not carry.
        auto back = OBJson::Deserialize(OBJson::Serialize(d, o), o)->To<Runtime::DateTime>();
        EXPECT_EQ(back, d.RawDate()) << static_cast<int>(f);
    }
}

// Float components keep a point even when whole, as in 1.0, while the Int types and Color32 write
// bare integers. The order of the members is part of the expected text.
TEST(OBJsonSerializerTest, EngineValueTypesWriteAndReadBack) {
    EXPECT_EQ(OBJson::Serialize(Engine::Vector3(1, 2.5f, 0)), R"({"x":1.0,"y":2.5,"z":0.0})");
    EXPECT_EQ(OBJson::Serialize(Engine::Vector2(0.1f, -3)), R"({"x":0.1,"y":-3.0})");
    EXPECT_EQ(OBJson::Serialize(Engine::Vector4(1, 2, 3, 4)), R"({"x":1.0,"y":2.0,"z":3.0,"w":4.0})");
    EXPECT_EQ(OBJson::Serialize(Engine::Quaternion(0, 0, 0, 1)), R"({"x":0.0,"y":0.0,"z":0.0,"w":1.0})");
    EXPECT_EQ(OBJson::Serialize(Engine::Vector2Int(1, -2)), R"({"x":1,"y":-2})");
    EXPECT_EQ(OBJson::Serialize(Engine::Vector3Int(1, 2, 3)), R"({"x":1,"y":2,"z":3})");
    EXPECT_EQ(OBJson::Serialize(Engine::Rect(1, 2, 3, 4)), R"({"x":1.0,"y":2.0,"width":3.0,"height":4.0})");
    EXPECT_EQ(OBJson::Serialize(Engine::RectInt(1, 2, 3, 4)), R"({"x":1,"y":2,"width":3,"height":4})");
    EXPECT_EQ(OBJson::Serialize(Engine::Bounds(Engine::Vector3(1, 2, 3), Engine::Vector3(2, 4, 6))),
              R"({"center":{"x":1.0,"y":2.0,"z":3.0},"size":{"x":2.0,"y":4.0,"z":6.0}})");
    EXPECT_EQ(OBJson::Serialize(Engine::BoundsInt(Engine::Vector3Int(1, -2, 3), Engine::Vector3Int(4, 5, 6))),
              R"({"position":{"x":1,"y":-2,"z":3},"size":{"x":4,"y":5,"z":6}})");
    EXPECT_EQ(OBJson::Serialize(Engine::Color(1, 0.5f, 0, 1)), R"({"r":1.0,"g":0.5,"b":0.0,"a":1.0})");
    EXPECT_EQ(OBJson::Serialize(Engine::Color32(255, 0, 10, 128)), R"({"r":255,"g":0,"b":10,"a":128})");

    EXPECT_EQ(OBJson::Deserialize(OBJson::Serialize(Engine::Vector3(1, 2.5f, 0)))->To<Engine::Vector3>(),
              Engine::Vector3(1, 2.5f, 0));
    Engine::Bounds b(Engine::Vector3(1, 2, 3), Engine::Vector3(2, 4, 6));
    auto back = OBJson::Deserialize(OBJson::Serialize(b))->To<Engine::Bounds>();
    // Bounds is compared by its centre and size, the two parts the text carries.
    EXPECT_EQ(back.center, b.center);
    EXPECT_EQ(back.Size(), b.Size());
    // The four components differ, so 3 can only have come from b.
    EXPECT_EQ(OBJson::Deserialize(OBJson::Serialize(Engine::Color32(1, 2, 3, 4)))->To<Engine::Color32>().b,
              3);
    const Engine::BoundsInt cells(Engine::Vector3Int(-1, 0, 7), Engine::Vector3Int(2, 3, 4));
    EXPECT_EQ(OBJson::Deserialize(OBJson::Serialize(cells))->To<Engine::BoundsInt>(), cells);

    // The writers in their fixed order, one per engine value type.
    const Runtime::TypeInfo* order[] = {
        &Runtime::TypeOf<Engine::Quaternion>(), &Runtime::TypeOf<Engine::Vector4>(),
        &Runtime::TypeOf<Engine::Vector3>(),    &Runtime::TypeOf<Engine::Vector3Int>(),
        &Runtime::TypeOf<Engine::Vector2>(),    &Runtime::TypeOf<Engine::Vector2Int>(),
        &Runtime::TypeOf<Engine::Rect>(),       &Runtime::TypeOf<Engine::RectInt>(),
        &Runtime::TypeOf<Engine::Bounds>(),     &Runtime::TypeOf<Engine::BoundsInt>(),
        &Runtime::TypeOf<Engine::Color>(),      &Runtime::TypeOf<Engine::Color32>(),
    };
    const auto& writers = OBJsonSerializer::CustomSerializers();
    // Fatal on a mismatch, because the loop indexes order by the number of writers and would run
    // past its end with a longer list. The count also fails if another test leaves its writers
    // behind.
    ASSERT_EQ(writers.size(), std::size(order));
    for (std::size_t i = 0; i < writers.size(); ++i)
        EXPECT_EQ(&writers[i]->TargetType(), order[i]) << i;
}

// A custom writer comes before the usual handling of lists, enums and registered types, but only
// for the exact type it names: a vector of int64_t does not match one of int. It serves elements
// too, so a list of Level gives ["level"].
TEST(OBJsonSerializerTest, AWriterAddedToTheListServesItsExactTypeWhateverItsKind) {
    struct Fixed : IOBJsonCustomSerializer {
        Fixed(const Runtime::TypeInfo& type, std::string text) : type_(type), text_(std::move(text)) {}
        const Runtime::TypeInfo& TargetType() const override { return type_; }
        // Ignores the value. The returned text goes into the output as it stands, so it has to be
        // JSON already, quotes included.
        std::string Serialize(const Boxed&) const override { return text_; }
        // Held by reference, so the type description must outlive the writer.
        const Runtime::TypeInfo& type_;
        std::string text_;
    };
    auto& writers = OBJsonSerializer::CustomSerializers();
    // Remembered so that the shared list can be cut back to its former length.
    const std::size_t before = writers.size();
    writers.push_back(std::make_shared<Fixed>(Runtime::TypeOf<std::vector<int>>(), "\"ints\""));
    writers.push_back(std::make_shared<Fixed>(Runtime::TypeOf<Level>(), "\"level\""));
    writers.push_back(std::make_shared<Fixed>(Runtime::TypeOf<Record>(), "\"record\""));
    struct Case {
        Boxed value;
        const char* text;
    } cases[] = {
        {Runtime::Box(std::vector<int>{1}), "\"ints\""},
        {Runtime::Box(std::vector<std::int64_t>{1}), "[1]"}, // another type
        {Runtime::Box(Level::High), "\"level\""},
        {Runtime::Box(Record{}), "\"record\""},
        {Runtime::Box(std::vector<Level>{Level::Low}), "[\"level\"]"},
    };
    // These checks are non-fatal, so a mismatch still lets the test reach the resize below.
    for (const auto& c : cases)
        EXPECT_EQ(OBJson::Serialize(c.value), c.text) << c.text;
    writers.resize(before);
    // With its writer removed the enum is written as its number again, so a choice of writer made
    // earlier for the type must not stick.
    EXPECT_EQ(OBJson::Serialize(Level::High), "2");
}
