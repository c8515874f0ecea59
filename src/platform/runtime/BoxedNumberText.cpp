#include "platform/runtime/BoxedNumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

namespace Runtime::NumberText {

namespace {

// Decimal digits (no leading zeros, no point) and exponent e: value = d.ddd x 10^e.
struct Digits {
    char d[40];
    int n = 0;
    int exp = 0;
    bool negative = false;
};

// Parses the scientific text of to_chars ("-1.2345e+06") into digits and exponent, dropping
// trailing zeros.
void FromScientific(const char* first, const char* last, Digits& out) {
    const char* p = first;
    if (*p == '-') {
        out.negative = true;
        ++p;
    }
    for (; p < last && *p != 'e'; ++p)
        if (*p != '.')
            out.d[out.n++] = *p;
    int e = 0;
    if (p < last) {
        ++p;
        bool neg = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        for (; p < last; ++p)
            e = e * 10 + (*p - '0');
        if (neg)
            e = -e;
    }
    out.exp = e;
    while (out.n > 1 && out.d[out.n - 1] == '0')
        --out.n;
}

template <class F>
void Shortest(F value, Digits& out) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    FromScientific(buf, r.ptr, out);
}

template <class F>
void WithPrecision(F value, int precision, Digits& out) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, precision - 1);
    FromScientific(buf, r.ptr, out);
}

void Shape(std::string& out, const Digits& g, int precision) {
    if (g.n == 1 && g.d[0] == '0') {
        out += '0';
        return;
    }
    if (g.negative)
        out += '-';
    int e = g.exp;
    if (e > -5 && e < precision) {
        if (e < 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-e - 1), '0');
            out.append(g.d, static_cast<std::size_t>(g.n));
        } else if (g.n <= e + 1) {
            out.append(g.d, static_cast<std::size_t>(g.n));
            out.append(static_cast<std::size_t>(e + 1 - g.n), '0');
        } else {
            out.append(g.d, static_cast<std::size_t>(e + 1));
            out += '.';
            out.append(g.d + e + 1, static_cast<std::size_t>(g.n - e - 1));
        }
        return;
    }
    out += g.d[0];
    if (g.n > 1) {
        out += '.';
        out.append(g.d + 1, static_cast<std::size_t>(g.n - 1));
    }
    out += 'E';
    out += e < 0 ? '-' : '+';
    int a = e < 0 ? -e : e;
    if (a < 10)
        out += '0';
    char buf[8];
    auto r = std::to_chars(buf, buf + sizeof buf, a);
    out.append(buf, r.ptr);
}

bool NonFinite(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "NaN";
        return true;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-Infinity" : "Infinity";
        return true;
    }
    return false;
}

// The digits read back as the same value.
template <class F>
bool ReadsBack(const Digits& g, F value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%c.%se%d", g.negative ? "-" : "", g.d[0],
                  std::string(g.d + 1, g.d + g.n).c_str(), g.exp);
    F back{};
    std::from_chars(buf, buf + std::strlen(buf), back);
    return back == value;
}

bool SameDigits(const Digits& a, const Digits& b) {
    return a.n == b.n && a.exp == b.exp && std::memcmp(a.d, b.d, static_cast<std::size_t>(a.n)) == 0;
}

template <class F>
void RoundTrip(std::string& out, F value, int shortP, int longP) {
    if (NonFinite(out, static_cast<double>(value)))
        return;
    Digits g;
    if (std::fabs(static_cast<double>(value)) < static_cast<double>(std::numeric_limits<F>::min()) &&
        value != 0) {
        // Subnormals carry fewer digits than their type: try the short form and check it.
        WithPrecision(value, shortP, g);
        if (!ReadsBack(g, value)) {
            g = Digits();
            WithPrecision(value, longP, g);
            Shape(out, g, longP);
            return;
        }
        Shape(out, g, shortP);
        return;
    }
    Shortest(value, g);
    // The shortest text that reads back has at most shortP digits exactly when the shortP-digit
    // general form reads back. For a double the two then agree. A float's steps are wider than
    // those of its seven-digit decimals in places (from 2^33 on), so a shorter text can read back
    // while the seven-digit form is another number, which also reads back: that form is written.
    if (g.n <= shortP) {
        if constexpr (std::is_same_v<F, float>) {
            if (g.n < shortP) {
                Digits s;
                WithPrecision(value, shortP, s);
                if (!SameDigits(s, g)) {
                    if (ReadsBack(s, value)) {
                        Shape(out, s, shortP);
                    } else {
                        Digits l;
                        WithPrecision(value, longP, l);
                        Shape(out, l, longP);
                    }
                    return;
                }
            }
        }
        Shape(out, g, shortP);
        return;
    }
    Digits l;
    WithPrecision(value, longP, l);
    Shape(out, l, longP);
}

} // namespace

void AppendGeneral(std::string& out, double value, int precision) {
    if (NonFinite(out, value))
        return;
    Digits g;
    Shortest(value, g);
    if (g.n > precision) {
        g = Digits();
        WithPrecision(value, precision, g);
    }
    Shape(out, g, precision);
}

std::string General(double value, int precision) {
    std::string out;
    AppendGeneral(out, value, precision);
    return out;
}

void AppendRoundTrip(std::string& out, double value) {
    RoundTrip(out, value, 15, 17);
}

void AppendRoundTrip(std::string& out, float value) {
    RoundTrip(out, value, 7, 9);
}

} // namespace Runtime::NumberText
