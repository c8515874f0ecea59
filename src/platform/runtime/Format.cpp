/*
 * Expands composite format text such as "{0,8:F2}" and renders numbers by specifier.
 * AppendFormatArray scans the text, copies literals and hands each item's specifier to
 * FormatArg::Write, which picks a renderer by the kind of the argument. Numbers in F, N, E and G
 * form first become a Decimal, a digit string with an exponent, so that rounding and layout work
 * on decimal digits and are shared by integers and floating-point values. Everything is appended
 * to the caller's string, and malformed input throws FormatException, leaving what was already
 * appended in place.
 */
#include "platform/runtime/Format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Text.h"

namespace Runtime {

namespace {

constexpr const char* kBadFormat = "The format text is malformed.";
constexpr const char* kBadIndex = "A format item's index lies outside the argument list.";
constexpr const char* kBadSpecifier = "Unknown format specifier.";

// A number as significant decimal digits: value = d1.d2d3... x 10^exponent. No digits means zero.
struct Decimal {
    bool negative = false;
    // Most significant digit first, as characters '0' to '9'. The layout code counts on trailing
    // zeros being stripped and reads them back through DigitAt.
    std::string digits;
    // Power of ten of the first digit: 1234.5 is "12345" with exponent 3, and 0.05 is "5" with
    // exponent -2.
    int exponent = 0;

    // Dropping zeros at the end leaves the value unchanged, since the exponent belongs to the
    // first digit, not the last.
    void StripTrailingZeros() {
        while (!digits.empty() && digits.back() == '0') {
            digits.pop_back();
        }
        if (digits.empty()) {
            // A value that is (or rounds to) zero is written without a sign: -0.0 and -0.001 in F2
            // both give "0"/"0.00".
            negative = false;
            exponent = 0;
        }
    }

    // Keeps `count` significant digits, rounding half away from zero.
    void RoundTo(int count) {
        // A negative count means that even the first digit lies beyond the place after the last
        // one kept, so the value rounds to zero: 0.0004 with two decimals asks for -1 digits. A
        // count of 0 can still round up.
        if (count < 0) {
            digits.clear();
            StripTrailingZeros();
            return;
        }
        if (static_cast<int>(digits.size()) <= count) {
            return;
        }
        bool up = digits[count] >= '5';
        digits.resize(count);
        if (up) {
            int i = count - 1;
            // The carry runs left through nines. If it passes the first digit, a new leading 1
            // raises the exponent: 9.99 to two digits goes from "99" to "100" with exponent 1,
            // which is 10. With count 0 the loop is skipped and 0.006 in F2 becomes "1" with
            // exponent -2, so 0.01.
            while (i >= 0 && digits[i] == '9') {
                digits[i] = '0';
                --i;
            }
            if (i >= 0) {
                ++digits[i];
            } else {
                digits.insert(digits.begin(), '1');
                ++exponent;
            }
        }
        StripTrailingZeros();
    }

    // Positions outside the stored digits read as '0', which supplies stripped zeros on the right
    // and, for negative positions, the zeros between the point and the first digit.
    char DigitAt(int i) const { return (i >= 0 && i < static_cast<int>(digits.size())) ? digits[i] : '0'; }
};

// The value correctly rounded to `precision` significant digits.
Decimal FromDouble(double v, int precision) {
    Decimal d;
    // signbit also sees the sign of -0.0; StripTrailingZeros clears it again once the digits turn
    // out to be all zeros.
    d.negative = std::signbit(v);
    char buf[64];
    // %e writes one digit before the point, hence precision - 1. The callers pass 1 to 17 digits
    // and finite values, which fit the buffer with room to spare.
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(v));
    const char* p = buf;
    // Taking digits only skips the decimal point, whichever character the locale uses for it.
    // 1234.5 at 15 digits arrives as "1.23450000000000e+03" and leaves "12345" with exponent 3.
    for (; *p != 'e' && *p != '\0'; ++p) {
        if (*p >= '0' && *p <= '9') {
            d.digits += *p;
        }
    }
    if (*p == 'e') {
        d.exponent = std::atoi(p + 1);
    }
    d.StripTrailingZeros();
    return d;
}

Decimal FromInteger(uint64_t magnitude, bool negative) {
    Decimal d;
    d.negative = negative;
    d.digits = std::to_string(magnitude);
    // Set before the zeros are stripped, while the length still tells the magnitude: 1200 gives
    // exponent 3 and then digits "12". All digits are kept, so integers are not held to the 15
    // digits of a double.
    d.exponent = static_cast<int>(d.digits.size()) - 1;
    d.StripTrailingZeros();
    return d;
}

void AppendExponent(std::string& out, int exponent, char letter, int minDigits) {
    out += letter;
    // The sign is written for positive exponents too, and short exponents are padded: 5 with three
    // digits becomes "E+005".
    out += exponent < 0 ? '-' : '+';
    std::string e = std::to_string(exponent < 0 ? -exponent : exponent);
    if (static_cast<int>(e.size()) < minDigits) {
        out.append(minDigits - e.size(), '0');
    }
    out += e;
}

// Fixed notation with `decimals` digits after the point, optionally grouping thousands.
void AppendFixed(std::string& out, Decimal d, int decimals, bool group) {
    // There are exponent + 1 digits before the point. 1234.567 with one decimal keeps 3 + 1 + 1 =
    // 5 digits and gives 1234.6.
    d.RoundTo(d.exponent + 1 + decimals);
    if (d.negative) {
        out += '-';
    }
    // Read only after rounding, which may raise it: 9.96 with one decimal becomes 10.0.
    int e = d.exponent;
    std::string integer;
    if (e < 0) {
        integer = "0";
    } else {
        for (int i = 0; i <= e; ++i) {
            integer += d.DigitAt(i);
        }
    }
    if (group) {
        std::string grouped;
        int n = static_cast<int>(integer.size());
        for (int i = 0; i < n; ++i) {
            // A comma goes in where the number of digits still to come is a multiple of three, so
            // "1234567" becomes "1,234,567". The test on i keeps "123" from starting with a comma.
            if (i > 0 && (n - i) % 3 == 0) {
                grouped += ',';
            }
            grouped += integer[i];
        }
        integer = std::move(grouped);
    }
    out += integer;
    if (decimals > 0) {
        out += '.';
        for (int k = 0; k < decimals; ++k) {
            // For 0.05 with two decimals e is -2, so the positions read are -1 and 0, giving '0'
            // and '5'.
            out += d.DigitAt(e + 1 + k);
        }
    }
}

void AppendScientific(std::string& out, Decimal d, int decimals, char letter) {
    // One digit stands before the point. Zero has no digits at all, and DigitAt then fills every
    // place with '0'.
    d.RoundTo(decimals + 1);
    if (d.negative) {
        out += '-';
    }
    out += d.DigitAt(0);
    if (decimals > 0) {
        out += '.';
        for (int k = 1; k <= decimals; ++k) {
            out += d.DigitAt(k);
        }
    }
    AppendExponent(out, d.exponent, letter, 3);
}

// General form: `precision` significant digits, trailing zeros dropped, fixed notation when
// -5 < exponent < precision, else d.dddE+dd.
void AppendGeneral(std::string& out, Decimal d, int precision, char letter) {
    d.RoundTo(precision);
    if (d.digits.empty()) {
        out += '0';
        return;
    }
    if (d.negative) {
        out += '-';
    }
    int e = d.exponent;
    int n = static_cast<int>(d.digits.size());
    // The exponent is the one after rounding. 1234 at three digits has exponent 3, which is not
    // below 3, and gives 1.23E+03; 0.0001234 has exponent -4 and stays in fixed notation.
    if (e > -5 && e < precision) {
        if (e >= 0) {
            for (int i = 0; i <= e; ++i) {
                out += d.DigitAt(i);
            }
            if (n > e + 1) {
                out += '.';
                out.append(d.digits, e + 1, std::string::npos);
            }
        } else {
            out += "0.";
            out.append(-e - 1, '0');
            out += d.digits;
        }
    } else {
        out += d.digits[0];
        if (n > 1) {
            out += '.';
            out.append(d.digits, 1, std::string::npos);
        }
        AppendExponent(out, e, letter == 'g' ? 'e' : 'E', 2);
    }
}

struct Spec {
    char letter = 0; // 0: default form
    // -1 means none was given, which differs from an explicit 0: "F" writes two decimals, "F0"
    // writes none.
    int precision = -1;
};

// Accepts one ASCII letter and at most two digits, so a precision never exceeds 99. Whether the
// letter suits the value is for the caller to check.
Spec ParseSpec(std::string_view fmtSpec) {
    Spec s;
    if (fmtSpec.empty()) {
        return s;
    }
    char c = fmtSpec[0];
    bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!alpha || fmtSpec.size() > 3) {
        throw FormatException(kBadSpecifier);
    }
    int precision = -1;
    if (fmtSpec.size() > 1) {
        precision = 0;
        for (char ch : fmtSpec.substr(1)) {
            if (ch < '0' || ch > '9') {
                throw FormatException(kBadSpecifier);
            }
            precision = precision * 10 + (ch - '0');
        }
    }
    s.letter = c;
    s.precision = precision;
    return s;
}

// F, N and E round twice, first to 7 or 15 significant digits and then to the requested decimals.
// The double 1.005 lies slightly below that number, yet F2 gives 1.01, because 15 digits restore
// the 5. Digits beyond the first step are written as zeros.
template <class F>
void AppendFloating(std::string& out, F v, std::string_view specText) {
    constexpr bool isFloat = std::is_same_v<F, float>;
    constexpr int generalDigits = isFloat ? 7 : 15;
    constexpr int roundTripDigits = isFloat ? 9 : 17;
    Spec fmtSpec = ParseSpec(specText);
    // Clearing bit 0x20 turns an ASCII letter into upper case and leaves 0, the default form, at
    // 0.
    char upper = static_cast<char>(fmtSpec.letter & ~0x20);
    // Checked before NaN and infinity, so that a bad specifier throws for those values as well.
    if (fmtSpec.letter != 0 && upper != 'E' && upper != 'F' && upper != 'G' && upper != 'N' && upper != 'R') {
        throw FormatException(kBadSpecifier);
    }
    if (std::isnan(v)) {
        out += "NaN";
        return;
    }
    if (std::isinf(v)) {
        out += v < 0 ? "-Infinity" : "Infinity";
        return;
    }
    double dv = static_cast<double>(v);
    switch (upper) {
    case 0:
        AppendGeneral(out, FromDouble(dv, generalDigits), generalDigits, 'G');
        return;
    case 'G': {
        // G0 counts as plain G. A precision above 17 (9 for float) adds no digits but still moves
        // the point at which scientific notation begins.
        int p = fmtSpec.precision <= 0 ? generalDigits : fmtSpec.precision;
        AppendGeneral(out, FromDouble(dv, std::min(p, roundTripDigits)), p, fmtSpec.letter);
        return;
    }
    case 'R': {
        // Tries the short form first and keeps it if it parses back to the same value: 0.1 stays
        // "0.1", while 0.1 + 0.2 needs 17 digits and gives 0.30000000000000004.
        std::string shortText;
        AppendGeneral(shortText, FromDouble(dv, generalDigits), generalDigits, 'G');
        bool same;
        if constexpr (isFloat) {
            // Must parse as float. strtod("0.1") differs from 0.1f widened to double, so the short
            // form would be rejected.
            same = std::strtof(shortText.c_str(), nullptr) == v;
        } else {
            same = std::strtod(shortText.c_str(), nullptr) == v;
        }
        if (same) {
            out += shortText;
        } else {
            AppendGeneral(out, FromDouble(dv, roundTripDigits), roundTripDigits, 'G');
        }
        return;
    }
    case 'F':
        AppendFixed(out, FromDouble(dv, generalDigits), fmtSpec.precision < 0 ? 2 : fmtSpec.precision, false);
        return;
    case 'N':
        AppendFixed(out, FromDouble(dv, generalDigits), fmtSpec.precision < 0 ? 2 : fmtSpec.precision, true);
        return;
    case 'E':
        AppendScientific(out, FromDouble(dv, generalDigits), fmtSpec.precision < 0 ? 6 : fmtSpec.precision,
                         fmtSpec.letter);
        return;
    default:
        throw FormatException(kBadSpecifier);
    }
}

void AppendInteger(std::string& out, bool isSigned, int64_t sv, uint64_t uv, int size,
                   std::string_view specText) {
    Spec fmtSpec = ParseSpec(specText);
    bool negative = isSigned && sv < 0;
    // Negated as unsigned, because the smallest int64_t has no positive counterpart in its own
    // type; this way it yields 9223372036854775808.
    uint64_t magnitude =
        isSigned ? (negative ? 0 - static_cast<uint64_t>(sv) : static_cast<uint64_t>(sv)) : uv;
    char upper = static_cast<char>(fmtSpec.letter & ~0x20);
    switch (upper) {
    case 0:
    case 'D': {
        std::string digits = std::to_string(magnitude);
        if (negative) {
            out += '-';
        }
        // The cast to int matters: compared as unsigned, a precision of -1 would be huge. The sign
        // does not count towards the padding, so -5 in D3 is "-005".
        if (fmtSpec.precision > static_cast<int>(digits.size())) {
            out.append(fmtSpec.precision - digits.size(), '0');
        }
        out += digits;
        return;
    }
    case 'X': {
        uint64_t bits = isSigned ? static_cast<uint64_t>(sv) : uv;
        // The mask cuts off the sign extension, so -1 in one byte prints as FF. Eight-byte values
        // skip it, since a shift by 64 is undefined.
        if (size < 8) {
            bits &= (uint64_t{1} << (size * 8)) - 1; // two's complement of the value's own width
        }
        const char* hex = fmtSpec.letter == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
        std::string digits;
        // Runs at least once, so that zero gives "0".
        do {
            digits.insert(digits.begin(), hex[bits & 0xF]);
            bits >>= 4;
        } while (bits != 0);
        if (fmtSpec.precision > static_cast<int>(digits.size())) {
            out.append(fmtSpec.precision - digits.size(), '0');
        }
        out += digits;
        return;
    }
    case 'G':
        if (fmtSpec.precision <= 0) {
            // An empty specifier leads to the plain decimal form with all digits.
            AppendInteger(out, isSigned, sv, uv, size, {});
        } else {
            AppendGeneral(out, FromInteger(magnitude, negative), fmtSpec.precision, fmtSpec.letter);
        }
        return;
    case 'F':
        AppendFixed(out, FromInteger(magnitude, negative), fmtSpec.precision < 0 ? 2 : fmtSpec.precision,
                    false);
        return;
    case 'N':
        AppendFixed(out, FromInteger(magnitude, negative), fmtSpec.precision < 0 ? 2 : fmtSpec.precision,
                    true);
        return;
    case 'E':
        AppendScientific(out, FromInteger(magnitude, negative), fmtSpec.precision < 0 ? 6 : fmtSpec.precision,
                         fmtSpec.letter);
        return;
    default:
        throw FormatException(kBadSpecifier);
    }
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

// Only numbers and custom values look at the specifier; for the other kinds even a malformed one
// passes unnoticed. Null writes nothing, but the caller still pads it to the item's width.
void FormatArg::Write(std::string& out, std::string_view fmtSpec) const {
    switch (kind_) {
    case Kind::Null:
        return;
    case Kind::Bool:
        out += u_.b ? "True" : "False";
        return;
    case Kind::Signed:
        AppendInteger(out, true, u_.i, 0, size_, fmtSpec);
        return;
    case Kind::Unsigned:
        AppendInteger(out, false, 0, u_.u, size_, fmtSpec);
        return;
    case Kind::Double:
        AppendFloating(out, u_.d, fmtSpec);
        return;
    case Kind::Float:
        AppendFloating(out, u_.f, fmtSpec);
        return;
    case Kind::Char:
        if (size_ == 1) {
            out += static_cast<char>(u_.c);
        } else if (size_ == 2) {
            Text::AppendUtf16Unit(out, static_cast<char16_t>(u_.c));
        } else {
            Text::AppendCodePoint(out, u_.c);
        }
        return;
    case Kind::String:
        out += str_;
        return;
    case Kind::Custom:
        u_.custom.write(out, u_.custom.value, fmtSpec);
        return;
    }
}

void AppendFormatArray(std::string& out, std::string_view fmt, std::span<const FormatArg> args) {
    const size_t len = fmt.size();
    size_t pos = 0;
    std::string fmtSpec;
    while (pos < len) {
        char ch = fmt[pos];
        if (ch == '}') {
            if (pos + 1 < len && fmt[pos + 1] == '}') {
                out += '}';
                pos += 2;
                continue;
            }
            throw FormatException(kBadFormat);
        }
        if (ch != '{') {
            // Copies the whole literal run up to the next brace in one step.
            size_t next = fmt.find_first_of("{}", pos);
            if (next == std::string_view::npos) {
                next = len;
            }
            out.append(fmt.substr(pos, next - pos));
            pos = next;
            continue;
        }
        if (pos + 1 < len && fmt[pos + 1] == '{') {
            out += '{';
            pos += 2;
            continue;
        }
        // A format item: {index[,alignment][:formatString]}
        ++pos;
        if (pos >= len || !IsDigit(fmt[pos])) {
            throw FormatException(kBadFormat);
        }
        size_t index = 0;
        while (pos < len && IsDigit(fmt[pos])) {
            index = index * 10 + (fmt[pos] - '0');
            ++pos;
            // Testing inside the loop keeps the index from overflowing on a long run of digits.
            if (index >= 1000000) {
                throw FormatException(kBadFormat);
            }
        }
        while (pos < len && fmt[pos] == ' ') {
            ++pos;
        }
        if (index >= args.size()) {
            throw FormatException(kBadIndex);
        }
        bool leftAlign = false;
        size_t width = 0;
        if (pos < len && fmt[pos] == ',') {
            ++pos;
            while (pos < len && fmt[pos] == ' ') {
                ++pos;
            }
            if (pos < len && fmt[pos] == '-') {
                leftAlign = true;
                ++pos;
            }
            if (pos >= len || !IsDigit(fmt[pos])) {
                throw FormatException(kBadFormat);
            }
            while (pos < len && IsDigit(fmt[pos])) {
                width = width * 10 + (fmt[pos] - '0');
                ++pos;
                if (width >= 1000000) {
                    throw FormatException(kBadFormat);
                }
            }
            while (pos < len && fmt[pos] == ' ') {
                ++pos;
            }
        }
        // The buffer is reused between items; without clearing, an item without a colon would
        // inherit the previous specifier.
        fmtSpec.clear();
        if (pos < len && fmt[pos] == ':') {
            ++pos;
            while (true) {
                if (pos >= len) {
                    throw FormatException(kBadFormat);
                }
                char c = fmt[pos++];
                if (c == '{') {
                    if (pos < len && fmt[pos] == '{') {
                        ++pos;
                    } else {
                        throw FormatException(kBadFormat);
                    }
                } else if (c == '}') {
                    // A doubled brace is a literal part of the specifier, and it is matched from
                    // the left: "{0:F2}}}" yields the specifier "F2}", which a number rejects.
                    if (pos < len && fmt[pos] == '}') {
                        ++pos;
                    } else {
                        // Steps back onto the closing brace, so that the check below serves items
                        // with and without a specifier.
                        --pos;
                        break;
                    }
                }
                fmtSpec += c;
            }
        }
        if (pos >= len || fmt[pos] != '}') {
            throw FormatException(kBadFormat);
        }
        ++pos;
        // Marks where this item's text begins, so that it can be measured and shifted without
        // touching earlier output.
        size_t start = out.size();
        args[index].Write(out, fmtSpec);
        if (width > 0) {
            size_t written = Text::Utf16Length(std::string_view(out).substr(start));
            // Text longer than the width is never cut. "1.50" in a width of 6 gets two spaces, in
            // front by default and behind for a negative alignment.
            if (written < width) {
                if (leftAlign) {
                    out.append(width - written, ' ');
                } else {
                    out.insert(start, width - written, ' ');
                }
            }
        }
    }
}

std::string FormatArray(std::string_view fmt, std::span<const FormatArg> args) {
    std::string out;
    // A rough guess that only saves reallocations; the result may be longer.
    out.reserve(fmt.size() + 16 * args.size());
    AppendFormatArray(out, fmt, args);
    return out;
}

std::string FormatArray(std::string_view fmt, const std::vector<FormatArg>& args) {
    // An empty vector gives an empty span, with which plain text still works but any item throws
    // for its index.
    return FormatArray(fmt, std::span<const FormatArg>(args.data(), args.size()));
}

std::string FormatArray(std::string_view fmt, const std::vector<std::string>& args) {
    std::vector<FormatArg> list(args.begin(), args.end());
    return FormatArray(fmt, list);
}

// An empty specifier gives at most 15 significant digits, so 0.1 + 0.2 reads "0.3"; "R" gives text
// that parses back to the same value.
std::string ToString(double v, std::string_view fmtSpec) {
    std::string out;
    AppendFloating(out, v, fmtSpec);
    return out;
}

// Kept apart from the double form: 0.1f gives "0.1" here, but widened to double it would read
// 0.100000001490116.
std::string ToString(float v, std::string_view fmtSpec) {
    std::string out;
    AppendFloating(out, v, fmtSpec);
    return out;
}

std::string ToString(bool v) {
    return v ? "True" : "False";
}

} // namespace Runtime
