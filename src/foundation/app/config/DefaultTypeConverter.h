#pragma once
// The converter every configuration asks last: primitives, dates and strings by the general
// conversion (invariant culture); bools also from "yes"/"no"; versions; colours from HTML colour
// text ("#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" or a colour name); 2-, 3- and 4-component vectors
// and rectangles from texts such as "(1, 2, 3)".

#include <optional>
#include <string_view>

#include "foundation/app/config/ITypeConverter.h"
#include "platform/engine/Color.h"

namespace Orbina::Modules::Configurations {

class DefaultTypeConverter : public ITypeConverter {
public:
    bool Support(const Runtime::TypeInfo& type) const override;
    Runtime::Boxed Convert(const Runtime::TypeInfo& type, const Runtime::Boxed& value) const override;

    // True for bool, char, the integers, the floats, decimal, date-time and string.
    static bool IsPrimitiveTarget(const Runtime::TypeInfo& type);
    // The general conversion of a value to one of those types; texts parse (white space around
    // allowed), numbers format in the invariant culture. FormatException, OverflowException or
    // InvalidCastException when it does not convert.
    static Runtime::Boxed ChangeType(const Runtime::Boxed& value, const Runtime::TypeInfo& type);
    // The colour of an HTML colour text; nothing when it is not one.
    static std::optional<Engine::Color> ParseHtmlColor(std::string_view text);
};

} // namespace Orbina::Modules::Configurations
