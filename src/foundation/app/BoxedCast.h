#pragma once
// Strict casts of boxed values to C++ types, as the language's cast of an object to a type: the
// value must already be of that type (no conversion). Used where a converter or a serializer hands
// back an object that the typed getters return as T.
//
//   T CastTo<T>(value)        InvalidCastException when the value is of another type,
//                             NullReferenceException for null into a value type
//   T ElementOrDefault<T>(v)  T's empty value for null, else CastTo<T>
//   Boxed DefaultOf(type)     the empty value of a registered type (0, false, the minimum date,
//                             a default-constructed value type, null for reference types)

#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::App::detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

[[noreturn]] void ThrowInvalidCast(const Runtime::Boxed& value, const Runtime::TypeInfo& target);
[[noreturn]] void ThrowNullToValueType(const Runtime::TypeInfo& target);

template <class T>
T CastTo(const Runtime::Boxed& value) {
    if constexpr (std::is_same_v<T, Runtime::Boxed>) {
        return value;
    } else if constexpr (IsOptional<T>::value) {
        if (value.IsNull())
            return std::nullopt;
        return CastTo<typename T::value_type>(value);
    } else if constexpr (IsSharedPtr<T>::value) {
        using E = typename T::element_type;
        if (value.IsNull())
            return nullptr;
        if (auto p = value.template As<E>())
            return p;
        ThrowInvalidCast(value, Runtime::TypeOf<E>());
    } else if constexpr (std::is_same_v<T, std::string>) {
        // A null string and an empty one are alike where the caller asked for std::string.
        if (value.IsNull())
            return std::string();
        if (!value.IsString())
            ThrowInvalidCast(value, Runtime::TypeOf<T>());
        return std::string(value.StringView());
    } else if constexpr (std::is_enum_v<T>) {
        if (value.IsNull())
            ThrowNullToValueType(Runtime::TypeOf<T>());
        if (value.Kind() != Runtime::BoxedKind::Enum || &value.Type() != &Runtime::TypeOf<T>())
            ThrowInvalidCast(value, Runtime::TypeOf<T>());
        return Runtime::Unbox<T>(value);
    } else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, char16_t> ||
                         std::is_same_v<T, Runtime::Decimal> || std::is_same_v<T, Runtime::DateTime>) {
        if (value.IsNull())
            ThrowNullToValueType(Runtime::TypeOf<T>());
        if (value.Kind() != Runtime::detail::PrimitiveDescribe<T>::kind)
            ThrowInvalidCast(value, Runtime::TypeOf<T>());
        return Runtime::Unbox<T>(value);
    } else {
        if (const T* p = value.template TryGet<T>())
            return *p;
        if (value.IsNull()) {
            if constexpr (std::is_default_constructible_v<T>) {
                if (!Runtime::TypeOf<T>().IsValueType())
                    return T{};
            }
            ThrowNullToValueType(Runtime::TypeOf<T>());
        }
        ThrowInvalidCast(value, Runtime::TypeOf<T>());
    }
}

template <class T>
T ElementOrDefault(const Runtime::Boxed& value) {
    if (value.IsNull())
        return T{};
    return CastTo<T>(value);
}

Runtime::Boxed DefaultOf(const Runtime::TypeInfo& type);

} // namespace Orbina::App::detail
