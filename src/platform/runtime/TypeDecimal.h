#pragma once
// The 128-bit decimal of the data tables. Nothing in the system computes with decimals; they are
// carried, converted and written as doubles, so a double-backed stand-in keeps their arithmetic
// honest about what it is.

#include <compare>

namespace Runtime {

struct Decimal {
    double value = 0;

    constexpr Decimal() = default;
    constexpr explicit Decimal(double v) : value(v) {}
    constexpr explicit operator double() const { return value; }
    friend constexpr auto operator<=>(const Decimal&, const Decimal&) = default;
};

} // namespace Runtime
