/*
 * Turns floats into decimal text by rounding the digit string itself, so no second binary rounding
 * can creep in; Tuple joins such numbers in parentheses.
 */
#include "platform/engine/MathFormat.h"

#include <charconv>
#include <cmath>

namespace Engine::MathFormat {

std::string Fixed(float f, int decimals) {
    if (std::isnan(f)) {
        return "NaN";
    }
    if (std::isinf(f)) {
        return f > 0 ? "Infinity" : "-Infinity";
    }
    // 150 fractional digits hold any float exactly, so the rounding below sees the true value;
    // a half rounds away from zero, as the runtime's fixed-point number format does.
    char buf[256];
    // The largest float has 39 integer digits, so with sign, point and 150 decimals the text needs
    // 191 characters and fits the buffer.
    auto res = std::to_chars(buf, buf + sizeof(buf), static_cast<double>(f), std::chars_format::fixed, 150);
    if (res.ec != std::errc{}) {
        return "NaN";
    }
    std::string exact(buf, res.ptr);
    // The sign is set aside and put back at the end even if the digits round to zero: -0.001 with
    // 2 decimals gives "-0.00".
    bool negative = exact[0] == '-';
    if (negative) {
        exact.erase(0, 1);
    }
    std::size_t point = exact.find('.');
    std::string digits = exact.substr(0, point) + exact.substr(point + 1, static_cast<std::size_t>(decimals));
    // Looking at the first dropped digit is enough, as a half goes up: 0.125 with 2 decimals gives
    // "0.13". Keep decimals within 0 to 149 so that this digit exists.
    bool roundUp = exact[point + 1 + static_cast<std::size_t>(decimals)] >= '5';
    if (roundUp) {
        int i = static_cast<int>(digits.size()) - 1;
        for (; i >= 0; --i) {
            if (digits[static_cast<std::size_t>(i)] == '9') {
                digits[static_cast<std::size_t>(i)] = '0';
            } else {
                ++digits[static_cast<std::size_t>(i)];
                break;
            }
        }
        // The carry ran past the first digit: 9.996 with 2 decimals goes from "999" to "000" to
        // "1000", and the longer integer part then gives "10.00".
        if (i < 0) {
            digits.insert(digits.begin(), '1');
        }
    }
    std::size_t intLen = digits.size() - static_cast<std::size_t>(decimals);
    std::string out = negative ? "-" : "";
    out.append(digits, 0, intLen);
    if (decimals > 0) {
        out += '.';
        out.append(digits, intLen, std::string::npos);
    }
    return out;
}

std::string Tuple(std::initializer_list<float> values, int decimals) {
    std::string s = "(";
    bool first = true;
    for (float v : values) {
        if (!first) {
            s += ", ";
        }
        first = false;
        s += Fixed(v, decimals);
    }
    s += ')';
    return s;
}

} // namespace Engine::MathFormat
