#pragma once
// Number text for the math types' ToString forms: fixed decimals, invariant (no locale).

#include <initializer_list>
#include <string>

namespace Engine::MathFormat {

// f with exactly `decimals` digits after the point, e.g. Fixed(1.0f, 2) == "1.00".
std::string Fixed(float f, int decimals);
// "(a, b, ...)" with each value Fixed to `decimals`.
std::string Tuple(std::initializer_list<float> values, int decimals);

} // namespace Engine::MathFormat
