#pragma once
// Number texts in the invariant culture's general form, as the boxed values' text form and the
// JSON writer need them: "G" with a precision (1E+15, 1E-05, 2.5), and the round-trip form that
// uses 15 significant digits for a double (7 for a float) when that reads back as the same value,
// else 17 (9).

#include <string>

namespace Runtime::NumberText {

// The general form with `precision` significant digits (trailing zeros dropped). Not-a-number and
// the infinities give "NaN", "Infinity" and "-Infinity".
std::string General(double value, int precision);
void AppendGeneral(std::string& out, double value, int precision);
// The round-trip forms.
void AppendRoundTrip(std::string& out, double value);
void AppendRoundTrip(std::string& out, float value);

} // namespace Runtime::NumberText
