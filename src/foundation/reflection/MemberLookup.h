#pragma once
// Member lookups by name over the type registry, shared by the access helpers.
//
// A look on one type sees the members that type declares and fit the binding flags, then the
// public instance members its base classes declare (the registry's non-public mark stands for
// private, so a base's non-public members stay out of sight). A derived method hides a base method
// with the same parameter types.

#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/runtime/TypeRegistry.h"

namespace Orbina::App::Extensions {

enum class BindingFlags : std::uint32_t {
    Default = 0,
    Instance = 4,
    Static = 8,
    Public = 16,
    NonPublic = 32,
};
constexpr BindingFlags operator|(BindingFlags a, BindingFlags b) {
    return static_cast<BindingFlags>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool HasFlag(BindingFlags set, BindingFlags f) {
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(f)) != 0;
}
constexpr BindingFlags AllMembers =
    BindingFlags::Instance | BindingFlags::Static | BindingFlags::Public | BindingFlags::NonPublic;

namespace detail {

bool Fits(const Runtime::MemberInfo& member, BindingFlags flags);
// Every method of the name one look on `type` sees.
std::vector<const Runtime::MethodInfo*> LookMethods(const Runtime::TypeInfo& type, std::string_view name,
                                                    BindingFlags flags);
// The field (or property) of the name one look on `type` sees; null when there is none.
const Runtime::FieldInfo* LookField(const Runtime::TypeInfo& type, std::string_view name, BindingFlags flags);
const Runtime::FieldInfo* LookProperty(const Runtime::TypeInfo& type, std::string_view name,
                                       BindingFlags flags);
bool SameParameters(const Runtime::MethodInfo& m, std::span<const Runtime::TypeInfo* const> types);

// The object's registered type; NullReferenceException for null.
const Runtime::TypeInfo& TypeOfTarget(const Runtime::Boxed& o);
[[noreturn]] void ThrowNullReference();
[[noreturn]] void ThrowInvalidCast();

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

// A cast of a non-null result to T: the value must already be a T (no conversion between kinds).
// InvalidCastException otherwise.
template <class T>
T CastTo(const Runtime::Boxed& v) {
    if constexpr (std::is_same_v<T, Runtime::Boxed>) {
        return v;
    } else if constexpr (IsSharedPtr<T>::value) {
        if (auto p = v.As<typename T::element_type>())
            return p;
    } else if constexpr (std::is_enum_v<T>) {
        if (v.Kind() == Runtime::BoxedKind::Enum && &v.Type() == &Runtime::TypeOf<T>())
            return static_cast<T>(v.RawInt64());
    } else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string> ||
                         std::is_same_v<T, Runtime::DateTime> || std::is_same_v<T, Runtime::Decimal>) {
        if (v.Kind() == Runtime::TypeOf<T>().Primitive())
            return Runtime::Unbox<T>(v);
    } else {
        if (const T* p = v.TryGet<T>())
            return *p;
    }
    ThrowInvalidCast();
}

} // namespace detail

} // namespace Orbina::App::Extensions
