/*
 * Checks Boxed, a value that holds one of many kinds, together with its ordered dictionary and its
 * number and date texts. Most tests put a value in, pass it through copies, moves or assignments,
 * and read back kind, type, payload, equality and hash. Two rules run through them: a moved-from
 * Boxed is null, and copies of a boxed container share one container. The conversion and text
 * tests then fix which exception or which exact text each kind gives.
 */
#include "platform/runtime/Boxed.h"
#include "platform/runtime/BoxedFormat.h"
#include "platform/runtime/BoxedNumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace BoxedTestTypes {
enum class Shade { Light = 1, Dark = 7 };
ORBINA_TYPE(Shade, "Orbina.Tests.Shade", "runtime_tests") {
    ORBINA_ENUM_VALUE(Light);
    ORBINA_ENUM_VALUE(Dark);
}
// Low has the same number as Shade's Dark, so the two enums differ by type alone when boxed.
enum class Tone { Low = 7 };
ORBINA_TYPE(Tone, "Orbina.Tests.Tone", "runtime_tests") {
    ORBINA_ENUM_VALUE(Low);
}
} // namespace BoxedTestTypes

using namespace Runtime;
using namespace BoxedTestTypes;

TEST(BoxedTest, StringsInlineAndSharedKeepTheirBytes) {
    std::string longText(100, 'x');
    longText += "\xED\xA0\x80"; // a lone surrogate in WTF-8 survives untouched
    // Lengths 0, 5, 24 and 103 bytes, from nothing to a text far too long to keep inline.
    for (const std::string& s : {std::string(), std::string("short"), std::string(24, 'y'), longText}) {
        Boxed a(s);
        Boxed b = a;
        Boxed c = std::move(b);
        // Reading a moved-from value is allowed and gives null; the text now belongs to c alone,
        // while a keeps its own hold on equal text.
        EXPECT_TRUE(b.IsNull());
        EXPECT_EQ(a.StringView(), s);
        EXPECT_EQ(c.StringView(), s);
        EXPECT_EQ(a, c);
        EXPECT_EQ(a.Hash(), c.Hash());
    }
    // Adding 0 promotes the character to int, so this compares a text with the number 97, not two
    // texts.
    EXPECT_NE(Boxed("a"), Boxed('a' + 0));
}

// Every length up to well past the inline room, with bytes that look like kinds, lengths and
// tags at every position: each copy, move and assignment keeps the text, its kind and its
// equality to an equal text.
TEST(BoxedTest, StringsOfEveryLengthAroundTheInlineRoomKeepTheirBytes) {
    const unsigned char fill[] = {0x00, 0x01, 0x03, 0x3C, 0xFF, 'a'};
    for (std::size_t n = 0; n <= 40; ++n) {
        for (unsigned char f : fill) {
            std::string s(n, static_cast<char>(f));
            // Positions 1, 4, 7 and so on take their own index as their byte, so a text of one
            // repeated byte turns uneven and a shifted or shortened copy shows.
            for (std::size_t i = 0; i < n; ++i)
                if (i % 3 == 1)
                    s[i] = static_cast<char>(i);
            Boxed a(s);
            ASSERT_EQ(a.Kind(), BoxedKind::String) << n;
            Boxed copy = a;
            Boxed moved = std::move(copy);
            // The targets already hold something, here a number and below a 30-byte text, so
            // assignment has to replace another kind and release an older text.
            Boxed assigned(12);
            assigned = moved;
            Boxed moveAssigned(std::string(30, 'z'));
            moveAssigned = std::move(assigned);
            for (const Boxed* b : {&a, &moved, &moveAssigned}) {
                EXPECT_TRUE(b->IsString());
                EXPECT_FALSE(b->IsObject());
                EXPECT_FALSE(b->IsNull());
                EXPECT_EQ(b->StringView(), s) << n << " " << int(f);
                // The right side is built afresh from s, so equality and hash have to come from
                // the bytes and not from where they are stored.
                EXPECT_EQ(*b, Boxed(s));
                EXPECT_EQ(b->Hash(), Boxed(s).Hash());
            }
            EXPECT_TRUE(copy.IsNull());
            EXPECT_TRUE(assigned.IsNull());
            // With n at 0 the length n - 1 would wrap to the largest size and give the same empty
            // text, so the check needs at least one byte.
            if (n) {
                EXPECT_NE(a, Boxed(s.substr(0, n - 1)));
            }
        }
    }
}

// Each kind reads back as itself after a copy and a move, with its type and payload.
TEST(BoxedTest, EveryKindKeepsItsKindTypeAndPayload) {
    auto list = std::make_shared<BoxedList>(BoxedList{Boxed(1)});
    // The order here must follow the numbers of BoxedKind, because the loop compares each index
    // with the kind. A kind added to the enum needs its entry at the same place.
    const Boxed values[] = {Boxed(),
                            Boxed(true),
                            Boxed(u'\u00e9'),
                            Boxed(std::int8_t{-8}),
                            Boxed(std::uint8_t{200}),
                            Boxed(std::int16_t{-300}),
                            Boxed(std::uint16_t{60000}),
                            Boxed(std::int32_t{-70000}),
                            Boxed(std::uint32_t{4000000000u}),
                            Boxed(std::int64_t{-1} << 62),
                            Boxed(~std::uint64_t{0}),
                            Boxed(1.5f),
                            Boxed(-2.25),
                            Boxed(Decimal{3.5}),
                            Boxed(DateTime(2024, 1, 2, 3, 4, 5)),
                            Boxed("text"),
                            Boxed::Enum(TypeOf<Shade>(), 7),
                            Boxed::List(list)};
    for (std::size_t i = 0; i < std::size(values); ++i) {
        const Boxed& v = values[i];
        ASSERT_EQ(static_cast<std::size_t>(v.Kind()), i);
        Boxed copy = v;
        Boxed moved = std::move(copy);
        EXPECT_EQ(moved.Kind(), v.Kind());
        // Types are compared by address: a type is described by one object, and a moved value must
        // still refer to it.
        EXPECT_EQ(&moved.Type(), &v.Type());
        EXPECT_EQ(moved, v);
        EXPECT_EQ(moved.ToString(), v.ToString());
        EXPECT_EQ(moved.IsNull(), i == 0);
        EXPECT_EQ(moved.IsString(), v.Kind() == BoxedKind::String);
        EXPECT_EQ(moved.IsObject(), v.Kind() == BoxedKind::Object);
        // The range test works because the integral kinds sit side by side in the enum, here
        // places 3 to 10, with the fractional kinds after them up to Decimal at 13.
        EXPECT_EQ(moved.IsIntegral(), v.Kind() >= BoxedKind::SByte && v.Kind() <= BoxedKind::UInt64);
        EXPECT_EQ(moved.IsNumber(), v.Kind() >= BoxedKind::SByte && v.Kind() <= BoxedKind::Decimal);
    }
    EXPECT_EQ(values[16].RawInt64(), 7);
    EXPECT_EQ(&values[16].Type(), &TypeOf<Shade>());
    EXPECT_EQ(values[16].ToString(), "Dark");
    // Both hold the number 7, yet they are unequal, since the enum type takes part in equality.
    EXPECT_NE(values[16], Boxed::Enum(TypeOf<Tone>(), 7));
    EXPECT_EQ(values[16], Box(Shade::Dark));
    EXPECT_EQ(values[17].AsList(), list.get());
    EXPECT_EQ(values[17].ObjectPtr().get(), list.get());
    // One owner is the local variable and the other is the array entry. The copies made in the
    // loop must have given up their share by now, or the count would be higher.
    EXPECT_EQ(list.use_count(), 2);
    EXPECT_EQ(values[14].RawDate(), DateTime(2024, 1, 2, 3, 4, 5));
    EXPECT_EQ(values[10].RawUInt64(), ~std::uint64_t{0});
}

TEST(BoxedTest, ContainersAreSharedNotCopied) {
    Boxed list = Boxed::NewList();
    Boxed alias = list;
    // Pushing through one handle is seen through the other, because copying the Boxed copied only
    // the reference.
    alias.AsList()->push_back(Boxed(1));
    EXPECT_EQ(list.AsList()->size(), 1u);
    EXPECT_TRUE(list.IsSequence());
    EXPECT_FALSE(list.IsDictionary());
    Boxed dict = Boxed::NewDictionary();
    dict.AsDictionary()->Set("b", Boxed(1));
    dict.AsDictionary()->Set("a", Boxed(2));
    // Setting a key again replaces its value but keeps its first place, so the order stays b, a
    // and the count stays 2.
    dict.AsDictionary()->Set("b", Boxed(3));
    ASSERT_EQ(dict.AsDictionary()->Count(), 2u);
    EXPECT_EQ(dict.AsDictionary()->EntryAt(0).first, "b");
    EXPECT_EQ(dict.AsDictionary()->EntryAt(0).second.ToInt32(), 3);
    EXPECT_TRUE(dict.IsDictionary());
    // A dictionary is a sequence too, so code that treats the two apart must ask IsDictionary
    // first.
    EXPECT_TRUE(dict.IsSequence());
    // Asking a value of another kind for its list gives null and does not throw.
    EXPECT_EQ(Boxed(std::string("x")).AsList(), nullptr);
}

TEST(BoxedTest, OrderedDictionaryKeepsFirstPlacesBeyondTheLinearRange) {
    OrderedDictionary<std::string, int> d;
    for (int i = 0; i < 100; ++i)
        d.Set("k" + std::to_string(i), i);
    d.Set("k5", -5);
    EXPECT_EQ(d.Count(), 100u);
    EXPECT_EQ(d.EntryAt(5).second, -5);
    EXPECT_EQ(*d.Find(std::string_view("k99")), 99);
    EXPECT_EQ(d.Find("nope"), nullptr);
    // Add refuses a key that is present, where Set overwrites it.
    EXPECT_THROW(d.Add("k1", 0), ArgumentException);
    EXPECT_TRUE(d.Remove("k0"));
    // Removing the first entry moves the rest down by one. The lookup of k50 below must follow, as
    // that entry went from place 50 to 49.
    EXPECT_EQ(d.EntryAt(0).first, "k1");
    EXPECT_EQ(*d.Find("k50"), 50);
}

// A copied or moved dictionary finds every key, by scan or by its index, and a copy changes
// apart from its source.
TEST(BoxedTest, OrderedDictionaryCopiesAndMovesKeepTheirLookups) {
    // The sizes run from a few entries to hundreds, so that both ways of lookup are met.
    for (int count : {3, 8, 9, 40, 300}) {
        OrderedDictionary<std::string, int> d;
        for (int i = 0; i < count; ++i)
            d.Set("k" + std::to_string(i), i);
        ASSERT_EQ(*d.Find("k0"), 0); // builds the index of a large one
        OrderedDictionary<std::string, int> copy = d;
        // One new key and one changed value: neither may reach d, where extra stays unknown and k0
        // stays 0.
        copy.Set("extra", -1);
        copy.Set("k0", 100);
        OrderedDictionary<std::string, int> moved = std::move(copy);
        OrderedDictionary<std::string, int> assigned;
        assigned.Set("old", 1);
        assigned = d;
        OrderedDictionary<std::string, int> moveAssigned;
        // The target gets twenty entries of its own and a lookup before it is overwritten, so that
        // remains of its old lookup state would be found under x3.
        for (int i = 0; i < 20; ++i)
            moveAssigned.Set("x" + std::to_string(i), i);
        ASSERT_TRUE(moveAssigned.Find("x3"));
        moveAssigned = std::move(assigned);
        for (int i = 0; i < count; ++i) {
            std::string key = "k" + std::to_string(i);
            EXPECT_EQ(*d.Find(key), i);
            EXPECT_EQ(*moved.Find(key), i == 0 ? 100 : i);
            EXPECT_EQ(*moveAssigned.Find(key), i);
        }
        EXPECT_EQ(d.Find("extra"), nullptr);
        EXPECT_EQ(*moved.Find("extra"), -1);
        EXPECT_EQ(moveAssigned.Find("old"), nullptr);
        EXPECT_EQ(moveAssigned.Find("x3"), nullptr);
        // The key extra adds one entry; writing k0 again adds none.
        EXPECT_EQ(moved.Count(), static_cast<std::size_t>(count) + 1);
        moved.Clear();
        EXPECT_EQ(moved.Find("k1"), nullptr);
        // Refilled to the same number of entries under new names: an index left over from before
        // Clear would still lead k1 to some entry.
        for (int i = 0; i < count; ++i)
            moved.Set("n" + std::to_string(i), i);
        EXPECT_EQ(*moved.Find("n" + std::to_string(count - 1)), count - 1);
        EXPECT_EQ(moved.Find("k1"), nullptr);
    }
}

// One row of the conversion table: the name labels failures, and the check receives the value.
struct ConversionCase {
    const char* name;
    Boxed value;
    std::function<void(const Boxed&)> check;
};

TEST(BoxedTest, GeneralConversionTable) {
    using I64 = std::int64_t;
    std::vector<ConversionCase> cases = {
        {"null gives zeros", Boxed(),
         [](const Boxed& b) {
             EXPECT_EQ(b.ToInt32(), 0);
             EXPECT_EQ(b.ToDouble(), 0.0);
             EXPECT_FALSE(b.ToBoolean());
             EXPECT_EQ(b.ToChar(), u'\0');
         }},
        {"bool", Boxed(true),
         [](const Boxed& b) {
             EXPECT_EQ(b.ToInt64(), 1);
             EXPECT_EQ(b.ToSingle(), 1.0f);
             // A boolean has no character form at all, hence a cast error; an integer has one, so
             // there a value out of range is an overflow.
             EXPECT_THROW(b.ToChar(), InvalidCastException);
         }},
        {"integer in and out of range", Boxed(I64{70000}),
         [](const Boxed& b) {
             EXPECT_EQ(b.ToInt32(), 70000);
             // 70000 is above 32767, 255 and 65535, so the three narrow targets overflow, while
             // Int32 takes it and a nonzero number counts as true.
             EXPECT_THROW(b.ToInt16(), OverflowException);
             EXPECT_THROW(b.ToByte(), OverflowException);
             EXPECT_THROW(b.ToChar(), OverflowException);
             EXPECT_TRUE(b.ToBoolean());
         }},
        {"integer as char", Boxed(I64{65}),
         [](const Boxed& b) {
             EXPECT_EQ(b.ToChar(), u'A');
         }},
        {"integer beyond char", Boxed(I64{65536}),
         [](const Boxed& b) {
             EXPECT_THROW(b.ToChar(), OverflowException);
         }},
        {"negative to unsigned", Boxed(I64{-1}),
         [](const Boxed& b) {
             EXPECT_THROW(b.ToUInt64(), OverflowException);
         }},
        {"double halves to even", Boxed(2.5),
         [](const Boxed& b) {
             EXPECT_EQ(b.ToInt32(), 2);
             // A half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
             EXPECT_EQ(Boxed(3.5).ToInt32(), 4);
             EXPECT_EQ(Boxed(-2.5).ToInt64(), -2);
             EXPECT_THROW(Boxed(3e10).ToInt32(), OverflowException);
             EXPECT_THROW(b.ToChar(), InvalidCastException);
         }},
        {"string integer with white space and sign", Boxed(" -12 "),
         [](const Boxed& b) {
             EXPECT_EQ(b.ToInt32(), -12);
             // The text is a proper integer that does not fit, which is an overflow.
             // FormatException is for text that is no integer, such as 1.5.
             EXPECT_THROW(b.ToUInt32(), OverflowException);
             EXPECT_THROW(Boxed("1.5").ToInt32(), FormatException);
             EXPECT_THROW(Boxed("99999999999").ToInt32(), OverflowException);
             // The literal is in two parts because a hex escape takes in every hex digit after it;
             // joined, the 7 would become part of the last escape.
             EXPECT_EQ(Boxed("\xE3\x80\x80"
                             "7")
                           .ToInt32(),
                       7); // ideographic space
         }},
        {"string number", Boxed("1.5e2"),
         [](const Boxed& b) {
             EXPECT_EQ(b.ToDouble(), 150.0);
             EXPECT_THROW(Boxed("abc").ToDouble(), FormatException);
         }},
        {"string bool in any case", Boxed(" TrUe "),
         [](const Boxed& b) {
             EXPECT_TRUE(b.ToBoolean());
             EXPECT_THROW(Boxed("yes").ToBoolean(), FormatException);
         }},
        {"string char", Boxed("\xC3\xA9"),
         [](const Boxed& b) {
             // Two UTF-8 bytes make one UTF-16 unit, so the length is judged after decoding.
             EXPECT_EQ(b.ToChar(), u'\u00e9');
             EXPECT_THROW(Boxed("ab").ToChar(), FormatException);
         }},
        {"list converts to nothing", Boxed::NewList(),
         [](const Boxed& b) {
             EXPECT_THROW(b.ToInt32(), InvalidCastException);
             EXPECT_THROW(b.ToDouble(), InvalidCastException);
             EXPECT_THROW(b.ToBoolean(), InvalidCastException);
             EXPECT_THROW(b.ToChar(), InvalidCastException);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(c.value);
    }
}

// Doubles are rounded for display, so 0.1 + 0.2 reads 0.3. The exponent form starts at 1e15
// upwards and is used for 1e-5, while 1e14 and 0.0001 stay plain, and the exponent has at least
// two digits.
TEST(BoxedTest, TextForms) {
    struct Case {
        Boxed value;
        const char* text;
    } cases[] = {
        {Boxed(true), "True"},
        {Boxed(false), "False"},
        {Boxed(2.5), "2.5"},
        {Boxed(1e15), "1E+15"},
        {Boxed(1e-5), "1E-05"},
        {Boxed(1e14), "100000000000000"},
        {Boxed(0.0001), "0.0001"},
        {Boxed(0.1 + 0.2), "0.3"},
        {Boxed(-1.5e-7), "-1.5E-07"},
        {Boxed(0.1f), "0.1"},
        {Boxed(std::int64_t{-42}), "-42"},
        {Boxed(u'\u4e2d'), "\xE4\xB8\xAD"},
        {Boxed(), ""},
        {Boxed(123456789012.0), "123456789012"},
        {Boxed(DateTime(2024, 1, 2, 3, 4, 5)), "01/02/2024 03:04:05"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.ToString(), c.text);
}

// A short text is kept where it reads back to the same value, as with 0.1; otherwise more digits
// appear, 17 for the double 0.1 + 0.2 and nine for a third as a float. Negative zero loses its
// sign.
TEST(BoxedTest, RoundTripNumberTexts) {
    struct Case {
        double d;
        bool isFloat;
        const char* text;
    } cases[] = {
        {0.1, false, "0.1"},
        {1e20, false, "1E+20"},
        {1.5e-7, false, "1.5E-07"},
        {3.0, false, "3"},
        {0.1 + 0.2, false, "0.30000000000000004"},
        {0.1, true, "0.1"},
        {3.0, true, "3"},
        {16777217.0, true, "16777216"},
        {1.0 / 3, true, "0.333333343"},
        {123456789.0, false, "123456789"},
        {-0.0, false, "0"},
        {1e15, false, "1E+15"},
        {1e16, false, "1E+16"},
        {5e-324, false, "4.94065645841247E-324"},
    };
    for (const auto& c : cases) {
        std::string out;
        // The cast picks the float overload and rounds first: 16777217 is one above 2 to the 24th,
        // which a float cannot hold, so the text ends in 6.
        if (c.isFloat)
            NumberText::AppendRoundTrip(out, static_cast<float>(c.d));
        else
            NumberText::AppendRoundTrip(out, c.d);
        EXPECT_EQ(out, c.text) << c.d;
    }
    EXPECT_EQ(NumberText::General(std::nan(""), 15), "NaN");
    EXPECT_EQ(NumberText::General(-INFINITY, 15), "-Infinity");
}

TEST(BoxedTest, DatesAndDecimals) {
    DateTime d(2001, 2, 3, 4, 5, 6, DateTimeKind::Utc);
    Boxed b(d);
    EXPECT_EQ(b.Kind(), BoxedKind::Date);
    EXPECT_EQ(b.RawDate(), d);
    // Equality of dates ignores the kind, so the line above would not notice its loss.
    EXPECT_EQ(b.RawDate().Kind(), DateTimeKind::Utc);
    EXPECT_EQ(Unbox<DateTime>(b), d);
    Boxed m(Decimal(1.25));
    EXPECT_EQ(m.ToDouble(), 1.25);
    EXPECT_EQ(m.ToString(), "1.25");
    // The box holds an integer, so unboxing as Decimal converts it.
    EXPECT_EQ(Unbox<Decimal>(Boxed(std::int64_t{3})).value, 3.0);
}

TEST(BoxedTest, FormatsAsItsPayload) {
    // The width in {3,4} pads ab on the left to four places, the date takes the pattern after its
    // colon, and null writes nothing.
    EXPECT_EQ(Format("{0:F2}|{1:X}|{2}|{3,4}|{4:yyyy}|{5}", Boxed(2.5), Boxed(255), Boxed(true), Boxed("ab"),
                     Boxed(DateTime(2024, 1, 2)), Boxed()),
              "2.50|FF|True|  ab|2024|");
}

TEST(BoxedTest, AssigningAValueHeldInsideTheTargetKeepsIt) {
    for (bool byMove : {false, true}) {
        // The value assigned lives inside the list that v itself holds. If v let go of that list
        // before taking the new value, the source would be destroyed while still needed.
        Boxed v = Boxed::NewList({Boxed(std::string(40, 'x')), Boxed::NewList({Boxed(7)})});
        if (byMove)
            v = std::move((*v.AsList())[1]);
        else
            v = (*v.AsList())[1];
        ASSERT_TRUE(v.AsList()) << byMove;
        // v is now the inner list, whose single element is 7.
        EXPECT_EQ((*v.AsList())[0], Boxed(7));
        Boxed s = Boxed::NewList({Boxed(std::string(40, 'y'))});
        s = (*s.AsList())[0];
        EXPECT_EQ(s.StringView(), std::string(40, 'y'));
    }
}
