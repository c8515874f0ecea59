/*
 * Run-time half of the casts: the two throwers that CastTo ends in when a value does not fit, and
 * the empty value of a type known only by its TypeInfo.
 */
#include "foundation/app/BoxedCast.h"

namespace Orbina::App::detail {

// CastTo deals with null before it gets here, so the message names the type of a real value.
void ThrowInvalidCast(const Runtime::Boxed& value, const Runtime::TypeInfo& target) {
    throw Runtime::InvalidCastException("Cannot convert '" + value.Type().FullName() + "' to '" +
                                        target.FullName() + "'.");
}

void ThrowNullToValueType(const Runtime::TypeInfo& target) {
    throw Runtime::NullReferenceException("The value is null and " + target.FullName() + " is a value type.");
}

// The tests run from general to special: reference types leave first with null, and enums leave
// before the switch so that their zero keeps the enum's own type.
Runtime::Boxed DefaultOf(const Runtime::TypeInfo& type) {
    using Runtime::Boxed;
    using Runtime::BoxedKind;
    if (!type.IsValueType())
        return Boxed();
    if (type.IsEnum())
        return Boxed::Enum(type, 0);
    if (type.Kind() == Runtime::TypeKind::Primitive || type.Kind() == Runtime::TypeKind::Date) {
        // Each zero is boxed at its exact width because CastTo compares kinds without converting:
        // an Int32 zero cast to std::int16_t would throw.
        switch (type.Primitive()) {
        case BoxedKind::Bool:
            return Boxed(false);
        case BoxedKind::Char:
            return Boxed(char16_t{0});
        case BoxedKind::SByte:
            return Boxed(std::int8_t{0});
        case BoxedKind::Byte:
            return Boxed(std::uint8_t{0});
        case BoxedKind::Int16:
            return Boxed(std::int16_t{0});
        case BoxedKind::UInt16:
            return Boxed(std::uint16_t{0});
        case BoxedKind::Int32:
            return Boxed(std::int32_t{0});
        case BoxedKind::UInt32:
            return Boxed(std::uint32_t{0});
        case BoxedKind::Int64:
            return Boxed(std::int64_t{0});
        case BoxedKind::UInt64:
            return Boxed(std::uint64_t{0});
        case BoxedKind::Single:
            return Boxed(0.0f);
        case BoxedKind::Double:
            return Boxed(0.0);
        case BoxedKind::Decimal:
            return Boxed(Runtime::Decimal{});
        case BoxedKind::Date:
            return Boxed(Runtime::DateTime());
        default:
            return Boxed();
        }
    }
    if (type.DefaultConstructor() != nullptr)
        return type.CreateInstance();
    // A value type without a default constructor ends as null too.
    return Boxed();
}

} // namespace Orbina::App::detail
