/*
 * Exercises the JSON code through its three ways of reading: Parse builds a value tree, ParseBoxed
 * builds boxed values that keep whole numbers as integers, and ReadEvents calls an EventHandler
 * while it goes through the text. Each malformed text runs through all three, so they must refuse
 * the same input; the first two throw a FormatException that names an offset, while ReadEvents
 * returns false. Recorder flattens the events into one line that can be compared. The writers are
 * checked mostly by reading a text and writing it back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Json.h"

namespace {

using Runtime::Boxed;
using Runtime::BoxedKind;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// Writes down the events of a reading, and stops it at the event numbered `stopAt`.
class Recorder final : public Runtime::Json::EventHandler {
public:
    // Events are numbered from 0, so the default of -1 matches none of them and the reading runs
    // to its end.
    explicit Recorder(int stopAt = -1) : stopAt_(stopAt) {}
    std::string log;

    bool Null() override { return Put("null"); }
    bool Bool(bool b) override { return Put(b ? "true" : "false"); }
    bool Number(double d) override {
        std::ostringstream text;
        // Seventeen significant digits tell any two doubles apart; the stream's default of six
        // would hide rounding errors.
        text << std::setprecision(17) << d;
        return Put(text.str());
    }
    bool String(std::string_view s) override { return Put("'" + std::string(s) + "'"); }
    // Keys carry a colon and no quotes, which sets them apart from string values in the log.
    bool Key(std::string_view s) override { return Put(std::string(s) + ":"); }
    bool StartObject() override { return Put("{"); }
    bool EndObject() override { return Put("}"); }
    bool StartArray() override { return Put("["); }
    bool EndArray() override { return Put("]"); }

private:
    // Logs first and decides afterwards, so the event that stops the reading is still in the log.
    // With stopAt 3 the events "{", "a:", "[" and "1" have numbers 0 to 3, and the fourth returns
    // false.
    bool Put(const std::string& event) {
        log += (log.empty() ? "" : " ") + event;
        return count_++ != stopAt_;
    }
    int stopAt_;
    int count_ = 0;
};

TEST(Json, MalformedTextIsRefusedNamingTheOffsetOfTheFirstError) {
    struct Case {
        // A std::string and not a C string, because one case holds a zero byte in its middle and
        // needs its explicit length of 5.
        std::string text;
        const char* message;
    };
    // Offsets count from zero. A syntax error points at the place where the text goes wrong, so
    // "1." fails at 2 where a digit is due, while a number out of range is reported at its first
    // character. With 257 brackets, offset 256 is the first one too deep.
    const Case cases[] = {
        {"", "offset 0: no JSON value"},
        {"  ", "offset 2: no JSON value"},
        {R"({"freeSpaceBytes": 4GB})", "offset 20: expected ',' or '}'"},
        {R"({"a": 1 "b": 2})", "offset 8: expected ',' or '}'"},
        {R"({"a": 1,})", "offset 8: expected a member name"},
        {"[1,2", "offset 4: expected ',' or ']'"},
        {"[1,]", "offset 3: not a JSON value"},
        {R"({"a" 1})", "offset 5: expected ':'"},
        {"{'a': 1}", "offset 1: expected a member name"},
        {"// note\n{}", "offset 0: not a JSON value"},
        {"NaN", "offset 0: not a JSON value"},
        {"1.", "offset 2: bad number"},
        {"1e400", "offset 0: number out of range"},
        {"[0, 1.8e308]", "offset 4: number out of range"},
        {"-1797693134862315799999e288", "offset 0: number out of range"},
        {"\"a", "offset 2: unterminated string"},
        {"\"\\x\"", "offset 1: bad escape"},
        {"\"a\tb\"", "offset 2: bad escape or control character"},
        {"\"\\ud800\"", "offset 1: bad surrogate pair"},
        {"1.2.3", "offset 3: unexpected text after the JSON value"},
        {"12ab", "offset 2: unexpected text after the JSON value"},
        {"{} {}", "offset 3: unexpected text after the JSON value"},
        {std::string("{}\0{}", 5), "offset 2: unexpected text after the JSON value"},
        {std::string(257, '[') + std::string(257, ']'), "offset 256: nesting deeper than 256 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_THAT([&] { Runtime::Json::Parse(c.text); },
                    ThrowsMessage<Runtime::FormatException>(HasSubstr(c.message)));
        EXPECT_THAT([&] { Runtime::Json::ParseBoxed(c.text); },
                    ThrowsMessage<Runtime::FormatException>(HasSubstr(c.message)));
        Recorder events;
        // This recorder never stops a reading, so the false comes from the text.
        EXPECT_FALSE(Runtime::Json::ReadEvents(c.text, events));
    }
}

TEST(Json, EventsComeInTextOrderWithTheNumbersParseHolds) {
    const std::string text =
        R"( {"a":[1, -0, 2.5e-1, 18446744073709551617, "s\u00e9"], "b":{"c":null,"d":true},
                                 "e":false, "a":{}} )";
    Recorder events;
    EXPECT_TRUE(Runtime::Json::ReadEvents(text, events));
    // The repeated key "a" is reported both times, in its place. A plain -0 is read as a whole
    // number and loses its sign, and 18446744073709551617, which is 2^64 + 1, rounds to 2^64.
    EXPECT_EQ(
        events.log,
        "{ a: [ 1 0 0.25 1.8446744073709552e+19 's\xc3\xa9' ] b: { c: null d: true } e: false a: { } }");
    EXPECT_TRUE(Runtime::Json::ReadEvents(std::string(256, '[') + std::string(256, ']'), events));
    // A handler's false ends the reading there.
    Recorder stopped(3);
    EXPECT_FALSE(Runtime::Json::ReadEvents(text, stopped));
    EXPECT_EQ(stopped.log, "{ a: [ 1");
}

TEST(Json, ValuesKeepMemberOrderAndWriteBack) {
    const std::string text = R"({"z":[1,2.5,-3,true,null],"a":{"s":"\u00e9\"\\\n","e":{}},"n":1e20})";
    Runtime::Json::Value v = Runtime::Json::Parse(text);
    ASSERT_TRUE(v.IsObject());
    EXPECT_EQ(v.AsObject()[0].first, "z");
    EXPECT_EQ(v.Find("a")->Find("s")->AsString(), "é\"\\\n");
    EXPECT_EQ(v.Find("z")->AsArray()[1].AsNumber(), 2.5);
    EXPECT_EQ(Runtime::Json::Write(v),
              R"({"z":[1,2.5,-3,true,null],"a":{"s":"é\"\\\n","e":{}},"n":100000000000000000000.0})");
    // The second argument is the indent per level, one space here; empty arrays and objects stay
    // on one line.
    EXPECT_EQ(Runtime::Json::Write(Runtime::Json::Parse(R"({"k":[1,[]],"e":{}})"), 1),
              "{\n \"k\": [\n  1,\n  []\n ],\n \"e\": {}\n}");
    // JSON has no form for NaN, so null takes its place.
    EXPECT_EQ(Runtime::Json::Write(Runtime::Json::Value(std::nan(""))), "null");
    EXPECT_EQ(Runtime::Json::Write(Runtime::Json::Value(std::string("a\x01", 2))), R"("a\u0001")");
    // String bytes travel as they are, both ways, UTF-8 or not.
    const std::string bytes = "\"n\xff\xed\xa0\x80\"";
    // \xff occurs nowhere in UTF-8 and \xed\xa0\x80 would encode a lone surrogate, yet both come
    // back unchanged.
    EXPECT_EQ(Runtime::Json::Write(Runtime::Json::Parse(bytes)), bytes);
    // The deepest nesting allowed reads.
    EXPECT_NO_THROW(Runtime::Json::Parse(std::string(256, '[') + std::string(256, ']')));
}

TEST(Json, BoxedReadingKeepsWholeNumbersWhole) {
    Boxed v = Runtime::Json::ParseBoxed(
        R"({"i": 42, "big": 4294967296, "huge": 18446744073709551615, "d": 1.0, "neg": -7, "s": "x", "l": [], "o": null})");
    const Runtime::BoxedDictionary& d = *v.AsDictionary();
    // A whole number takes the first kind that holds it, in the order Int32, Int64, UInt64: 2^32
    // is too large for the first, and 2^64 - 1 for the first two. Writing 1.0 with a fraction
    // makes it a Double, which is why it is written back as 1.0.
    EXPECT_EQ(d.At("i").Kind(), BoxedKind::Int32);
    EXPECT_EQ(d.At("big").Kind(), BoxedKind::Int64);
    EXPECT_EQ(d.At("big").ToInt64(), 4294967296);
    EXPECT_EQ(d.At("huge").Kind(), BoxedKind::UInt64);
    EXPECT_EQ(d.At("d").Kind(), BoxedKind::Double);
    EXPECT_EQ(d.At("neg").RawInt64(), -7);
    EXPECT_TRUE(d.At("l").AsList() != nullptr);
    EXPECT_TRUE(d.At("o").IsNull());
    EXPECT_EQ(
        Runtime::Json::WriteBoxed(v),
        R"({"i":42,"big":4294967296,"huge":18446744073709551615,"d":1.0,"neg":-7,"s":"x","l":[],"o":null})");
}

TEST(Json, NumbersReadCorrectlyRounded) {
    struct Case {
        const char* text;
        double value;
    };
    // Ties go to the even neighbour: 9007199254740993 is 2^53 + 1, halfway between two doubles,
    // and becomes 9007199254740992. At the bottom of the range, 2.5e-324 is just over half the
    // smallest denormal and rounds up to it, while 2.4e-324 is under half and gives zero.
    const Case cases[] = {
        // A zero significand with an exponent past the fast range (found by fuzzing: undefined
        // behaviour inside the conversion).
        {"0e111", 0.0},
        {"-0.000e300", -0.0},
        {"0.0e-999999999999", 0.0},
        {"0.30000000000000004", 0.30000000000000004},
        {"1.7976931348623157e308", std::numeric_limits<double>::max()},
        {"4.9e-324", std::numeric_limits<double>::denorm_min()},
        {"2.5e-324", std::numeric_limits<double>::denorm_min()},
        {"2.4e-324", 0.0},
        {"-1e-400", -0.0},
        {"0.000001e-330", 0.0},
        {"9007199254740993", 9007199254740992.0},
        {"-9223372036854775809", -9223372036854775808.0},
        {"123456789012345678901234567890", 1.2345678901234568e29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double got = Runtime::Json::Parse(c.text).AsNumber();
        EXPECT_EQ(got, c.value);
        // 0.0 and -0.0 compare equal, so the sign needs its own check; -1e-400 must underflow to a
        // negative zero.
        EXPECT_EQ(std::signbit(got), std::signbit(c.value));
        EXPECT_EQ(Runtime::Json::ParseBoxed(c.text).ToDouble(), c.value);
    }
    const Boxed v =
        Runtime::Json::ParseBoxed(R"({"min": -9223372036854775808, "over": 18446744073709551616, "z": -0})");
    const Runtime::BoxedDictionary& d = *v.AsDictionary();
    EXPECT_EQ(d.At("min").Kind(), BoxedKind::Int64);
    EXPECT_EQ(d.At("min").RawInt64(), std::numeric_limits<long long>::min());
    // 18446744073709551616 is one past the largest UInt64, so no integer kind holds it and it
    // falls back to Double.
    EXPECT_EQ(d.At("over").Kind(), BoxedKind::Double);
    EXPECT_EQ(d.At("z").Kind(), BoxedKind::Int32);
}

TEST(Json, BoxedWritingRefusesWhatJsonCannotHold) {
    EXPECT_EQ(Runtime::Json::WriteBoxed(Boxed(std::numeric_limits<double>::infinity())), "null");
    EXPECT_EQ(Runtime::Json::WriteBoxed(Boxed(u'x')), R"("x")");
    // A DateTime has no JSON form and is refused with an exception, unlike infinity, which turns
    // into null.
    EXPECT_THROW(Runtime::Json::WriteBoxed(Boxed(Runtime::DateTime())), Runtime::InvalidOperationException);
}

} // namespace
