/*
 * Fixes the exact text that formatting produces, from single numbers to whole log lines. A format
 * item has the shape {index,alignment:spec}: the spec goes to the argument's own formatting, and
 * the resulting text is then padded to the alignment. The double table runs through ToString and
 * through Format, so both routes must agree. User types join in through a Formatter specialization
 * or a ToString member with or without a spec.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Version.h"

using Runtime::Format;
using Runtime::FormatArg;
using Runtime::FormatException;

namespace {

// An empty fmtSpec asks for the default form. It must not be null, since the loop reads its first
// character.
struct DoubleCase {
    double value;
    const char* fmtSpec;
    const char* expected;
};

TEST(Format, DoubleTextForms) {
    // F and N round the 15-digit text, not the stored double. The double nearest 1.005 lies
    // slightly below it, but 15 digits read 1.00500000000000, so F2 gives 1.01 where rounding the
    // stored value would give 1.00. A result of zero drops its minus sign, as -0.001 with F2
    // shows.
    const DoubleCase cases[] = {
        // default: 15 significant digits, exponent from 1E+15 up and below 1E-04
        {0.1 + 0.2, "", "0.3"},
        {1e15, "", "1E+15"},
        {1e14, "", "100000000000000"},
        {123456789012345.0, "", "123456789012345"},
        {1e-5, "", "1E-05"},
        {0.0001, "", "0.0001"},
        {1.5e-7, "", "1.5E-07"},
        {123456789012345678.0, "", "1.23456789012346E+17"},
        {1e20, "", "1E+20"},
        {2.5, "", "2.5"},
        {3.0, "", "3"},
        {-0.0, "", "0"},
        {-1.25, "", "-1.25"},
        {1.0 / 3.0, "", "0.333333333333333"},
        {std::numeric_limits<double>::quiet_NaN(), "", "NaN"},
        {std::numeric_limits<double>::infinity(), "", "Infinity"},
        {-std::numeric_limits<double>::infinity(), "F2", "-Infinity"},
        // F and N: 15 digits first, then rounded half away from zero
        {2.5, "F2", "2.50"},
        {1.005, "F2", "1.01"},
        {2.675, "F2", "2.68"},
        {-0.001, "F2", "0.00"},
        {0.5, "F0", "1"},
        {1.5, "F0", "2"},
        {-2.5, "F0", "-3"},
        {123.456, "F", "123.46"},
        {1e20, "F1", "100000000000000000000.0"},
        {1234567.891, "N2", "1,234,567.89"},
        {-1234.5, "N0", "-1,235"},
        {999.999, "N2", "1,000.00"},
        {0.25, "N", "0.25"},
        // E: at least three exponent digits
        {1234.5678, "E2", "1.23E+003"},
        {0.000123, "e3", "1.230e-004"},
        {0.0, "E", "0.000000E+000"},
        // G with precision, R round trip
        {1234.5678, "G3", "1.23E+03"},
        {0.1 + 0.2, "G17", "0.30000000000000004"},
        {0.1 + 0.2, "R", "0.30000000000000004"},
        {0.1, "R", "0.1"},
        {123456789012345678.0, "R", "1.2345678901234568E+17"},
        {1e-7, "g", "1e-07"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Runtime::ToString(c.value, c.fmtSpec), c.expected)
            << c.value << " with '" << c.fmtSpec << "'";
        // The colon goes in only with a spec, giving "{0}" for the default form and "{0:F2}" for
        // F2.
        EXPECT_EQ(Format(std::string("{0") + (*c.fmtSpec ? ":" : "") + c.fmtSpec + "}", c.value), c.expected);
    }
}

TEST(Format, FloatUsesSevenDigits) {
    EXPECT_EQ(Runtime::ToString(0.1f), "0.1");
    EXPECT_EQ(Runtime::ToString(1.0f / 3.0f), "0.3333333");
    // Eight digits are cut to seven, and exponent 7 already calls for scientific form, as exponent
    // 15 does for a double.
    EXPECT_EQ(Runtime::ToString(16777216.0f), "1.677722E+07");
    EXPECT_EQ(Runtime::ToString(1e7f), "1E+07");
    EXPECT_EQ(Runtime::ToString(0.1f, "R"), "0.1");
    EXPECT_EQ(Runtime::ToString(1.0000001f), "1");
    // The nearest float is 1 + 2^-23, about 1.00000012. Seven digits show it as 1, which reads
    // back as a different float, so R moves on to nine.
    EXPECT_EQ(Runtime::ToString(1.0000001f, "R"), "1.00000012") << "nine digits when seven do not read back";
    EXPECT_EQ(Runtime::ToString(1.1f, "F2"), "1.10");
    EXPECT_EQ(Format("{0}", 2.5f), "2.5");
}

TEST(Format, IntegerTextForms) {
    EXPECT_EQ(Format("{0}", 42), "42");
    // The lowest 64-bit value is built by subtraction, because 9223372036854775808 without its
    // sign does not fit a long long literal.
    EXPECT_EQ(Format("{0}", -9223372036854775807LL - 1), "-9223372036854775808");
    EXPECT_EQ(Format("{0}", 18446744073709551615ULL), "18446744073709551615");
    EXPECT_EQ(Format("{0:X8}", 255), "000000FF");
    EXPECT_EQ(Format("{0:x}", 48879), "beef");
    EXPECT_EQ(Format("{0:X}", -1), "FFFFFFFF") << "two's complement of a 32-bit value";
    // The argument's type sets the hex width of a negative number: four digits for 16 bits,
    // sixteen for 64.
    EXPECT_EQ(Format("{0:X}", static_cast<int16_t>(-1)), "FFFF");
    EXPECT_EQ(Format("{0:X}", -1LL), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(Format("{0:x2}", static_cast<uint8_t>(10)), "0a") << "bytes are numbers, not characters";
    EXPECT_EQ(Format("{0:D3}", 7), "007");
    // The precision of D counts digits only, so the minus sign comes on top of the three.
    EXPECT_EQ(Format("{0:D3}", -7), "-007");
    EXPECT_EQ(Format("{0:D}", 1234), "1234");
    EXPECT_EQ(Format("{0:N0}", 1234567), "1,234,567");
    EXPECT_EQ(Format("{0:N}", -1234), "-1,234.00");
    EXPECT_EQ(Format("{0:F2}", 5), "5.00");
    EXPECT_EQ(Format("{0:E1}", 12345), "1.2E+004");
    EXPECT_EQ(Format("{0:G}", 12345), "12345");
    // G3 keeps three significant digits, and exponent 4 is not below that precision, so the text
    // turns scientific; without a precision 12345 stays whole.
    EXPECT_EQ(Format("{0:G3}", 12345), "1.23E+04");
    EXPECT_EQ(Runtime::ToString(255, "X4"), "00FF");
}

TEST(Format, OtherArgumentKinds) {
    EXPECT_EQ(Format("{0} {1}", true, false), "True False");
    EXPECT_EQ(Runtime::ToString(true), "True");
    // Characters of each width come out as UTF-8: U+00E9 takes two bytes and U+1F600 four.
    EXPECT_EQ(Format("[{0}{1}{2}]", 'a', u'\u00e9', U'\U0001F600'), "[a\xC3\xA9\xF0\x9F\x98\x80]");
    std::string s = "text";
    EXPECT_EQ(Format("{0}|{1}|{2}", s, std::string_view("view"), "literal"), "text|view|literal");
    const char* nullText = nullptr;
    std::optional<int> none;
    std::optional<std::string> some = "x";
    std::shared_ptr<Runtime::Version> noVersion;
    // Null pointers, an empty optional and an empty shared_ptr all give empty text, not an error;
    // a filled optional or shared_ptr formats what it holds.
    EXPECT_EQ(Format("[{0}][{1}][{2}][{3}][{4}]", nullptr, nullText, none, some, noVersion), "[][][][x][]");
    EXPECT_EQ(Format("{0}", std::optional<double>(0.5)), "0.5");
    EXPECT_EQ(Format("{0}", std::make_shared<Runtime::Version>(1, 2, 3)), "1.2.3");
    // A string argument ignores a format string, as objects without formatting support do.
    EXPECT_EQ(Format("{0:F2}", "abc"), "abc");
}

TEST(Format, EscapesAndAlignment) {
    EXPECT_EQ(Format("{{x}}"), "{x}");
    // Read from the left, "{{" is a literal brace, "{0}" the item and the last "}}" the closing
    // brace.
    EXPECT_EQ(Format("{{{0}}}", 1), "{1}");
    EXPECT_EQ(Format("{0,-5}|", "ab"), "ab   |");
    EXPECT_EQ(Format("{0,5}|", "ab"), "   ab|");
    // The spec applies first, 2.25 becoming 2.3, and then the three characters are padded to five.
    EXPECT_EQ(Format("{0,5:F1}|", 2.25), "  2.3|");
    // The alignment is a minimum width; longer text is not cut.
    EXPECT_EQ(Format("{0,2}|", "long"), "long|");
    EXPECT_EQ(Format("{0 , -4 }|", 1), "1   |") << "spaces around the alignment are allowed";
    // Alignment counts UTF-16 code units: the emoji is two, the accented letter one.
    EXPECT_EQ(Format("{0,4}|", "\xF0\x9F\x98\x80"), "  \xF0\x9F\x98\x80|");
    EXPECT_EQ(Format("{0,-3}|", "\xC3\xA9"), "\xC3\xA9  |");
    EXPECT_EQ(Format("{1}{0}{1}", "a", "b"), "bab");
    EXPECT_EQ(Format("no items"), "no items");
    // Inside a format string "}}" is a literal brace.
    EXPECT_EQ(Format("{0:yyyy}}}", Runtime::DateTime(2024, 1, 2)), "2024}");
}

TEST(Format, MalformedFormatsThrow) {
    const char* bad[] = {"{",     "}",   "{0",   "{x}",   "{0,}", "{0,-}",
                         "{0:F2", "a}b", "{-1}", "{0:{}", "{ 0}", "{0,a}"};
    // One argument is passed, so index 0 is in range and each failure comes from the text alone. A
    // negative index counts as malformed, not as out of range.
    for (const char* f : bad) {
        try {
            Format(f, 1);
            ADD_FAILURE() << "no error for " << f;
        } catch (const FormatException& e) {
            EXPECT_STREQ(e.what(), "The format text is malformed.") << f;
        }
    }
    try {
        // The text is well formed here, but {1} asks for a second argument when one is given,
        // which has its own message.
        Format("{0} {1}", 1);
        ADD_FAILURE() << "no error for a missing argument";
    } catch (const FormatException& e) {
        EXPECT_STREQ(e.what(), "A format item's index lies outside the argument list.");
    }
    EXPECT_THROW(Format("{0:Q}", 1.5), FormatException);
    EXPECT_THROW(Format("{0:0.00}", 1.5), FormatException) << "custom numeric patterns are not supported";
    // D and X belong to integers and R to floating point; on the other kind they throw instead of
    // falling back to a default.
    EXPECT_THROW(Format("{0:D2}", 1.5), FormatException);
    EXPECT_THROW(Format("{0:X}", 1.5), FormatException);
    EXPECT_THROW(Format("{0:R}", 1), FormatException);
}

TEST(Format, RuntimeBuiltArgumentLists) {
    std::vector<std::string> texts = {"a", "b"};
    EXPECT_EQ(Runtime::FormatArray("{1}-{0}", texts), "b-a");
    std::vector<FormatArg> args = {FormatArg(1), FormatArg(2.5), FormatArg("x")};
    EXPECT_EQ(Runtime::FormatArray("{0}/{1}/{2}", args), "1/2.5/x");
    // With three arguments the highest valid index is 2.
    EXPECT_THROW(Runtime::FormatArray("{3}", args), FormatException);
    std::string out = "> ";
    // The text already in out stays in front, and one argument may serve several items.
    Runtime::AppendFormat(out, "{0}+{0}", 1);
    EXPECT_EQ(out, "> 1+1");
}

struct Point {
    int x;
    int y;
};

// Its ToString takes no spec, so an item such as {0:X} still gives the plain text.
struct Named {
    std::string ToString() const { return "named"; }
};

// Receives the spec text as written in the item, even one that no number type would accept.
struct Spec {
    std::string ToString(std::string_view fmtSpec) const { return "fmtSpec=" + std::string(fmtSpec); }
};

} // namespace

// It stands outside the unnamed namespace because a template can be specialized only in a scope
// that encloses it, and before the first Format call with a Point, which would otherwise
// instantiate the general template.
template <>
struct Runtime::Formatter<Point> {
    // Appends to out and hands the same spec to both coordinates, so D2 turns (1, 2) into (01,
    // 02).
    static void Write(std::string& out, const Point& p, std::string_view fmtSpec) {
        out += '(';
        out += Runtime::ToString(p.x, fmtSpec);
        out += ", ";
        out += Runtime::ToString(p.y, fmtSpec);
        out += ')';
    }
};

TEST(Format, ExtensionPoints) {
    EXPECT_EQ(Format("{0} {0:D2}", Point{1, 2}), "(1, 2) (01, 02)");
    // The alignment covers the finished text as a whole: "(3, 4)" has six characters, so two
    // spaces fill it up to eight.
    EXPECT_EQ(Format("{0,8}|", Point{3, 4}), "  (3, 4)|");
    EXPECT_EQ(Format("{0:X}", Named{}), "named");
    EXPECT_EQ(Format("{0:abc}", Spec{}), "fmtSpec=abc");
    EXPECT_EQ(Format("{0}", Runtime::InvalidOperationException("bad")),
              "Orbina.Runtime.InvalidOperationException: bad");
    EXPECT_EQ(Format("{0}", Runtime::Version(1, 2)), "1.2");
    // The fraction of a TimeSpan has seven digits, so 500 ms reads 5000000.
    EXPECT_EQ(Format("{0}", Runtime::TimeSpan(1, 2, 3, 4, 500)), "1.02:03:04.5000000");
}

TEST(Format, LogLinePattern) {
    Runtime::DateTime t(2024, 3, 5, 7, 8, 9, 45);
    // Only the first colon in an item starts the spec; the later ones belong to the time pattern.
    // The 45 ms are padded to 045 by fff.
    EXPECT_EQ(Format("{0:yyyy-MM-dd HH:mm:ss.fff} [{1}] {2} - {3}", t, "INFO", "Main", "started"),
              "2024-03-05 07:08:09.045 [INFO] Main - started");
    EXPECT_EQ(Format("TLM initialize time: {0} ms, mem usage: {1:F2} MB", 12, 3.14159),
              "TLM initialize time: 12 ms, mem usage: 3.14 MB");
}
