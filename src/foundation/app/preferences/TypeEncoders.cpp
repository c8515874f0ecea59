/*
 * Turns boxed values into text and back through three encoders: one for primitives and strings,
 * one for versions, and one that goes through JSON. A caller picks an encoder by asking IsSupport
 * about a type, and must decode with the encoder that wrote the text, since their text forms
 * differ. The methods share no state. A value or type that an encoder turns down ends in
 * NotSupportedException.
 */
#include "foundation/app/config/DefaultTypeConverter.h"
#include "foundation/app/preferences/ITypeEncoder.h"
#include "foundation/json/OBJson.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/VersionType.h"

namespace Orbina::Prefs {

using Modules::Configurations::DefaultTypeConverter;
using Runtime::Boxed;
using Runtime::BoxedKind;
using Runtime::TypeInfo;

namespace {
[[noreturn]] void Unsupported() {
    throw Runtime::NotSupportedException("The encoder does not support the type.");
}
} // namespace

bool PrimitiveTypeEncoder::IsSupport(const TypeInfo& type) const {
    return DefaultTypeConverter::IsPrimitiveTarget(type);
}

// Chooses by the kind of the value alone, without asking IsSupport, so a kind that has no case
// here throws.
std::string PrimitiveTypeEncoder::Encode(const Boxed& value) const {
    switch (value.Kind()) {
    case BoxedKind::Single:
    case BoxedKind::Double:
        // The round-trip form, so a stored number reads back equal.
        return Runtime::Format("{0:R}", value);
    case BoxedKind::Bool:
    case BoxedKind::Char:
    case BoxedKind::SByte:
    case BoxedKind::Byte:
    case BoxedKind::Int16:
    case BoxedKind::UInt16:
    case BoxedKind::Int32:
    case BoxedKind::UInt32:
    case BoxedKind::Int64:
    case BoxedKind::UInt64:
    case BoxedKind::Decimal:
    case BoxedKind::Date:
    case BoxedKind::String:
        return value.ToString();
    default:
        Unsupported();
    }
}

Boxed PrimitiveTypeEncoder::Decode(const TypeInfo& type, std::string_view input) const {
    if (!IsSupport(type))
        Unsupported();
    // A string target takes the text as it stands, so empty text comes back as an empty string and
    // not as a failed conversion.
    if (type.Kind() == Runtime::TypeKind::String)
        return Boxed(input);
    return DefaultTypeConverter::ChangeType(Boxed(input), type);
}

bool VersionTypeEncoder::IsSupport(const TypeInfo& type) const {
    // Compares addresses, not names, so it relies on TypeOf giving one TypeInfo object per type.
    return &type == &Runtime::TypeOf<Runtime::Version>();
}

std::string VersionTypeEncoder::Encode(const Boxed& value) const {
    if (const auto* version = value.TryGet<Runtime::Version>())
        return version->ToString();
    Unsupported();
}

Boxed VersionTypeEncoder::Decode(const TypeInfo& type, std::string_view input) const {
    if (!IsSupport(type))
        Unsupported();
    // Empty text means no version and gives an empty box, so Parse is not asked to read it.
    if (input.empty())
        return Boxed();
    return Runtime::Box(Runtime::Version::Parse(input));
}

bool JsonTypeEncoder::IsSupport(const TypeInfo& type) const {
    // Kinds without a case are accepted, String among them, so the order in which encoders are
    // asked decides which one gets a string. Of the primitives only Decimal passes.
    switch (type.Kind()) {
    case Runtime::TypeKind::Array:
    case Runtime::TypeKind::List:
    case Runtime::TypeKind::Dictionary:
        return false;
    case Runtime::TypeKind::Primitive:
        return type.Primitive() == BoxedKind::Decimal;
    default:
        return true;
    }
}

std::string JsonTypeEncoder::Encode(const Boxed& value) const {
    // The serializer's own exceptions are wrapped too, with the cause kept inside, so a caller has
    // one type to catch.
    try {
        return OBJson::Serialize(value);
    } catch (...) {
        throw Runtime::NotSupportedException(std::string(), std::current_exception());
    }
}

Boxed JsonTypeEncoder::Decode(const TypeInfo& type, std::string_view input) const {
    try {
        std::optional<OBJsonObject> json = OBJson::Deserialize(input);
        if (!json)
            return Boxed();
        // Converting inside the try means that well-formed JSON which does not fit the type fails
        // the same way as malformed text.
        return json->To(type);
    } catch (...) {
        throw Runtime::NotSupportedException(std::string(), std::current_exception());
    }
}

} // namespace Orbina::Prefs
