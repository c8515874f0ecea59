/*
 * Converts one boxed value by choosing a branch from the target type: primitives, dates and
 * strings go through ChangeType, while versions, colours and vectors are parsed from text or
 * returned unchanged when they already have that type. Support and Convert test the same set of
 * types, so a new target must be added to both. Types are compared by address, which relies on
 * TypeOf giving one object per type. The converter holds no state, and failures leave as
 * exceptions.
 */
#include "foundation/app/config/DefaultTypeConverter.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/EngineTypes.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Text.h"
#include "platform/runtime/VersionType.h"

namespace Orbina::Modules::Configurations {

using Runtime::Boxed;
using Runtime::BoxedKind;
using Runtime::Text;
using Runtime::TypeInfo;
using Runtime::TypeOf;

namespace {

constexpr std::string_view kCannotConvert = "This value \"{0}\" cannot be converted to the type \"{1}\"";

// Never returns, so callers need no return after it. The inner exception, when given, keeps the
// original cause.
[[noreturn]] void FailConvert(const Boxed& value, const TypeInfo& type, std::exception_ptr inner = nullptr) {
    throw Runtime::FormatException(Runtime::Format(kCannotConvert, value, type.Name()), inner);
}

bool IsVectorTarget(const TypeInfo& type) {
    return &type == &TypeOf<Engine::Vector2>() || &type == &TypeOf<Engine::Vector3>() ||
           &type == &TypeOf<Engine::Vector4>() || &type == &TypeOf<Engine::Rect>();
}

// Call it only for types that passed IsVectorTarget, because any type other than Vector2 and
// Vector3 counts as 4.
int ComponentCount(const TypeInfo& type) {
    if (&type == &TypeOf<Engine::Vector2>())
        return 2;
    if (&type == &TypeOf<Engine::Vector3>())
        return 3;
    return 4; // Vector4 and Rect
}

// For a Vector3, "(1, 2, 3)" loses its parentheses and splits into "1", " 2" and " 3"; the spaces
// are left to ToSingle. Empty pieces are dropped before counting, so "1,,2" still makes a Vector2.
Boxed ParseVector(const Boxed& value, const TypeInfo& type) {
    std::string text = Text::Trim(value.StringView());
    // One "(" at the start and one ")" at the end go.
    if (!text.empty() && text.front() == '(')
        text.erase(0, 1);
    if (!text.empty() && text.back() == ')')
        text.pop_back();
    const std::vector<std::string> pieces =
        Text::Split(text, U',', Runtime::StringSplitOptions::RemoveEmptyEntries);
    // The exact count also keeps the index into f below 4 in the loop that follows.
    if (static_cast<int>(pieces.size()) != ComponentCount(type))
        FailConvert(value, type);
    float f[4] = {0, 0, 0, 0};
    try {
        for (size_t i = 0; i < pieces.size(); ++i)
            f[i] = Boxed(pieces[i]).ToSingle();
    } catch (...) {
        FailConvert(value, type, std::current_exception());
    }
    if (&type == &TypeOf<Engine::Vector2>())
        return Runtime::Box(Engine::Vector2(f[0], f[1]));
    if (&type == &TypeOf<Engine::Vector3>())
        return Runtime::Box(Engine::Vector3(f[0], f[1], f[2]));
    if (&type == &TypeOf<Engine::Vector4>())
        return Runtime::Box(Engine::Vector4(f[0], f[1], f[2], f[3]));
    return Runtime::Box(Engine::Rect(f[0], f[1], f[2], f[3]));
}

// Gives -1 for a character that is not a hex digit, which ParseHtmlColor uses to reject the text.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

struct NamedColor {
    std::string_view name;
    // Red is in the highest byte and alpha in the lowest: orange, 0xFFA500FF, is red 255, green
    // 165, blue 0, alpha 255.
    std::uint32_t rgba;
};

// The colour names HTML colour text accepts here, with their CSS values.
constexpr NamedColor kNamedColors[] = {
    {"red", 0xFF0000FF},       {"cyan", 0x00FFFFFF},   {"blue", 0x0000FFFF},    {"darkblue", 0x00008BFF},
    {"lightblue", 0xADD8E6FF}, {"purple", 0x800080FF}, {"yellow", 0xFFFF00FF},  {"lime", 0x00FF00FF},
    {"fuchsia", 0xFF00FFFF},   {"white", 0xFFFFFFFF},  {"silver", 0xC0C0C0FF},  {"grey", 0x808080FF},
    {"gray", 0x808080FF},      {"black", 0x000000FF},  {"orange", 0xFFA500FF},  {"brown", 0xA52A2AFF},
    {"maroon", 0x800000FF},    {"green", 0x008000FF},  {"olive", 0x808000FF},   {"navy", 0x000080FF},
    {"teal", 0x008080FF},      {"aqua", 0x00FFFFFF},   {"magenta", 0xFF00FFFF},
};

// Scales each byte to the range 0 to 1, so 0xFF becomes exactly 1 and 0x80 about 0.502.
Engine::Color FromRgba(std::uint32_t rgba) {
    return Engine::Color(
        static_cast<float>((rgba >> 24) & 0xFF) / 255.0f, static_cast<float>((rgba >> 16) & 0xFF) / 255.0f,
        static_cast<float>((rgba >> 8) & 0xFF) / 255.0f, static_cast<float>(rgba & 0xFF) / 255.0f);
}

} // namespace

bool DefaultTypeConverter::IsPrimitiveTarget(const TypeInfo& type) {
    if (type.Kind() == Runtime::TypeKind::String || type.Kind() == Runtime::TypeKind::Date)
        return true;
    if (type.Kind() != Runtime::TypeKind::Primitive)
        return false;
    const BoxedKind k = type.Primitive();
    // A range test that depends on the order of BoxedKind. A kind placed between Bool and String
    // counts as supported, and without a case in ChangeType it ends in InvalidCastException.
    return k >= BoxedKind::Bool && k <= BoxedKind::String;
}

bool DefaultTypeConverter::Support(const TypeInfo& type) const {
    return IsPrimitiveTarget(type) || &type == &TypeOf<Runtime::Version>() ||
           &type == &TypeOf<Engine::Color>() || IsVectorTarget(type);
}

Boxed DefaultTypeConverter::ChangeType(const Boxed& value, const TypeInfo& type) {
    switch (type.Primitive()) {
    case BoxedKind::Bool:
        return Boxed(value.ToBoolean());
    case BoxedKind::Char:
        return Boxed(value.ToChar());
    case BoxedKind::SByte:
        return Boxed(value.ToSByte());
    case BoxedKind::Byte:
        return Boxed(value.ToByte());
    case BoxedKind::Int16:
        return Boxed(value.ToInt16());
    case BoxedKind::UInt16:
        return Boxed(value.ToUInt16());
    case BoxedKind::Int32:
        return Boxed(value.ToInt32());
    case BoxedKind::UInt32:
        return Boxed(value.ToUInt32());
    case BoxedKind::Int64:
        return Boxed(value.ToInt64());
    case BoxedKind::UInt64:
        return Boxed(value.ToUInt64());
    case BoxedKind::Single:
        return Boxed(value.ToSingle());
    case BoxedKind::Double:
        return Boxed(value.ToDouble());
    case BoxedKind::Decimal:
        return Boxed(value.ToDecimal());
    case BoxedKind::Date:
        // Only texts are parsed; other values must unbox as a date.
        if (value.IsString())
            return Boxed(Runtime::DateTime::Parse(value.StringView()));
        return Boxed(Runtime::UnboxDate(value));
    case BoxedKind::String:
        return value.IsString() ? value : Boxed(value.ToString());
    default:
        throw Runtime::InvalidCastException("Invalid cast to " + type.FullName() + ".");
    }
}

std::optional<Engine::Color> DefaultTypeConverter::ParseHtmlColor(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    if (text.front() == '#') {
        const std::string_view hex = text.substr(1);
        std::uint32_t digits[8];
        // Stopping at 8 keeps the writes inside digits; longer texts are turned away by the size
        // switch below.
        for (size_t i = 0; i < hex.size() && i < 8; ++i) {
            const int d = HexDigit(hex[i]);
            if (d < 0)
                return std::nullopt;
            digits[i] = static_cast<std::uint32_t>(d);
        }
        switch (hex.size()) {
        case 3:
        case 4: {
            std::uint32_t rgba = 0;
            for (size_t i = 0; i < 4; ++i) {
                // Each digit is doubled and a missing alpha digit counts as F: "#F80" builds 0xFF,
                // 0xFF88, 0xFF8800 and finally 0xFF8800FF.
                const std::uint32_t d = i < hex.size() ? digits[i] : 0xF;
                rgba = (rgba << 8) | (d << 4) | d;
            }
            return FromRgba(rgba);
        }
        case 6:
        case 8: {
            std::uint32_t rgba = 0;
            for (size_t i = 0; i < 8; ++i)
                rgba = (rgba << 4) | (i < hex.size() ? digits[i] : 0xF);
            return FromRgba(rgba);
        }
        default:
            return std::nullopt;
        }
    }
    // Names match in any letter case, but the text is not trimmed first.
    for (const auto& named : kNamedColors) {
        if (Text::EqualsOrdinalIgnoreCase(named.name, text))
            return FromRgba(named.rgba);
    }
    return std::nullopt;
}

Boxed DefaultTypeConverter::Convert(const TypeInfo& type, const Boxed& value) const {
    // Null fails for each target type, string included. ConfigurationBase's typed reads replace
    // null by the default before they convert.
    if (value.IsNull())
        FailConvert(value, type);
    if (IsPrimitiveTarget(type)) {
        // Texts for bool are settled completely here and never reach ToBoolean: " Yes " gives
        // true, while the text "1" throws. A boxed number still goes on to ChangeType.
        if (type.Primitive() == BoxedKind::Bool && value.IsString()) {
            const std::string word = Text::ToLowerInvariant(Text::Trim(value.StringView()));
            if (word == "yes" || word == "true")
                return Boxed(true);
            if (word == "no" || word == "false")
                return Boxed(false);
            throw Runtime::FormatException();
        }
        return ChangeType(value, type);
    }
    if (&type == &TypeOf<Runtime::Version>()) {
        if (value.TryGet<Runtime::Version>() != nullptr)
            return value;
        if (!value.IsString())
            FailConvert(value, type);
        try {
            return Runtime::Box(Runtime::Version::Parse(value.StringView()));
        } catch (...) {
            FailConvert(value, type, std::current_exception());
        }
    }
    if (&type == &TypeOf<Engine::Color>()) {
        if (value.TryGet<Engine::Color>() != nullptr)
            return value;
        if (!value.IsString())
            FailConvert(value, type);
        if (auto color = ParseHtmlColor(value.StringView()))
            return Runtime::Box(*color);
        FailConvert(value, type);
    }
    if (IsVectorTarget(type)) {
        // The type must match exactly: a boxed Vector2 asked for as a Vector3 is not a string
        // either, so it fails on the next check.
        if (value.IsObject() && &value.Type() == &type)
            return value;
        if (!value.IsString())
            FailConvert(value, type);
        return ParseVector(value, type);
    }
    // Reached only for types that Support refuses, so ConvertTo, which asks Support first, does
    // not get here with this converter.
    throw Runtime::NotSupportedException(Runtime::Format(kCannotConvert, value, type.Name()));
}

} // namespace Orbina::Modules::Configurations
