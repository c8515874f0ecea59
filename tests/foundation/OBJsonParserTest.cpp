/*
 * Feeds JSON texts to the reader and compares what comes back by boxed kind, by value or by the
 * text the writer makes of it, so a change in OBJson::Serialize can fail tests here too. Reading
 * ends in a value, a null result or an exception, and which of the last two a malformed text gives
 * is pinned case by case. Most tests use the static OBJson calls, in a wrapped form whose objects
 * carry shared options and an unwrapped form of plain Boxed values. The last test drives an
 * OBJsonParser directly, where each call moves the reading position on.
 */
#include "foundation/json/OBJsonParser.h"
#include "foundation/json/OBJson.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Orbina;
using Runtime::Boxed;
using Runtime::BoxedKind;

namespace {

// The JSON text the reader makes of `text`, written back without options; "<none>" when the
// result is null, "<throws>" when reading raises OBJsonDeserializeException.
std::string ReadBack(std::string_view text) {
    try {
        auto o = OBJson::Deserialize(text);
        // An empty result differs from JSON null: the text "null" gives an object, which is
        // written back as "null", while blank text or a misplaced token gives no object.
        if (!o)
            return "<none>";
        return OBJson::Serialize(*o);
    } catch (const OBJsonDeserializeException& e) {
        // The message is the same for each failure and the particular cause sits in the inner
        // exception, so both are checked for every throwing case. These checks are non-fatal: a
        // mismatch is recorded and the caller still gets its marker text.
        EXPECT_STREQ(e.what(), "无法反序列化当前json字符串");
        EXPECT_TRUE(e.InnerException() != nullptr);
        return "<throws>";
    }
}

} // namespace

// Commas hardly matter to the reader: missing, doubled, leading or trailing ones leave the same
// list or object. A bad token voids the whole result, so [1,x] gives null and not [1]. Where the
// text ends right after a value inside a container, reading raises, but one trailing space turns
// this into null: compare "[1,2" with "[1,2 ". Only the first value is read, which is why "1 2"
// gives 1 and the surplus brackets in the last row are ignored.
TEST(OBJsonParserTest, LenientFormsAndWhatGivesNull) {
    struct Case {
        const char* text;
        const char* result;
    } cases[] = {
        {"null", "null"},
        {"", "<none>"},
        {"   \t\n", "<none>"},
        {"\xE3\x80\x80", "<none>"}, // ideographic space only
        {"1 2", "1"},
        {"[1,2", "<throws>"},
        {"[1,2 ", "<none>"},
        {"[1 2]", "[1,2]"},
        {"[1,,2]", "[1,2]"},
        {"[1,2,]", "[1,2]"},
        {"[,1]", "[1]"},
        {"{\"a\":1 \"b\":2}", "{\"a\":1,\"b\":2}"},
        {"{\"a\":1,,\"b\":2,}", "{\"a\":1,\"b\":2}"},
        {"{\"a\":1,\"b\":2,\"a\":3}", "{\"a\":3,\"b\":2}"},
        {"{a:1}", "<none>"},
        {"{\"a\" 1}", "<none>"},
        {"{\"a\":1", "<throws>"},
        {"{\"a\":1 ", "<none>"},
        {"True", "<none>"},
        {"NULL", "<none>"},
        {"nul", "<none>"},
        {",", "<none>"},
        {":", "<none>"},
        {"]", "<none>"},
        {"}", "<none>"},
        {"[true,false,null]", "[true,false,null]"},
        {"[1,x]", "<none>"},
        {"[1:2]", "<none>"},
        {"\xC2\xA0[\xE2\x80\x83"
         "1\xE3\x80\x80]",
         "[1]"}, // Unicode white space between tokens
        {"[\"a\"", "<throws>"},
        {"[[[[]]]]", "[[[[]]]]"},
        {"{\"k\":{\"k\":[{}]}}", "{\"k\":{\"k\":[{}]}}"},
        {"  {\"a\" : [ 1 , 2 ] }  trailing ]]]", "{\"a\":[1,2]}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadBack(c.text), c.result) << "text: " << c.text;
}

// The look of the word picks the kind: a point or an exponent makes a Double, other words that
// start like a number an Int64. A malformed word, or a number out of range, still gives the zero
// of its kind and neither null nor an exception. So 12ab is Int64 0 and 1e999 is Double 0.
TEST(OBJsonParserTest, NumberForms) {
    struct Case {
        const char* text;
        BoxedKind kind;
        double value;
    } cases[] = {
        {"3", BoxedKind::Int64, 3},
        {"-3", BoxedKind::Int64, -3},
        {"007", BoxedKind::Int64, 7},
        {"9223372036854775807", BoxedKind::Int64, 9223372036854775807.0},
        {"-9223372036854775808", BoxedKind::Int64, -9223372036854775808.0},
        {"9223372036854775808", BoxedKind::Int64, 0},
        {"12345678901234567890", BoxedKind::Int64, 0}, // twenty digits
        {"3.0", BoxedKind::Double, 3.0},
        {"1e5", BoxedKind::Double, 100000.0},
        {"1E+2", BoxedKind::Double, 100.0},
        {"-2.5e-3", BoxedKind::Double, -0.0025},
        {"0.1", BoxedKind::Double, 0.1},
        {"-2.50", BoxedKind::Double, -2.5},
        {"0.000000000000001", BoxedKind::Double, 1e-15},
        {"123456789012345.6", BoxedKind::Double, 123456789012345.6}, // sixteen digits
        {"1.5.2", BoxedKind::Double, 0.0},
        {"1e", BoxedKind::Double, 0.0},
        {"1e999", BoxedKind::Double, 0.0},
        {"12ab", BoxedKind::Int64, 0},
        {"-", BoxedKind::Int64, 0},
        {"--1", BoxedKind::Int64, 0},
        {"1-2", BoxedKind::Int64, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto o = OBJson::Deserialize(c.text);
        ASSERT_TRUE(o);
        EXPECT_EQ(o->Raw().Kind(), c.kind);
        // Exact equality, with no tolerance: a decimal such as 123456789012345.6 must round to the
        // same double the compiler picks for the literal.
        EXPECT_EQ(o->Raw().ToDouble(), c.value);
        // Inside an array the word ends at the next break.
        auto a = OBJson::Deserialize(std::string("[") + c.text + "]");
        ASSERT_TRUE(a && a->AsList());
        EXPECT_EQ((*a->AsList())[0].Raw().Kind(), c.kind);
    }
}

TEST(OBJsonParserTest, StringForms) {
    struct Case {
        const char* text;
        std::string value; // UTF-8 (WTF-8 for lone surrogates)
    } cases[] = {
        {R"("plain")", "plain"},
        {R"("a\"b\\c\/d")", "a\"b\\c/d"},
        {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
        {R"("\u00e9\u00C9")", "\xC3\xA9\xC3\x89"},
        {R"("\u4e2d\u6587")", "中文"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {R"("\ud800")", "\xED\xA0\x80"},
        {R"("\ude00\ud83d")", "\xED\xB8\x80\xED\xA0\xBD"},
        {R"("x\qy")", "xy"},
        {"\"no closing quote", "no closing quote"},
        {"\"ends in backslash\\", "ends in backslash"},
        {"\"raw\ttab and \x01 control\"", "raw\ttab and \x01 control"},
        {"\"中文 text\"", "中文 text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto o = OBJson::Deserialize(c.text);
        ASSERT_TRUE(o);
        EXPECT_EQ(o->Raw().StringView(), c.value);
    }
    for (const char* bad : {R"("\u12")", R"("\u12G4")", R"("\u")", R"(["\uzzzz"])"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(OBJson::Deserialize(bad), OBJsonDeserializeException);
        // Safe mode turns the same failure into an empty result.
        EXPECT_FALSE(OBJson::DeserializeSafeMode(bad));
    }
}

TEST(OBJsonParserTest, LoneSurrogateRoundTrips) {
    auto o = OBJson::Deserialize(R"(["\ud800","\udfff x"])");
    ASSERT_TRUE(o);
    EXPECT_EQ(OBJson::Serialize(*o), R"(["\ud800","\udfff x"])");
}

TEST(OBJsonParserTest, WrappedFormSharesOptionsAndContainers) {
    auto options = std::make_shared<OBJsonOptions>();
    auto o = OBJson::Deserialize(R"({"list":[1,{"x":null}]})", options);
    ASSERT_TRUE(o);
    // Compares the shared pointers, so the root, the list and even the wrapper around the nested
    // null must hold this very options object and not an equal one.
    EXPECT_EQ(o->Options(), options);
    auto dict = o->AsDictionary();
    ASSERT_TRUE(dict);
    const OBJsonObject& list = dict->At("list");
    EXPECT_EQ(list.Options(), options);
    auto items = list.AsList();
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[1].AsDictionary()->At("x").Options(), options);
    // A null member is kept as an entry whose raw value is null; it is not left out of the
    // dictionary.
    EXPECT_TRUE((*items)[1].AsDictionary()->At("x").Raw().IsNull());
    // Callers may change the containers they receive.
    items->push_back(OBJsonObject(Boxed("added")));
    // AsList hands out the container itself and not a copy: the added item shows up in a second
    // call and in the text of the root.
    EXPECT_EQ(list.AsList()->size(), 3u);
    EXPECT_EQ(o->ToString(), R"({"list":[1,{"x":null},"added"]})");
}

// Without the wrapper, containers and scalars are bare Boxed values. The pointers d and l lead to
// containers held by v, so v has to stay alive while they are used.
TEST(OBJsonParserTest, UnwrappedForm) {
    Boxed v = OBJson::DeserializeWithoutWrapper(R"({"b":[1,"s",{"c":true}],"a":2.5})");
    auto* d = v.AsDictionary();
    ASSERT_NE(d, nullptr);
    // Members keep the order of the text: b comes first although a sorts before it.
    EXPECT_EQ(d->EntryAt(0).first, "b");
    auto* l = d->At("b").AsList();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ((*l)[1].StringView(), "s");
    EXPECT_TRUE((*l)[2].AsDictionary()->At("c").RawBool());
    EXPECT_EQ(d->At("a").RawDouble(), 2.5);
    // The entry points differ on a null pointer: the unwrapped call raises, its safe-mode twin
    // gives a null Boxed and the wrapped call gives an empty result. Blank text gives null from
    // the unwrapped call too.
    EXPECT_THROW(OBJson::DeserializeWithoutWrapper(nullptr), Runtime::NullReferenceException);
    EXPECT_TRUE(OBJson::DeserializeWithoutWrapperSafeMode(nullptr).IsNull());
    EXPECT_TRUE(OBJson::DeserializeWithoutWrapper("  ").IsNull());
    EXPECT_FALSE(OBJson::Deserialize(nullptr));
    EXPECT_THROW(OBJson::DeserializeWithoutWrapper("[1"), OBJsonDeserializeException);
}

// The limit is inclusive: OBJsonMaxDepth levels are read and one more fails. The two inputs of
// 100000 levels must end in that same ordinary failure, however far beyond the limit they go.
TEST(OBJsonParserTest, NestingDepthIsLimited) {
    auto nested = [](int depth, char open, char close) {
        return std::string(static_cast<std::size_t>(depth), open) +
               std::string(static_cast<std::size_t>(depth), close);
    };
    EXPECT_TRUE(OBJson::Deserialize(nested(OBJsonMaxDepth, '[', ']')));
    EXPECT_THROW(OBJson::Deserialize(nested(OBJsonMaxDepth + 1, '[', ']')), OBJsonDeserializeException);
    EXPECT_FALSE(OBJson::DeserializeSafeMode(nested(100000, '[', ']')));
    // Objects are tried apart from arrays, and through the unwrapped call, so the limit is met on
    // both paths. The braces are never closed; the limit is passed long before the text ends.
    std::string objects;
    for (int i = 0; i < 100000; ++i)
        objects += "{\"a\":";
    EXPECT_THROW(OBJson::DeserializeWithoutWrapper(objects), OBJsonDeserializeException);
}

TEST(OBJsonParserTest, StringsFindTheirEndAndEscapesAtEveryPosition) {
    // The reader scans strings several bytes at a time: put the end or an escape at every offset
    // of texts longer than one scan step.
    struct Escape {
        // The escape as it stands in the JSON text. The member after it holds what it decodes to,
        // which is nothing for the unknown \q.
        const char* json;
        const char* text;
    } escapes[] = {{"\\\"", "\""}, {"\\\\", "\\"}, {"\\n", "\n"}, {"\\u00e9", "\xC3\xA9"}, {"\\q", ""}};
    for (std::size_t len = 0; len <= 20; ++len) {
        std::string plain(len, 'a');
        // With at most twenty letters none repeats, so a byte lost, doubled or moved by the scan
        // shows up in the comparison.
        for (std::size_t i = 0; i < len; ++i)
            plain[i] = static_cast<char>('a' + i % 26);
        EXPECT_EQ(OBJson::DeserializeWithoutWrapper("\"" + plain + "\"").StringView(), plain) << len;
        EXPECT_EQ(OBJson::DeserializeWithoutWrapper("\"" + plain).StringView(), plain) << len; // unterminated
        // The bound is inclusive, so the escape also lands right before the closing quote of the
        // key.
        for (std::size_t at = 0; at <= len; ++at)
            for (const Escape& e : escapes) {
                // The key has the escape at offset at and the value has it at its end. With plain
                // "abc", at 1 and the newline escape, the text is {"a\nbc":"bc\n"}, so the value
                // gets shorter as the key's escape moves on.
                std::string json = "{\"" + plain.substr(0, at) + e.json + plain.substr(at) + "\":\"" +
                                   plain.substr(at) + e.json + "\"}";
                std::string key = plain.substr(0, at) + e.text + plain.substr(at);
                Boxed v = OBJson::DeserializeWithoutWrapper(json);
                ASSERT_TRUE(v.AsDictionary()) << json;
                // An escaped quote taken for the end of the key would split the text differently;
                // a single member with the exact key rules this out.
                ASSERT_EQ(v.AsDictionary()->Count(), 1u) << json;
                EXPECT_EQ(v.AsDictionary()->EntryAt(0).first, key) << json;
                EXPECT_EQ(v.AsDictionary()->EntryAt(0).second.StringView(), plain.substr(at) + e.text)
                    << json;
            }
    }
}

// Values are compared as integers, since a double cannot hold every nineteen-digit number. Leading
// zeros do not count towards the range, so 42 behind a long row of them is still 42. The two
// ideographic rows differ only in their last byte, so the reader has to look at all three bytes
// before it ends the word.
TEST(OBJsonParserTest, IntegerBoundariesAndWordEnds) {
    struct Case {
        const char* text;
        std::int64_t value;
    } cases[] = {
        {"123456789012345678", 123456789012345678},
        {"-123456789012345678", -123456789012345678},
        {"1234567890123456789", 1234567890123456789},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", 0},
        {"00000000000000000000042", 42},
        {"-0", 0},
        {"-", 0},
        {"12ab", 0},
        {"7\xE3\x80\x80", 7}, // ideographic space ends the word
        {"7\xE3\x80\x81", 0}, // an ideographic comma does not
        {"[5]", -1},
    };
    for (const Case& c : cases) {
        Boxed v = OBJson::DeserializeWithoutWrapper(c.text);
        // The value -1 marks the one row that yields a list; its first item is checked against 5
        // and the common checks are skipped.
        if (c.value == -1) {
            ASSERT_TRUE(v.AsList()) << c.text;
            v = v.AsList()->at(0);
            EXPECT_EQ(v.RawInt64(), 5);
            continue;
        }
        EXPECT_EQ(v.Kind(), BoxedKind::Int64) << c.text;
        EXPECT_EQ(v.RawInt64(), c.value) << c.text;
    }
    // What follows the closing bracket is ignored, but inside the list a word must match in full:
    // truex is no keyword and makes the whole result null.
    EXPECT_EQ(OBJson::DeserializeWithoutWrapper("[true]x").AsList()->at(0), Boxed(true));
    EXPECT_TRUE(OBJson::DeserializeWithoutWrapper("[truex]").IsNull());
    EXPECT_EQ(OBJson::DeserializeWithoutWrapper("[null,false\xC2\xA0]").AsList()->size(), 2u);
}

// The text repeats its first and last key after all members. With 5 members it is k0 to k4 with
// the values 0 to 4, then k0 with -1 and k4 with -2. The count stays 5, k0 stays at index 0 with
// -1 and k4 at index 4 with -2.
TEST(OBJsonParserTest, RepeatedKeysInLargeObjectsKeepTheirFirstPlace) {
    for (int members : {5, 32, 33, 40, 100}) {
        std::string json = "{";
        for (int i = 0; i < members; ++i)
            json += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        // The loop leaves a comma after its last member, so the repeats can follow directly.
        json += "\"k0\":-1,\"k" + std::to_string(members - 1) + "\":-2}";
        auto o = OBJson::Deserialize(json);
        ASSERT_TRUE(o);
        auto dict = o->AsDictionary();
        ASSERT_EQ(dict->Count(), static_cast<std::size_t>(members)) << members;
        EXPECT_EQ(dict->EntryAt(0).first, "k0");
        EXPECT_EQ(dict->EntryAt(0).second.AsInt(), -1);
        EXPECT_EQ(dict->EntryAt(static_cast<std::size_t>(members) - 1).second.AsInt(), -2);
        // A key that is not repeated keeps its value beside the ones that are overwritten.
        EXPECT_EQ(dict->Find(std::string("k1"))->AsInt(), members > 2 ? 1 : -2);
    }
}

// The first key comes twice, with other escaped text decoded in between, and still has to count as
// one. Its later value replaces the earlier one in the first position.
TEST(OBJsonParserTest, EscapedKeysAndContainersOfChangingSizes) {
    // An escaped key is decoded where the escaped strings after it are decoded too.
    auto o = OBJson::Deserialize(R"({"a\"b":"x\ny","c\td":["\u4e2d"],"a\"b":"z\tw"})");
    ASSERT_TRUE(o);
    auto dict = o->AsDictionary();
    ASSERT_EQ(dict->Count(), 2u);
    EXPECT_EQ(dict->EntryAt(0).first, "a\"b");
    EXPECT_EQ(dict->EntryAt(0).second.AsString(), "z\tw");
    EXPECT_EQ(dict->EntryAt(1).first, "c\td");
    // Neighbours at one depth of very different sizes, in both orders.
    std::string big = "{", longList = "[";
    // Builds {"k0":0,"k1":1 and so on with 40 members, and [0,1 and so on with 40 items; the first
    // entry of each goes without a comma.
    for (int i = 0; i < 40; ++i) {
        big += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
        longList += (i ? "," : "") + std::to_string(i);
    }
    big += "}";
    longList += "]";
    // Empty and single containers first at fresh depths, below and after larger ones.
    const std::string fresh = "[[[[]],{}],{\"a\":{},\"b\":[{\"c\":[[1]]}]},[[[[2,3,4]]]],{}]";
    for (const std::string& text :
         {"[" + big + ",{\"k\":1},{}," + big + "]", "[" + longList + ",[1],[]," + longList + ",[[]]]", fresh,
          "[" + big + "," + fresh + "]"}) {
        auto v = OBJson::Deserialize(text);
        ASSERT_TRUE(v);
        // Comparing texts works here only because the inputs are already in the writer's form,
        // without white space or repeated keys.
        EXPECT_EQ(OBJson::Serialize(*v), text);
    }
}

TEST(OBJsonParserTest, ContainersOutliveTheParseAndMayBeChangedAnywhere) {
    // Keep one small piece of each of many documents, change it, and let another thread drop it.
    std::vector<std::shared_ptr<OBJsonList>> kept;
    for (int i = 0; i < 300; ++i) {
        std::string json = "{\"a\":[" + std::to_string(i) + ",{\"b\":[[],{}]}],\"c\":{\"d\":[1,2,3]}}";
        auto o = OBJson::Deserialize(json);
        ASSERT_TRUE(o);
        // Holding this list must be enough to keep it and its contents alive once o goes out of
        // scope at the end of the pass.
        auto list = o->AsDictionary()->Find(std::string("a"))->AsList();
        list->push_back(OBJsonObject(Boxed("added")));
        kept.push_back(list);
    }
    // Read only after all 300 documents are parsed, so storage taken over by a later parse would
    // show as a wrong value. Each list holds its number, the inner object and the added text.
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(kept[i]->size(), 3u);
        EXPECT_EQ((*kept[i])[0].AsInt(), i);
        EXPECT_EQ(OBJson::Serialize((*kept[i])[1]), "{\"b\":[[],{}]}");
    }
    // The move leaves the thread with the last references, so the containers are released on a
    // thread that did not create them.
    std::thread([moved = std::move(kept)]() mutable { moved.clear(); }).join();

    auto plain = OBJson::DeserializeWithoutWrapper("[{\"x\":[1]},[2]]");
    // Once plain is reset, the copy alone keeps the inner containers, and its dictionary must
    // still accept a new member.
    Runtime::BoxedList copy = *plain.AsList();
    plain = Boxed();
    copy[0].AsDictionary()->Set(std::string("y"), Boxed(3));
    EXPECT_EQ(OBJson::Serialize(Boxed::NewList(copy)), "[{\"x\":[1],\"y\":3},[2]]");
}

// An unexpected token gives null and is consumed, so the next step starts behind it: in ", true x
// {}" the comma and the x each cost one step. The string step does not check its opening
// character. From 'q' "r" it skips the first quote, reads up to the next double quote and leaves
// r" to the value step, which finds no known word in it.
TEST(OBJsonParserTest, AParserReadsItsTextStepByStep) {
    // Each step reads from where the last one ended; "S" is a string step, "V" a value step.
    struct Case {
        const char* text;
        // One letter for each call; results needs an entry for each letter.
        const char* steps;
        std::vector<std::string> results; // JSON of each step's value, "<none>" for null
    } cases[] = {
        {"1 2", "VV", {"1", "2"}},
        {R"("ab" [3,"c"])", "SV", {R"("ab")", R"([3,"c"])"}},
        {", true x {}", "VVVV", {"<none>", "true", "<none>", "{}"}},
        {R"('q' "r")", "SV", {R"("q' ")", "<none>"}}, // any first character opens the string
        {R"({"k":1}])", "VV", {R"({"k":1})", "<none>"}},
    };
    auto options = std::make_shared<OBJsonOptions>();
    for (bool noWrapper : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.text) + (noWrapper ? " unwrapped" : " wrapped"));
            OBJsonParser parser(c.text, noWrapper, options);
            for (std::size_t i = 0; c.steps[i]; ++i) {
                Boxed v = c.steps[i] == 'S' ? parser.ParseStringObj() : parser.ParseValue();
                // A step that finds no value gives a bare null in both modes, so there is no
                // wrapper to check.
                if (v.IsNull()) {
                    EXPECT_EQ("<none>", c.results[i]);
                    continue;
                }
                // Types are compared by address, which relies on TypeOf giving the same TypeInfo
                // object each time.
                const bool wrapper = v.IsObject() && &v.Type() == &Runtime::TypeOf<OBJsonObject>();
                EXPECT_EQ(wrapper, !noWrapper);
                if (wrapper) {
                    EXPECT_EQ(static_cast<const OBJsonObject*>(v.ObjectAddress())->Options(), options);
                }
                EXPECT_EQ(OBJson::Serialize(v), c.results[i]);
            }
        }
    }
    // The end of the text where a token is needed, and a disposed parser, raise.
    OBJsonParser parser("7", false);
    EXPECT_EQ(OBJson::Serialize(parser.ParseValue()), "7");
    EXPECT_THROW(parser.ParseValue(), OBJsonDeserializeException);
    parser.Dispose();
    // The text is at its end here as well, yet the disposed state is what gets reported, so that
    // check has to come before any reading.
    EXPECT_THROW(parser.ParseValue(), Runtime::ObjectDisposedException);
    EXPECT_THROW(parser.ParseStringObj(), Runtime::ObjectDisposedException);
}
