/*
 * Checks how parsed JSON turns into C++ values through the As accessors, through To with a type
 * given at run time, and through the templated To. Each text goes through Read to a wrapper and
 * then into one of these conversions. A conversion error leaves the runtime form of To as an
 * exception, while the templated form gives a default value or a null pointer for it, and several
 * cases run both to pin that difference. Options handed to Read reach the conversion through the
 * wrapper and decide how dates are read.
 */
#include "foundation/json/OBJson.h"

#include <gtest/gtest.h>

#include <set>

#include "MappingTestTypes.h"

using namespace Orbina;
using namespace MappingTestTypes;
using Runtime::Boxed;

namespace {
OBJsonObject Read(std::string_view text, std::shared_ptr<OBJsonOptions> options = nullptr) {
    auto o = OBJson::Deserialize(text, std::move(options));
    // Records a failure without stopping the test, so the empty wrapper below stands in and no
    // caller dereferences an empty optional. The text null must still give a filled optional, one
    // whose value is null.
    EXPECT_TRUE(o);
    return o ? *o : OBJsonObject();
}
} // namespace

TEST(OBJsonMappingTest, AccessorsAndTextForms) {
    struct Case {
        const char* text;
        // Empty only for JSON null. Literals take capitalised names, large and small exponents the
        // E form with at least two digits (1e-5 becomes 1E-05), and containers their JSON text.
        std::optional<std::string> asString;
    } cases[] = {
        {"true", "True"},
        {"false", "False"},
        {"2.5", "2.5"},
        {"1e15", "1E+15"},
        {"1e-5", "1E-05"},
        {"0.0001", "0.0001"},
        {"42", "42"},
        {"null", std::nullopt},
        {"\"x\"", "x"},
        {"[1,\"a\"]", "[1,\"a\"]"},
        {"{\"k\":[]}", "{\"k\":[]}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.text).AsString(), c.asString) << c.text;
    EXPECT_EQ(Read("7").AsInt(), 7);
    // 3000000000 is above the int maximum of 2147483647. The accessor raises, while the templated
    // To on the next line gives 0.
    EXPECT_THROW(Read("3000000000").AsInt(), Runtime::OverflowException);
    EXPECT_EQ(Read("3000000000").To<int>(), 0); // logged, default
    // The fraction is not rounded up. Text is parsed as a number too, with spaces around it
    // allowed, as the next line shows.
    EXPECT_EQ(Read("2.5").AsInt(), 2);
    EXPECT_EQ(Read("\" 12 \"").AsInt(), 12);
    EXPECT_FLOAT_EQ(Read("0.1").AsFloat(), 0.1f);
    EXPECT_TRUE(Read("\"TRUE\"").AsBool());
    EXPECT_THROW(Read("[1]").AsBool(), Runtime::InvalidCastException);
    EXPECT_THROW(Read("null").GetHashCode(), Runtime::NullReferenceException);
    EXPECT_EQ(Read("\"a\"").GetHashCode(), Read("\"a\"").GetHashCode());
    EXPECT_TRUE(Read("[1]").IsList());
    // IsList is true for a dictionary as well, yet AsList on it gives null. Code that must tell
    // the two apart has to ask IsDictionary.
    EXPECT_TRUE(Read("{}").IsList());
    EXPECT_TRUE(Read("{}").IsDictionary());
    EXPECT_FALSE(Read("\"abc\"").IsList());
    EXPECT_EQ(Read("{}").AsList(), nullptr);
}

TEST(OBJsonMappingTest, WrappingAWrapperTakesItsRawValue) {
    auto options = std::make_shared<OBJsonOptions>();
    OBJsonObject inner(Boxed(5), options);
    OBJsonObject outer(Runtime::Box(inner));
    EXPECT_EQ(outer.Raw().Kind(), Runtime::BoxedKind::Int32);
    // The options given to the inner wrapper are not taken over; only its raw 5 is.
    EXPECT_EQ(outer.Options(), nullptr);
    EXPECT_EQ(OBJson::Serialize(Runtime::Box(OBJsonObject(Runtime::Box(inner)))), "5");
}

TEST(OBJsonMappingTest, RecordsNestedWithListsDictionariesEnumsAndEngineValues) {
    // Covers each member kind in one object. The ignored field, the property without a setter and
    // the unknown name are all present in the text and must neither change the record nor fail the
    // mapping. The lower-case count reaches the property Count.
    OBJsonObject o = Read(R"({"Value":3,"skipped":"x","count":9,"ReadOnly":1,"unknown":1,
        "inner":{"n":4,"s":"中"},"numbers":[1,2,3],"items":[{"n":1},{"n":2}],
        "weights":{"b":0.5,"a":2},"tint":"Red, Blue","position":{"x":1,"y":2.5,"z":0},"when":86400})");
    auto r = o.To<std::shared_ptr<Outer>>();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Value, 3);
    EXPECT_EQ(r->skipped, "keep");
    EXPECT_EQ(r->Count(), 9);
    ASSERT_TRUE(r->inner);
    EXPECT_EQ(r->inner->n, 4);
    EXPECT_EQ(r->inner->s, "中");
    EXPECT_EQ(r->numbers, (Runtime::Array<int>{1, 2, 3}));
    ASSERT_TRUE(r->items);
    ASSERT_EQ(r->items->size(), 2u);
    EXPECT_EQ((*r->items)[1].n, 2);
    ASSERT_EQ(r->weights.Count(), 2u);
    // Entries keep the order of the text, so b comes before a, and the integer 2 becomes the
    // double 2.0.
    EXPECT_EQ(r->weights.EntryAt(0).first, "b");
    EXPECT_EQ(r->weights.EntryAt(1).second, 2.0);
    // The names are combined as flags: Red is 2 and Blue is 4, giving 6.
    EXPECT_EQ(r->tint, static_cast<Tint>(6));
    EXPECT_EQ(r->position.y, 2.5f);
    // A bare number is taken as seconds since 1970 when no options are given; 86400 is exactly one
    // day.
    EXPECT_EQ(r->when, Runtime::DateTime(1970, 1, 2));

    // A field matches its exact name only; a property also the name with a lower-case first letter.
    auto lower = Read(R"({"value":3,"Count":1})").To<std::shared_ptr<Outer>>();
    EXPECT_EQ(lower->Value, -1);
    EXPECT_EQ(lower->Count(), 1);

    // A value that is no object gives null; a type without a parameterless constructor fails.
    EXPECT_EQ(Read("[1]").To<std::shared_ptr<Outer>>(), nullptr);
    // The same failure seen both ways: an exception from the runtime form, null from the templated
    // one.
    EXPECT_THROW(Read("{}").To(Runtime::TypeOf<NoDefault>()), Runtime::MissingMemberException);
    EXPECT_EQ(Read("{}").To<std::shared_ptr<NoDefault>>(), nullptr);
}

TEST(OBJsonMappingTest, Enums) {
    struct Case {
        const char* text;
        // Names are case-sensitive, but numbers are not checked against the declared values: 7
        // contains the bit 1, which no Tint has, and -1 is accepted as text.
        std::optional<int> value; // nullopt: an error
    } cases[] = {
        {"2", 2},
        {"\"2\"", 2},
        {"\" 4 \"", 4},
        {"\"Red\"", 2},
        {"\"Red,Blue\"", 6},
        {"\"red\"", std::nullopt},
        {"\"Green\"", std::nullopt},
        {"7", 7},
        {"null", std::nullopt},
        {"true", std::nullopt},
        {"\"-1\"", -1},
    };
    const auto& type = Runtime::TypeOf<Tint>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.value) {
            Boxed b = Read(c.text).To(type);
            EXPECT_EQ(b.Kind(), Runtime::BoxedKind::Enum);
            EXPECT_EQ(b.RawInt64(), *c.value);
            EXPECT_EQ(static_cast<int>(Read(c.text).To<Tint>()), *c.value);
        } else {
            // Only the presence of an error is pinned, not its type, since the failing rows range
            // from unknown names to null and true.
            EXPECT_ANY_THROW(Read(c.text).To(type));
            EXPECT_EQ(Read(c.text).To<Tint>(), Tint::None);
        }
    }
}

TEST(OBJsonMappingTest, ListsArraysAndDictionaries) {
    EXPECT_EQ(Read("{}").To<std::shared_ptr<std::vector<int>>>(), nullptr);
    // One bad element fails the whole list; the good 1 before it is not returned in a shorter
    // list.
    EXPECT_EQ(Read("[1,\"x\"]").To<std::shared_ptr<std::vector<int>>>(), nullptr); // logged
    EXPECT_THROW(Read("[1,\"x\"]").To(Runtime::TypeOf<Runtime::Array<int>>()), Runtime::FormatException);
    EXPECT_EQ(*Read("[1,\"2\",3.0]").To<std::shared_ptr<std::vector<int>>>(), (std::vector<int>{1, 2, 3}));
    // JSON member names are text, so each one is converted to the dictionary's key type.
    auto keyed =
        Read(R"({"1":"a","2":"b"})").To<std::shared_ptr<Runtime::OrderedDictionary<int, std::string>>>();
    ASSERT_TRUE(keyed);
    EXPECT_EQ(keyed->At(2), "b");
    // Two keys that convert to the same number: logged, null.
    EXPECT_EQ(
        (Read(R"({"1":"a","01":"b"})").To<std::shared_ptr<Runtime::OrderedDictionary<int, std::string>>>()),
        nullptr);
    auto list = Read("[1,2]").AsList<int>();
    EXPECT_EQ(*list, (std::vector<int>{1, 2}));
    EXPECT_EQ(Read("{}").AsList<int>(), nullptr);
    // A value that is no list gives null from AsList but raises here, where the result is an array
    // by value. AsDictionary below raises in the same way.
    EXPECT_THROW(Read("{}").AsArray<int>(), Runtime::NullReferenceException);
    EXPECT_EQ(Read("[\"a\",5]").AsArray<std::string>(), (Runtime::Array<std::string>{"a", "5"}));
    auto dict = Read(R"({"z":1,"y":"2"})").AsDictionary<int>();
    EXPECT_EQ(dict.EntryAt(0).first, "z");
    EXPECT_EQ(dict.EntryAt(1).second, 2);
    EXPECT_THROW(Read("[]").AsDictionary<int>(), Runtime::NullReferenceException);
    // The root object type: a dictionary gives an empty object, anything else null.
    EXPECT_TRUE(Read("{\"a\":1}").To(Runtime::TypeOf<Boxed>()).IsDictionary());
    EXPECT_TRUE(Read("1").To(Runtime::TypeOf<Boxed>()).IsNull());
    // A set maps as a record without members: an object gives an empty set, anything else null.
    EXPECT_TRUE(Read("[1,2]").To(Runtime::TypeOf<std::set<int>>()).IsNull());
    auto set = Read(R"({"a":1})").To<std::shared_ptr<std::set<int>>>();
    ASSERT_TRUE(set);
    EXPECT_TRUE(set->empty());
    // Unwrap copies recursively into plain values.
    Boxed plain = Read(R"({"a":[1,{"b":null}]})").Unwrap();
    // The inner null stays as an entry holding a null value; it is not dropped from the
    // dictionary.
    EXPECT_EQ(plain.AsDictionary()->At("a").AsList()->at(1).AsDictionary()->At("b").Kind(),
              Runtime::BoxedKind::Null);
}

TEST(OBJsonMappingTest, DatesInEveryForm) {
    using F = OBJsonOptions::DateTimeFormat;
    // Makes fresh options for each row. A custom pattern, when given, takes precedence over the
    // format: the last row asks for Unix and is still read by its pattern.
    auto with = [](F f, std::optional<std::string> pattern = std::nullopt) {
        auto o = std::make_shared<OBJsonOptions>();
        o->datetimeFormat = f;
        o->customDatetimeFromatString = std::move(pattern);
        return o;
    };
    // The same instant as 1704164645 seconds. The millisecond row ends in 999 and must still equal
    // it, so the remainder is not rounded up to the next second.
    const Runtime::DateTime d(2024, 1, 2, 3, 4, 5);
    struct Case {
        const char* text;
        std::shared_ptr<OBJsonOptions> options;
        Runtime::DateTime expected;
        // Checked apart from the date, because rows of both kinds are compared with the same d.
        // Texts ending in GMT or Z give Utc, even when Sortable is asked for; numbers and unmarked
        // texts stay Unspecified.
        Runtime::DateTimeKind kind;
    } cases[] = {
        {"1704164645", nullptr, d, Runtime::DateTimeKind::Unspecified},
        {"\"1704164645\"", with(F::Unix), d, Runtime::DateTimeKind::Unspecified},
        {"1704164645999", with(F::UnixMilliseconds), d, Runtime::DateTimeKind::Unspecified},
        {"\"Tue, 02 Jan 2024 03:04:05 GMT\"", with(F::RFC1123), d, Runtime::DateTimeKind::Utc},
        {"\"2024-01-02T03:04:05\"", with(F::Sortable), d, Runtime::DateTimeKind::Unspecified},
        {"\"2024-01-02 03:04:05Z\"", with(F::Universal), d, Runtime::DateTimeKind::Utc},
        {"\"2024-01-02 03:04:05Z\"", with(F::Sortable), d, Runtime::DateTimeKind::Utc},
        {"\"not a date\"", with(F::Sortable), Runtime::DateTime(), Runtime::DateTimeKind::Unspecified},
        {"\"02/01/2024 03:04:05\"", with(F::Unix, "dd/MM/yyyy HH:mm:ss"), d,
         Runtime::DateTimeKind::Unspecified},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Uses the raising form, so the "not a date" row shows that a standard format gives the
        // default date for bad text without an error.
        Boxed b = Read(c.text, c.options).To(Runtime::TypeOf<Runtime::DateTime>());
        EXPECT_EQ(b.RawDate(), c.expected);
        EXPECT_EQ(b.RawDate().Kind(), c.kind);
    }
    // With a custom pattern, text that does not match raises instead.
    EXPECT_THROW(Read("\"2024\"", with(F::Unix, "dd/MM/yyyy")).To(Runtime::TypeOf<Runtime::DateTime>()),
                 Runtime::FormatException);
    // Before 1970 or after 2106 in the second and millisecond forms: an overflow.
    EXPECT_THROW(Read("-1").To(Runtime::TypeOf<Runtime::DateTime>()), Runtime::OverflowException);
    // This is 2 to the power 32, one more than an unsigned 32-bit count of seconds can hold.
    EXPECT_THROW(Read("4294967296").To(Runtime::TypeOf<Runtime::DateTime>()), Runtime::OverflowException);
    EXPECT_THROW(Read("-1000", with(F::UnixMilliseconds)).To(Runtime::TypeOf<Runtime::DateTime>()),
                 Runtime::OverflowException);
}
