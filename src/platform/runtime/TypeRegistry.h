#pragma once
// Runtime::TypeRegistry: run-time type information with member lookup by name.
//
// A type declares itself once, next to its definition, in the namespace that holds it:
//
//     namespace Orbina::Modules::Native {
//     struct OpenProtocol { std::string url; int Retries() const; void SetRetries(int); ... };
//     ORBINA_TYPE(OpenProtocol, "Orbina.Modules.Native.OpenProtocol", "orbina_modules") {
//         ORBINA_FIELD(url);
//         ORBINA_PROPERTY(Retries);          // Retries() / SetRetries(v)
//         t.Method<&OpenProtocol::Open>("Open");
//     }
//     } // namespace Orbina::Modules::Native
//
// Enumerations the same way, with ORBINA_ENUM_VALUE(name) (and t.Flags() for flag sets).
// Inside the braces `t` is a TypeBuilder<T>; see its members for bases, interfaces, marks,
// constructors, static members, non-public members (friend the description with
// ORBINA_TYPE_FRIEND) and the JSON ignore mark. Vectors, Array<T>, ordered and standard maps,
// sets, optionals, shared_ptr, strings, the primitives, Decimal and Boxed are known without a
// declaration.
//
// Access through the registry allocates nothing beyond the value it returns: the boxed getters
// box the member, the typed getters and field addresses are plain function pointers that the Lua
// binding can call directly. Keys and credentials are never registered members: nothing by name
// may reach them.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/runtime/Boxed.h"
#include "platform/runtime/Exceptions.h"

namespace Runtime {

// A fixed-length array, kept apart from lists (std::vector) because the mappings treat the two
// differently.
template <class T>
struct Array : std::vector<T> {
    using std::vector<T>::vector;
    Array() = default;
    explicit Array(std::vector<T> v) : std::vector<T>(std::move(v)) {}
};

enum class TypeKind : std::uint8_t {
    Object,    // the root object type (System.Object): any value, Boxed in C++
    Primitive, // bool, char, the integers, float, double, decimal
    String,
    Date,
    Enum,
    Array,      // element type
    List,       // element type
    Set,        // an enumerable that is neither list nor dictionary (element type)
    Dictionary, // key and value types
    Record,     // classes, structs, interfaces
};

enum class MemberFlags : std::uint32_t {
    None = 0,
    NonPublic = 1,
    Static = 2,
    ReadOnly = 4,
    JsonIgnore = 8, // the JSON mapping and writer leave the member out
};
constexpr MemberFlags operator|(MemberFlags a, MemberFlags b) {
    return static_cast<MemberFlags>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool HasFlag(MemberFlags set, MemberFlags f) {
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(f)) != 0;
}

class TypeInfo;
class ScriptStack;
template <class T>
const TypeInfo& TypeOf();

// Common part of fields, properties, methods and constructors.
class MemberInfo {
public:
    const std::string& Name() const { return name_; }
    const TypeInfo& DeclaringType() const { return *declaring_; }
    MemberFlags Flags() const { return flags_; }
    bool IsPublic() const { return !HasFlag(flags_, MemberFlags::NonPublic); }
    bool IsStatic() const { return HasFlag(flags_, MemberFlags::Static); }
    bool IsJsonIgnored() const { return HasFlag(flags_, MemberFlags::JsonIgnore); }

protected:
    std::string name_;
    const TypeInfo* declaring_ = nullptr;
    MemberFlags flags_ = MemberFlags::None;
    template <class>
    friend class TypeBuilder;
};

// A field or a property. `obj` below points to an instance of the declaring type (use
// TypeInfo::CastTo for a derived instance); static members ignore it.
class FieldInfo : public MemberInfo {
public:
    const TypeInfo& FieldType() const { return *type_; }
    // The C++ type of the member as declared (e.g. int, std::shared_ptr<Foo>, std::vector<int>).
    std::type_index CppType() const { return cpp_; }
    bool IsProperty() const { return property_; }
    bool CanRead() const { return getBoxed_ != nullptr; }
    bool CanWrite() const { return setBoxed_ != nullptr && !HasFlag(flags_, MemberFlags::ReadOnly); }
    bool IsReadOnly() const { return !CanWrite(); }

    Boxed GetBoxed(const void* obj) const {
        if (!getBoxed_)
            throw InvalidOperationException("The member '" + name_ + "' cannot be read.");
        return getBoxed_(obj);
    }
    // Converts the value to the member's type (the general conversion for numbers) and stores it.
    void SetBoxed(void* obj, const Boxed& value) const {
        if (!CanWrite())
            throw InvalidOperationException("The member '" + name_ + "' cannot be written.");
        setBoxed_(obj, value);
    }
    // Reads or writes the member on a boxed instance (or on nothing, for a static member).
    Boxed GetValue(const Boxed& target) const;
    void SetValue(const Boxed& target, const Boxed& value) const;

    // Typed access: F must be the member's declared C++ type (InvalidCastException otherwise).
    template <class F>
    F Get(const void* obj) const {
        Check<F>();
        return reinterpret_cast<F (*)(const void*)>(typedGet_)(obj);
    }
    template <class F>
    void Set(void* obj, const F& value) const {
        Check<F>();
        if (!CanWrite())
            throw InvalidOperationException("The member '" + name_ + "' cannot be written.");
        reinterpret_cast<void (*)(void*, const F&)>(typedSet_)(obj, value);
    }
    // The typed thunks themselves, for callers that cache them: F(*)(const void*) and
    // void(*)(void*, const F&); null when the member cannot be read or written.
    template <class F>
    F (*TypedGetter() const)
    (const void*) {
        Check<F>();
        return reinterpret_cast<F (*)(const void*)>(typedGet_);
    }
    template <class F>
    void (*TypedSetter() const)(void*, const F&) {
        Check<F>();
        return CanWrite() ? reinterpret_cast<void (*)(void*, const F&)>(typedSet_) : nullptr;
    }
    // The address of a field (null for properties): direct typed access for hot paths.
    void* Address(void* obj) const { return address_ ? address_(obj) : nullptr; }

    // Typed access from a script host: pushes the value on `s`, or stores the value at index i.
    void ScriptGet(const void* obj, ScriptStack& s) const {
        if (!scriptGet_)
            throw InvalidOperationException("The member '" + name_ + "' cannot be read.");
        scriptGet_(obj, s);
    }
    void ScriptSet(void* obj, ScriptStack& s, int i) const {
        if (!CanWrite())
            throw InvalidOperationException("The member '" + name_ + "' cannot be written.");
        scriptSet_(obj, s, i);
    }

private:
    template <class F>
    void Check() const {
        if (std::type_index(typeid(F)) != cpp_)
            throw InvalidCastException("The member '" + name_ + "' is not of the requested type.");
    }
    const TypeInfo* type_ = nullptr;
    std::type_index cpp_ = typeid(void);
    bool property_ = false;
    Boxed (*getBoxed_)(const void*) = nullptr;
    void (*setBoxed_)(void*, const Boxed&) = nullptr;
    void (*typedGet_)() = nullptr;
    void (*typedSet_)() = nullptr;
    void* (*address_)(void*) = nullptr;
    void (*scriptGet_)(const void*, ScriptStack&) = nullptr;
    void (*scriptSet_)(void*, ScriptStack&, int) = nullptr;
    template <class>
    friend class TypeBuilder;
};
using PropertyInfo = FieldInfo;

// A method or a constructor, one per overload.
class MethodInfo : public MemberInfo {
public:
    // Null for constructors and methods returning nothing (void).
    const TypeInfo* ReturnType() const { return return_; }
    std::span<const TypeInfo* const> ParameterTypes() const { return params_; }
    bool IsConstructor() const { return constructor_; }

    // Calls the method on `obj` (ignored when static) with boxed arguments converted to the
    // parameter types; a wrong count is an ArgumentException. A constructor returns the new
    // instance boxed.
    Boxed Invoke(void* obj, std::span<const Boxed> args) const { return invoke_(obj, args); }
    Boxed Invoke(const Boxed& target, std::span<const Boxed> args) const;

    // The typed thunk R(*)(void* obj, Args...) of a method whose signature is exactly R(Args...)
    // (InvalidCastException otherwise). Constructors: std::shared_ptr<T>(*)(void*, Args...).
    template <class Sig>
    auto Typed() const {
        if (std::type_index(typeid(Sig)) != signature_)
            throw InvalidCastException("The method '" + name_ + "' does not have the requested signature.");
        return TypedCast(static_cast<Sig*>(nullptr));
    }

    // Values of the trailing parameters that a caller may leave out (boxed, last parameters).
    std::span<const Boxed> DefaultArguments() const { return defaults_; }
    std::size_t RequiredParameterCount() const { return params_.size() - defaults_.size(); }

    // A call from a script host: `argc` arguments at indices 0.. of `s` (missing trailing ones
    // take their defaults), read with their exact C++ types; the result, if any, is pushed on
    // `s`. Returns the number of values pushed (0 or 1). `obj` is ignored when static.
    int ScriptCall(void* obj, ScriptStack& s, int argc) const { return scriptCall_(*this, obj, s, argc); }
    // How well the `argc` arguments fit the parameters: -1 not at all, higher is closer.
    int ScriptMatch(ScriptStack& s, int argc) const { return scriptMatch_(*this, s, argc); }

private:
    template <class R, class... A>
    auto TypedCast(R (*)(A...)) const {
        return reinterpret_cast<R (*)(void*, A...)>(typed_);
    }
    const TypeInfo* return_ = nullptr;
    std::vector<const TypeInfo*> params_;
    bool constructor_ = false;
    Boxed (*invoke_)(void*, std::span<const Boxed>) = nullptr;
    void (*typed_)() = nullptr;
    std::type_index signature_ = typeid(void);
    std::vector<Boxed> defaults_;
    int (*scriptCall_)(const MethodInfo&, void*, ScriptStack&, int) = nullptr;
    int (*scriptMatch_)(const MethodInfo&, ScriptStack&, int) = nullptr;
    template <class>
    friend class TypeBuilder;
    friend class TypeInfo;
};
using ConstructorInfo = MethodInfo;

// An event: handlers added and removed by identity (Runtime::Event, or an add and a remove
// operation taking a Runtime::Delegate).
class EventInfo : public MemberInfo {
public:
    // Adds or removes the handler at index i of `s` (a script function or a delegate).
    void ScriptAdd(void* obj, ScriptStack& s, int i) const { scriptAdd_(obj, s, i); }
    void ScriptRemove(void* obj, ScriptStack& s, int i) const { scriptRemove_(obj, s, i); }

private:
    void (*scriptAdd_)(void*, ScriptStack&, int) = nullptr;
    void (*scriptRemove_)(void*, ScriptStack&, int) = nullptr;
    template <class>
    friend class TypeBuilder;
};

struct EnumMember {
    std::string name;
    std::int64_t value;
};

// Operations on container kinds (Array, List, Set, Dictionary), generated for the exact C++ type.
struct ContainerOps {
    std::shared_ptr<void> (*create)() = nullptr;
    std::size_t (*count)(const void*) = nullptr;
    // Calls `each` for every element (sets, lists) or every entry (dictionaries: key, value).
    void (*forEach)(const void*, const std::function<void(const Boxed&, const Boxed&)>& each) = nullptr;
    Boxed (*at)(const void*, std::size_t) = nullptr;          // lists and arrays
    void (*append)(void*, const Boxed&) = nullptr;            // lists, arrays, sets
    void (*add)(void*, const Boxed&, const Boxed&) = nullptr; // dictionaries; a duplicate key throws
};

// Boxing of a C++ type by value: used by containers and members holding that type.
template <class T, class = void>
struct BoxTraits; // specialised below for every supported type

struct TypeIdentity {
    std::string_view fullName;
    std::string_view module;
};

namespace detail {
void SetIdentity(TypeInfo& info, std::string_view fullName, std::string_view module,
                 std::string_view cppName);
}

class TypeInfo {
public:
    const std::string& FullName() const { return fullName_; }
    const std::string& Name() const { return name_; }
    const std::string& Namespace() const { return namespace_; }
    const std::string& Module() const { return module_; }
    TypeKind Kind() const { return kind_; }
    std::type_index CppType() const { return cpp_; }
    // For primitives, strings, dates: the boxed kind of their values.
    BoxedKind Primitive() const { return primitive_; }

    bool IsValueType() const { return valueType_; }
    bool IsAbstract() const { return abstract_ || interface_; }
    bool IsInterface() const { return interface_; }
    bool IsAnonymous() const { return anonymous_; }
    bool IsEnum() const { return kind_ == TypeKind::Enum; }
    bool IsFlags() const { return flags_; }
    bool IsNumber() const {
        return kind_ == TypeKind::Primitive && primitive_ >= BoxedKind::SByte &&
               primitive_ <= BoxedKind::Decimal;
    }

    const TypeInfo* BaseType() const { return base_; }
    std::span<const TypeInfo* const> Interfaces() const { return interfaces_; }
    // True when a value of this type can be used as `other` (same type, a base, an interface).
    bool IsAssignableTo(const TypeInfo& other) const;
    // Converts a pointer to an instance of this type into a pointer to its `target` base or
    // interface sub-object; null when this type is not assignable to `target`.
    void* CastTo(void* obj, const TypeInfo& target) const;

    // Element type of arrays, lists, sets; key and value types of dictionaries.
    const TypeInfo* ElementType() const { return element_; }
    const TypeInfo* KeyType() const { return key_; }
    const TypeInfo* ValueType() const { return value_; }
    const ContainerOps* Container() const { return container_.create ? &container_ : nullptr; }

    // Members declared by this type, in declaration order.
    std::span<const FieldInfo> DeclaredFields() const { return fields_; }
    std::span<const FieldInfo> DeclaredProperties() const { return properties_; }
    std::span<const MethodInfo> DeclaredMethods() const { return methods_; }
    std::span<const MethodInfo> Constructors() const { return constructors_; }
    std::span<const EventInfo> DeclaredEvents() const { return events_; }
    // The event of this name, on this type and then its bases.
    const EventInfo* FindEvent(std::string_view name) const {
        for (const TypeInfo* t = this; t; t = t->base_)
            for (const EventInfo& e : t->events_)
                if (e.Name() == name)
                    return &e;
        return nullptr;
    }
    // Fields (or properties) of this type and its bases: this type's first, then each base's.
    std::vector<const FieldInfo*> Fields() const;
    std::vector<const FieldInfo*> Properties() const;

    // Hash lookups by exact name, on this type and then its bases (the most derived wins).
    const FieldInfo* FindField(std::string_view name) const;
    const FieldInfo* FindProperty(std::string_view name) const;
    // Every overload of the name declared on the first type up the chain that declares it.
    std::span<const MethodInfo* const> FindMethods(std::string_view name) const;
    // The overload with exactly these parameter types, searched up the chain.
    const MethodInfo* FindMethod(std::string_view name, std::span<const TypeInfo* const> params) const;
    const ConstructorInfo* FindConstructor(std::span<const TypeInfo* const> params) const;
    const ConstructorInfo* DefaultConstructor() const;
    // A new instance by the constructor without parameters (MissingMemberException without one).
    Boxed CreateInstance() const;

    // Enumerations.
    const TypeInfo* UnderlyingType() const { return underlying_; }
    std::span<const EnumMember> EnumMembers() const { return enumMembers_; }
    const EnumMember* FindEnumMember(std::string_view name) const;
    const EnumMember* FindEnumValue(std::int64_t value) const;

    // Boxing of a value of this C++ type at `value` (a T*), and unboxing with conversion into it.
    Boxed BoxAt(const void* value) const { return boxAt_(value); }
    void UnboxInto(const Boxed& from, void* to) const { unboxInto_(from, to); }

private:
    TypeInfo() = default;
    void Finish();

    std::string fullName_, name_, namespace_, module_;
    TypeKind kind_ = TypeKind::Record;
    BoxedKind primitive_ = BoxedKind::Object;
    std::type_index cpp_ = typeid(void);
    bool valueType_ = false, abstract_ = false, interface_ = false, anonymous_ = false, flags_ = false;
    const TypeInfo* base_ = nullptr;
    void* (*toBase_)(void*) = nullptr;
    std::vector<const TypeInfo*> interfaces_;
    std::vector<void* (*)(void*)> toInterface_;
    const TypeInfo* element_ = nullptr;
    const TypeInfo* key_ = nullptr;
    const TypeInfo* value_ = nullptr;
    ContainerOps container_;
    std::vector<FieldInfo> fields_, properties_;
    std::vector<MethodInfo> methods_, constructors_;
    std::vector<EventInfo> events_;
    const TypeInfo* underlying_ = nullptr;
    std::vector<EnumMember> enumMembers_;
    Boxed (*boxAt_)(const void*) = nullptr;
    void (*unboxInto_)(const Boxed&, void*) = nullptr;

    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, const FieldInfo*, Hash, std::equal_to<>> fieldIndex_, propertyIndex_;
    std::unordered_map<std::string, std::vector<const MethodInfo*>, Hash, std::equal_to<>> methodIndex_;
    std::unordered_map<std::string, const EnumMember*, Hash, std::equal_to<>> enumIndex_;

    std::atomic<int> state_{0}; // 0 new, 1 being described, 2 ready

    template <class>
    friend class TypeBuilder;
    friend class TypeRegistry;
    template <class T>
    friend const TypeInfo& TypeOf();
    friend void detail::SetIdentity(TypeInfo&, std::string_view, std::string_view, std::string_view);
};

class TypeRegistry {
public:
    // Hash lookups by full name ("Orbina.Foo.Bar") and by C++ type; null when not registered.
    static const TypeInfo* FindByFullName(std::string_view fullName);
    static const TypeInfo* Find(std::type_index cppType);
    // Find for a class or enumeration type: its declaration is enough. Find describes every type
    // not described yet before it answers that a type is not registered, as containers, delegates
    // and primitives are registered only as part of the types that use them; this does not.
    static const TypeInfo* FindDeclared(std::type_index cppType);
    // Every registered type with this short name, in registration order.
    static std::vector<const TypeInfo*> FindByName(std::string_view name);
    // Every registered type, in registration order; those of one module.
    static std::vector<const TypeInfo*> All();
    static std::vector<const TypeInfo*> TypesInModule(std::string_view module);
    // The module names, in the order their first type registered.
    static std::vector<std::string> Modules();
    // Every registered type assignable to `base` other than `base` itself (abstract types and
    // interfaces included; callers filter), in registration order.
    static std::vector<const TypeInfo*> SubTypesOf(const TypeInfo& base);

    // The type with this full name; otherwise whether the name is a namespace, a prefix of some
    // registered type's full name up to a dot (isNamespace is set, null returned).
    static const TypeInfo* FindTypeOrNamespace(std::string_view name, bool& isNamespace);

    // Internal: files a declared type (ORBINA_TYPE) before main; it is described the first time
    // it is asked for, by C++ type, by full name or by a listing of the registered types, so a
    // program pays at start for none of its descriptions and later only for those it uses.
    static void Defer(std::type_index cppType, std::string_view fullName, void (*describe)());
    // Internal: claims the TypeInfo of a C++ type (created empty on first call).
    static TypeInfo& Slot(std::type_index cppType);
    static void BeginDescribe();
    static void EndDescribe(TypeInfo& info);
    static void FinishBatch();
};

template <class T>
struct TypeTag {};

template <class T>
class TypeBuilder;

namespace detail {
template <class T>
struct AutoDescribe; // known library types
template <class T>
concept Declared = requires(TypeBuilder<T>& b) {
    OrbinaDescribeType(TypeTag<T>{}, b);
};
template <class T>
concept AutoDescribed = requires(TypeBuilder<T>& b) {
    AutoDescribe<T>::Describe(b);
};
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct Registrar {
    static void Describe() { static_cast<void>(TypeOf<T>()); }
    static inline const bool token =
        (TypeRegistry::Defer(typeid(T), OrbinaTypeIdentity(TypeTag<T>{}).fullName, &Describe), true);
};

[[noreturn]] void ThrowArgumentCount(const std::string& name, std::size_t expected, std::size_t given);
std::string CppTypeName(const std::type_info& t);
} // namespace detail

// The element type a member or container of C++ type F is filed under: shared_ptr<T> and
// optional<T> file as T.
template <class F>
struct RegistryTypeOf {
    using type = F;
};
template <class T>
struct RegistryTypeOf<std::shared_ptr<T>> {
    using type = T;
};
template <class T>
struct RegistryTypeOf<std::optional<T>> {
    using type = T;
};

template <class T>
const TypeInfo& TypeOf() {
    using U = std::remove_cvref_t<T>;
    if constexpr (!std::is_same_v<U, T>) {
        return TypeOf<U>();
    } else if constexpr (detail::IsSharedPtr<U>::value || detail::IsOptional<U>::value) {
        return TypeOf<typename RegistryTypeOf<U>::type>();
    } else {
        static_assert(detail::Declared<U> || detail::AutoDescribed<U>,
                      "type is not registered: declare it with ORBINA_TYPE next to its definition");
        static TypeInfo& info = TypeRegistry::Slot(typeid(U));
        if (info.state_.load(std::memory_order_acquire) == 2)
            return info;
        TypeRegistry::BeginDescribe(); // takes the registration lock (re-entrant)
        if (info.state_.load(std::memory_order_relaxed) == 0) {
            info.state_.store(1, std::memory_order_relaxed);
            TypeBuilder<U> builder(info);
            builder.Defaults();
            if constexpr (detail::Declared<U>)
                OrbinaDescribeType(TypeTag<U>{}, builder);
            else
                detail::AutoDescribe<U>::Describe(builder);
            TypeRegistry::EndDescribe(info);
        }
        TypeRegistry::FinishBatch(); // releases the lock; the outermost call publishes the batch
        return info;
    }
}

template <class T>
const TypeInfo& TypeOf(const T&) {
    return TypeOf<T>();
}

// ---------------------------------------------------------------------------------------------
// Boxing traits: Box(const T&) -> Boxed and Unbox<T>(const Boxed&) -> T (with conversion).

Boxed BoxString(std::string_view s);
[[noreturn]] void ThrowCannotUnbox(const Boxed& from, const TypeInfo& to);
DateTime UnboxDate(const Boxed& from);
std::string UnboxString(const Boxed& from);

template <class T>
Boxed Box(const T& value) {
    return BoxTraits<std::remove_cvref_t<T>>::Box(value);
}
template <class T>
T Unbox(const Boxed& value) {
    return BoxTraits<std::remove_cvref_t<T>>::Unbox(value);
}

#define ORBINA_BOX_PRIMITIVE(T, Method)                                                                      \
    template <>                                                                                              \
    struct BoxTraits<T> {                                                                                    \
        static Boxed Box(const T& v) { return Boxed(v); }                                                    \
        static T Unbox(const Boxed& b) { return static_cast<T>(b.Method()); }                                \
    };
ORBINA_BOX_PRIMITIVE(bool, ToBoolean)
ORBINA_BOX_PRIMITIVE(char16_t, ToChar)
ORBINA_BOX_PRIMITIVE(std::int8_t, ToSByte)
ORBINA_BOX_PRIMITIVE(std::uint8_t, ToByte)
ORBINA_BOX_PRIMITIVE(std::int16_t, ToInt16)
ORBINA_BOX_PRIMITIVE(std::uint16_t, ToUInt16)
ORBINA_BOX_PRIMITIVE(std::int32_t, ToInt32)
ORBINA_BOX_PRIMITIVE(std::uint32_t, ToUInt32)
ORBINA_BOX_PRIMITIVE(long, ToInt64)
ORBINA_BOX_PRIMITIVE(long long, ToInt64)
ORBINA_BOX_PRIMITIVE(unsigned long, ToUInt64)
ORBINA_BOX_PRIMITIVE(unsigned long long, ToUInt64)
ORBINA_BOX_PRIMITIVE(float, ToSingle)
ORBINA_BOX_PRIMITIVE(double, ToDouble)
ORBINA_BOX_PRIMITIVE(Decimal, ToDecimal)
#undef ORBINA_BOX_PRIMITIVE

template <>
struct BoxTraits<DateTime> {
    static Boxed Box(const DateTime& v) { return Boxed(v); }
    static DateTime Unbox(const Boxed& b) { return UnboxDate(b); }
};
template <>
struct BoxTraits<std::string> {
    static Boxed Box(const std::string& v) { return Boxed(v); }
    static std::string Unbox(const Boxed& b) { return UnboxString(b); }
};
template <>
struct BoxTraits<Boxed> {
    static Boxed Box(const Boxed& v) { return v; }
    static Boxed Unbox(const Boxed& b) { return b; }
};
template <class E>
struct BoxTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static Boxed Box(const E& v) { return Boxed::Enum(TypeOf<E>(), static_cast<std::int64_t>(v)); }
    static E Unbox(const Boxed& b) {
        if (b.Kind() == BoxedKind::Enum || b.IsIntegral())
            return static_cast<E>(b.Kind() == BoxedKind::UInt64 ? static_cast<std::int64_t>(b.RawUInt64())
                                                                : b.ToInt64());
        if (b.IsNull())
            return E{};
        ThrowCannotUnbox(b, TypeOf<E>());
    }
};
template <class T>
struct BoxTraits<std::optional<T>> {
    static Boxed Box(const std::optional<T>& v) { return v ? Runtime::Box(*v) : Boxed(); }
    static std::optional<T> Unbox(const Boxed& b) {
        if (b.IsNull())
            return std::nullopt;
        return Runtime::Unbox<T>(b);
    }
};
template <class T>
struct BoxTraits<std::shared_ptr<T>> {
    static Boxed Box(const std::shared_ptr<T>& v);
    static std::shared_ptr<T> Unbox(const Boxed& b);
};
// Any other class type (records, containers): boxed as a shared copy.
template <class T>
struct BoxTraits<T, std::enable_if_t<std::is_class_v<T> && !detail::IsSharedPtr<T>::value &&
                                     !detail::IsOptional<T>::value && !std::is_same_v<T, std::string> &&
                                     !std::is_same_v<T, Boxed> && !std::is_same_v<T, Decimal> &&
                                     !std::is_same_v<T, DateTime>>> {
    static Boxed Box(const T& v) {
        if constexpr (std::is_copy_constructible_v<T>)
            return Boxed::Object(std::make_shared<T>(v), TypeOf<T>());
        else
            throw NotSupportedException("The type cannot be copied into a boxed value.");
    }
    static T Unbox(const Boxed& b) {
        if constexpr (std::is_copy_constructible_v<T>) {
            if (const T* p = b.TryGet<T>())
                return *p;
            if (b.IsNull() && std::is_default_constructible_v<T>) {
                if constexpr (std::is_default_constructible_v<T>)
                    return T{};
            }
        }
        ThrowCannotUnbox(b, TypeOf<T>());
    }
};

template <class T>
Boxed BoxTraits<std::shared_ptr<T>>::Box(const std::shared_ptr<T>& v) {
    if (!v)
        return Boxed();
    if constexpr (std::is_polymorphic_v<T>) {
        // Box with the most derived registered type, pointing at the most derived object.
        if (const TypeInfo* dyn = TypeRegistry::Find(typeid(*v)); dyn && dyn != &TypeOf<T>())
            return Boxed::Object(
                std::shared_ptr<void>(v, dynamic_cast<void*>(const_cast<std::remove_cv_t<T>*>(v.get()))),
                *dyn);
    }
    return Boxed::Object(std::shared_ptr<void>(v, const_cast<std::remove_cv_t<T>*>(v.get())), TypeOf<T>());
}
template <class T>
std::shared_ptr<T> BoxTraits<std::shared_ptr<T>>::Unbox(const Boxed& b) {
    if (b.IsNull())
        return nullptr;
    if (auto p = b.As<T>())
        return p;
    ThrowCannotUnbox(b, TypeOf<T>());
}

template <class T>
Boxed Boxed::From(T&& value) {
    return Runtime::Box(value);
}

template <class T>
const T* Boxed::TryGet() const noexcept {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, bool>)
        return Kind() == BoxedKind::Bool ? &p_.b : nullptr;
    else if constexpr (std::is_same_v<U, char16_t>)
        return Kind() == BoxedKind::Char ? &p_.c : nullptr;
    else if constexpr (std::is_same_v<U, float>)
        return Kind() == BoxedKind::Single ? &p_.f : nullptr;
    else if constexpr (std::is_same_v<U, double>)
        return Kind() == BoxedKind::Double ? &p_.d : nullptr;
    else if constexpr (std::is_same_v<U, std::int64_t>)
        return Kind() == BoxedKind::Int64 ? &p_.i : nullptr;
    else if constexpr (std::is_same_v<U, std::uint64_t>)
        return Kind() == BoxedKind::UInt64 ? &p_.u : nullptr;
    else if constexpr (std::is_arithmetic_v<U> || std::is_enum_v<U>)
        return nullptr; // narrower kinds are stored widened: use the To... conversions
    else {
        if (!IsObject())
            return nullptr;
        const TypeInfo& target = TypeOf<U>();
        const TypeInfo* own = TypePtr();
        if (own == &target)
            return static_cast<const T*>(Obj().get());
        return static_cast<const T*>(own->CastTo(Obj().get(), target));
    }
}

template <class T>
std::shared_ptr<T> Boxed::As() const noexcept {
    if (!IsObject())
        return nullptr;
    const T* p = TryGet<T>();
    if (!p)
        return nullptr;
    return std::shared_ptr<T>(Obj(), const_cast<T*>(p));
}

} // namespace Runtime

// Typed calls from script hosts (needs the declarations above; the builder below uses it).
#include "platform/runtime/ScriptStack.h"

namespace Runtime {

// A type travels to and from scripts as its class; a type the registry does not know as nil.
template <>
struct ScriptTraits<std::type_index> {
    static std::type_index Read(ScriptStack& s, int i) {
        if (const TypeInfo* t = s.ToClass(i))
            return t->CppType();
        ThrowScriptArgument("a class", i);
    }
    static void Push(ScriptStack& s, const std::type_index& v) {
        if (const TypeInfo* t = TypeRegistry::Find(v))
            s.PushClass(*t);
        else
            s.PushNil();
    }
    static int Match(ScriptStack& s, int i) { return s.ToClass(i) ? 3 : 0; }
};

// ---------------------------------------------------------------------------------------------
// The builder behind ORBINA_TYPE.

template <class T>
class TypeBuilder {
public:
    using Self = T;
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // Called before the description: identity, kind, boxing and the parameterless constructor.
    void Defaults();

    // Marks.
    TypeBuilder& ValueType() {
        info_.valueType_ = true;
        return *this;
    }
    TypeBuilder& Abstract() {
        info_.abstract_ = true;
        return *this;
    }
    TypeBuilder& Interface() {
        info_.interface_ = true;
        return *this;
    }
    // A record written by the JSON writer member by member, like the language's anonymous types.
    TypeBuilder& Anonymous() {
        info_.anonymous_ = true;
        return *this;
    }
    TypeBuilder& Flags() {
        info_.flags_ = true;
        return *this;
    }

    template <class B>
    TypeBuilder& Base() {
        static_assert(std::is_base_of_v<B, T>);
        info_.base_ = &TypeOf<B>();
        info_.toBase_ = [](void* p) -> void* {
            return static_cast<B*>(static_cast<T*>(p));
        };
        return *this;
    }
    template <class I>
    TypeBuilder& Implements() {
        static_assert(std::is_base_of_v<I, T>);
        info_.interfaces_.push_back(&TypeOf<I>());
        info_.toInterface_.push_back([](void* p) -> void* { return static_cast<I*>(static_cast<T*>(p)); });
        return *this;
    }

    // A field: `M` is &T::member (a member of T or of a base), or a pointer to a static variable.
    template <auto M>
    TypeBuilder& Field(std::string name, MemberFlags flags = MemberFlags::None) {
        FieldInfo f;
        Name(f, std::move(name), flags);
        if constexpr (std::is_member_object_pointer_v<decltype(M)>) {
            using F = std::remove_cvref_t<decltype(std::declval<T&>().*M)>;
            constexpr bool writable =
                !std::is_const_v<std::remove_reference_t<decltype(std::declval<T&>().*M)>>;
            Typed<F>(f);
            f.getBoxed_ = [](const void* o) -> Boxed {
                return Runtime::Box<F>(static_cast<const T*>(o)->*M);
            };
            f.typedGet_ = reinterpret_cast<void (*)()>(static_cast<F (*)(const void*)>(
                [](const void* o) -> F { return static_cast<const T*>(o)->*M; }));
            f.address_ = [](void* o) -> void* {
                return const_cast<void*>(static_cast<const void*>(&(static_cast<T*>(o)->*M)));
            };
            f.scriptGet_ = [](const void* o, ScriptStack& s) {
                ScriptTraits<F>::Push(s, static_cast<const T*>(o)->*M);
            };
            if constexpr (writable && std::is_copy_assignable_v<F>) {
                f.scriptSet_ = [](void* o, ScriptStack& s, int i) {
                    static_cast<T*>(o)->*M = ScriptTraits<F>::Read(s, i);
                };
                f.setBoxed_ = [](void* o, const Boxed& v) {
                    static_cast<T*>(o)->*M = Runtime::Unbox<F>(v);
                };
                f.typedSet_ = reinterpret_cast<void (*)()>(static_cast<void (*)(void*, const F&)>(
                    [](void* o, const F& v) { static_cast<T*>(o)->*M = v; }));
            } else {
                f.flags_ = f.flags_ | MemberFlags::ReadOnly;
            }
        } else {
            static_assert(std::is_pointer_v<decltype(M)>, "a field is &T::member or &staticVariable");
            using F = std::remove_cv_t<std::remove_pointer_t<decltype(M)>>;
            constexpr bool writable = !std::is_const_v<std::remove_pointer_t<decltype(M)>>;
            f.flags_ = f.flags_ | MemberFlags::Static;
            Typed<F>(f);
            f.getBoxed_ = [](const void*) -> Boxed {
                return Runtime::Box<F>(*M);
            };
            f.typedGet_ = reinterpret_cast<void (*)()>(
                static_cast<F (*)(const void*)>([](const void*) -> F { return *M; }));
            f.address_ = [](void*) -> void* {
                return const_cast<void*>(static_cast<const void*>(M));
            };
            f.scriptGet_ = [](const void*, ScriptStack& s) {
                ScriptTraits<F>::Push(s, *M);
            };
            if constexpr (writable) {
                f.scriptSet_ = [](void*, ScriptStack& s, int i) {
                    *M = ScriptTraits<F>::Read(s, i);
                };
                f.setBoxed_ = [](void*, const Boxed& v) {
                    *M = Runtime::Unbox<F>(v);
                };
                f.typedSet_ = reinterpret_cast<void (*)()>(
                    static_cast<void (*)(void*, const F&)>([](void*, const F& v) { *M = v; }));
            } else {
                f.flags_ = f.flags_ | MemberFlags::ReadOnly;
            }
        }
        info_.fields_.push_back(std::move(f));
        return *this;
    }

    // A property: `G` reads it (a const member function of T, or a function taking const T&),
    // `S` writes it (a member function taking the value, or a function taking T& and the value);
    // without S the property is read-only. Static properties: G() and S(value) free functions.
    template <auto G, auto S = nullptr>
    TypeBuilder& Property(std::string name, MemberFlags flags = MemberFlags::None) {
        FieldInfo f;
        Name(f, std::move(name), flags);
        f.property_ = true;
        if constexpr (std::is_invocable_v<decltype(G)>) {
            f.flags_ = f.flags_ | MemberFlags::Static;
            using F = std::remove_cvref_t<decltype(std::invoke(G))>;
            Typed<F>(f);
            f.getBoxed_ = [](const void*) -> Boxed {
                return Runtime::Box<F>(std::invoke(G));
            };
            f.typedGet_ = reinterpret_cast<void (*)()>(
                static_cast<F (*)(const void*)>([](const void*) -> F { return std::invoke(G); }));
            f.scriptGet_ = [](const void*, ScriptStack& s) {
                ScriptTraits<F>::Push(s, std::invoke(G));
            };
            if constexpr (!std::is_null_pointer_v<decltype(S)>) {
                f.scriptSet_ = [](void*, ScriptStack& s, int i) {
                    std::invoke(S, ScriptTraits<F>::Read(s, i));
                };
                f.setBoxed_ = [](void*, const Boxed& v) {
                    std::invoke(S, Runtime::Unbox<F>(v));
                };
                f.typedSet_ = reinterpret_cast<void (*)()>(
                    static_cast<void (*)(void*, const F&)>([](void*, const F& v) { std::invoke(S, v); }));
            }
        } else {
            using F = std::remove_cvref_t<decltype(std::invoke(G, std::declval<const T&>()))>;
            Typed<F>(f);
            f.getBoxed_ = [](const void* o) -> Boxed {
                return Runtime::Box<F>(std::invoke(G, *static_cast<const T*>(o)));
            };
            f.typedGet_ = reinterpret_cast<void (*)()>(static_cast<F (*)(const void*)>(
                [](const void* o) -> F { return std::invoke(G, *static_cast<const T*>(o)); }));
            f.scriptGet_ = [](const void* o, ScriptStack& s) {
                ScriptTraits<F>::Push(s, std::invoke(G, *static_cast<const T*>(o)));
            };
            if constexpr (!std::is_null_pointer_v<decltype(S)>) {
                f.scriptSet_ = [](void* o, ScriptStack& s, int i) {
                    std::invoke(S, *static_cast<T*>(o), ScriptTraits<F>::Read(s, i));
                };
                f.setBoxed_ = [](void* o, const Boxed& v) {
                    std::invoke(S, *static_cast<T*>(o), Runtime::Unbox<F>(v));
                };
                f.typedSet_ = reinterpret_cast<void (*)()>(static_cast<void (*)(void*, const F&)>(
                    [](void* o, const F& v) { std::invoke(S, *static_cast<T*>(o), v); }));
            }
        }
        if (!f.setBoxed_)
            f.flags_ = f.flags_ | MemberFlags::ReadOnly;
        info_.properties_.push_back(std::move(f));
        return *this;
    }

    // A method overload: `M` is &T::Method (static_cast to pick an overload), or a free/static
    // function (with MemberFlags::Static).
    template <auto M>
    TypeBuilder& Method(std::string name, MemberFlags flags = MemberFlags::None) {
        MethodInfo m;
        Name(m, std::move(name), flags);
        if constexpr (std::is_member_function_pointer_v<decltype(M)>)
            BindMember<M>(m, decltype(Signature(M)){});
        else {
            m.flags_ = m.flags_ | MemberFlags::Static;
            BindStatic<M>(m, decltype(Signature(M)){});
        }
        info_.methods_.push_back(std::move(m));
        last_ = &info_.methods_.back();
        return *this;
    }

    // Values of the trailing parameters of the method or constructor registered just before, for
    // callers that leave them out: t.Method<&T::Play>("Play").Defaults({1.0f, false}).
    TypeBuilder& Defaults(std::initializer_list<Boxed> values) {
        if (!last_ || values.size() > last_->params_.size())
            throw ArgumentException("More default values than parameters.");
        last_->defaults_.assign(values.begin(), values.end());
        return *this;
    }

    // An event: `M` is &T::member (or a pointer to a static) of type Runtime::Event<Args...>.
    template <auto M>
    TypeBuilder& Event(std::string name, MemberFlags flags = MemberFlags::None) {
        EventInfo e;
        Name(e, std::move(name), flags);
        if constexpr (std::is_member_object_pointer_v<decltype(M)>) {
            using H = typename std::remove_cvref_t<decltype(std::declval<T&>().*M)>::Handler;
            e.scriptAdd_ = [](void* o, ScriptStack& s, int i) {
                (static_cast<T*>(o)->*M).Add(ScriptTraits<H>::Read(s, i));
            };
            e.scriptRemove_ = [](void* o, ScriptStack& s, int i) {
                (static_cast<T*>(o)->*M).Remove(ScriptTraits<H>::Read(s, i));
            };
        } else {
            using H = typename std::remove_cvref_t<decltype(*M)>::Handler;
            e.flags_ = e.flags_ | MemberFlags::Static;
            e.scriptAdd_ = [](void*, ScriptStack& s, int i) {
                M->Add(ScriptTraits<H>::Read(s, i));
            };
            e.scriptRemove_ = [](void*, ScriptStack& s, int i) {
                M->Remove(ScriptTraits<H>::Read(s, i));
            };
        }
        info_.events_.push_back(std::move(e));
        return *this;
    }
    // An event with its own add and remove operations, each taking the handler (a
    // Runtime::Delegate); member functions of T, or free functions with MemberFlags::Static.
    template <auto Add, auto Remove>
    TypeBuilder& Event(std::string name, MemberFlags flags = MemberFlags::None) {
        EventInfo e;
        Name(e, std::move(name), flags);
        using H = std::remove_cvref_t<decltype(FirstParameter(Signature(Add)))>;
        if constexpr (std::is_member_function_pointer_v<decltype(Add)>) {
            e.scriptAdd_ = [](void* o, ScriptStack& s, int i) {
                (static_cast<T*>(o)->*Add)(ScriptTraits<H>::Read(s, i));
            };
            e.scriptRemove_ = [](void* o, ScriptStack& s, int i) {
                (static_cast<T*>(o)->*Remove)(ScriptTraits<H>::Read(s, i));
            };
        } else {
            e.flags_ = e.flags_ | MemberFlags::Static;
            e.scriptAdd_ = [](void*, ScriptStack& s, int i) {
                Add(ScriptTraits<H>::Read(s, i));
            };
            e.scriptRemove_ = [](void*, ScriptStack& s, int i) {
                Remove(ScriptTraits<H>::Read(s, i));
            };
        }
        info_.events_.push_back(std::move(e));
        return *this;
    }

    // A constructor with these parameter types (the one without parameters is registered by
    // itself for default-constructible, non-abstract types).
    template <class... A>
    TypeBuilder& Constructor(MemberFlags flags = MemberFlags::None) {
        static_assert(std::is_constructible_v<T, A...>);
        MethodInfo m;
        Name(m, ".ctor", flags);
        m.constructor_ = true;
        m.params_ = {&TypeOf<std::remove_cvref_t<A>>()...};
        m.invoke_ = [](void*, std::span<const Boxed> args) -> Boxed {
            if (args.size() != sizeof...(A))
                detail::ThrowArgumentCount(".ctor", sizeof...(A), args.size());
            return Construct<A...>(args, std::index_sequence_for<A...>{});
        };
        m.typed_ = reinterpret_cast<void (*)()>(static_cast<std::shared_ptr<T> (*)(void*, A...)>(
            [](void*, A... a) { return std::make_shared<T>(std::forward<A>(a)...); }));
        m.signature_ = typeid(std::shared_ptr<T>(A...));
        m.scriptCall_ = [](const MethodInfo& mi, void*, ScriptStack& s, int argc) -> int {
            return detail::ScriptInvoke(
                [](auto&&... a) { return std::make_shared<T>(std::forward<decltype(a)>(a)...); }, mi, s, argc,
                static_cast<std::shared_ptr<T> (*)(A...)>(nullptr), std::index_sequence_for<A...>{});
        };
        m.scriptMatch_ = [](const MethodInfo& mi, ScriptStack& s, int argc) -> int {
            return detail::ScriptMatchArgs<A...>(mi, s, argc, std::index_sequence_for<A...>{});
        };
        if constexpr (sizeof...(A) == 0) {
            for (auto& c : info_.constructors_)
                if (c.params_.empty()) {
                    last_ = &c;
                    return *this;
                }
        }
        info_.constructors_.push_back(std::move(m));
        last_ = &info_.constructors_.back();
        return *this;
    }

    // An enumeration member.
    TypeBuilder& Value(std::string name, T value) requires std::is_enum_v<T> {
        info_.enumMembers_.push_back({std::move(name), static_cast<std::int64_t>(value)});
        return *this;
    }

    // Container kinds (used by the library descriptions).
    TypeBuilder& Kind(TypeKind kind) {
        info_.kind_ = kind;
        return *this;
    }
    TypeBuilder& Elements(const TypeInfo* element, const TypeInfo* key = nullptr,
                          const TypeInfo* value = nullptr) {
        info_.element_ = element;
        info_.key_ = key;
        info_.value_ = value;
        return *this;
    }
    ContainerOps& Container() { return info_.container_; }
    TypeBuilder& Primitive(BoxedKind kind) {
        info_.kind_ = kind == BoxedKind::String ? TypeKind::String
                      : kind == BoxedKind::Date ? TypeKind::Date
                                                : TypeKind::Primitive;
        info_.primitive_ = kind;
        return *this;
    }
    TypeBuilder& Identity(std::string fullName, std::string module);

private:
    template <class C, class R, class... A>
    static R (*Signature(R (C::*)(A...)))(A...);
    template <class C, class R, class... A>
    static R (*Signature(R (C::*)(A...) const))(A...);
    template <class C, class R, class... A>
    static R (*Signature(R (C::*)(A...) noexcept))(A...);
    template <class C, class R, class... A>
    static R (*Signature(R (C::*)(A...) const noexcept))(A...);
    template <class R, class... A>
    static R (*Signature(R (*)(A...)))(A...);
    template <class R, class... A>
    static R (*Signature(R (*)(A...) noexcept))(A...);
    template <class R, class A0, class... A>
    static A0 FirstParameter(R (*)(A0, A...));

    template <class F>
    static void Typed(FieldInfo& f) {
        f.type_ = &TypeOf<typename RegistryTypeOf<F>::type>();
        f.cpp_ = typeid(F);
    }
    void Name(MemberInfo& m, std::string name, MemberFlags flags) {
        m.name_ = std::move(name);
        m.declaring_ = &info_;
        m.flags_ = flags;
    }
    template <class R>
    static const TypeInfo* ReturnInfo() {
        if constexpr (std::is_void_v<R>)
            return nullptr;
        else
            return &TypeOf<std::remove_cvref_t<R>>();
    }

    template <auto M, class R, class... A>
    static void BindMember(MethodInfo& m, R (*)(A...)) {
        m.return_ = ReturnInfo<R>();
        m.params_ = {&TypeOf<std::remove_cvref_t<A>>()...};
        m.invoke_ = [](void* o, std::span<const Boxed> args) -> Boxed {
            if (args.size() != sizeof...(A))
                detail::ThrowArgumentCount("method", sizeof...(A), args.size());
            return Call(
                [o](auto&&... a) -> decltype(auto) {
                    return (static_cast<T*>(o)->*M)(std::forward<decltype(a)>(a)...);
                },
                args, static_cast<R (*)(A...)>(nullptr), std::index_sequence_for<A...>{});
        };
        m.typed_ = reinterpret_cast<void (*)()>(static_cast<R (*)(void*, A...)>(
            [](void* o, A... a) -> R { return (static_cast<T*>(o)->*M)(std::forward<A>(a)...); }));
        m.signature_ = typeid(R(A...));
        m.scriptCall_ = [](const MethodInfo& mi, void* o, ScriptStack& s, int argc) -> int {
            return detail::ScriptInvoke(
                [o](auto&&... a) -> decltype(auto) {
                    return (static_cast<T*>(o)->*M)(std::forward<decltype(a)>(a)...);
                },
                mi, s, argc, static_cast<R (*)(A...)>(nullptr), std::index_sequence_for<A...>{});
        };
        m.scriptMatch_ = [](const MethodInfo& mi, ScriptStack& s, int argc) -> int {
            return detail::ScriptMatchArgs<A...>(mi, s, argc, std::index_sequence_for<A...>{});
        };
    }
    template <auto M, class R, class... A>
    static void BindStatic(MethodInfo& m, R (*)(A...)) {
        m.return_ = ReturnInfo<R>();
        m.params_ = {&TypeOf<std::remove_cvref_t<A>>()...};
        m.invoke_ = [](void*, std::span<const Boxed> args) -> Boxed {
            if (args.size() != sizeof...(A))
                detail::ThrowArgumentCount("method", sizeof...(A), args.size());
            return Call([](auto&&... a) -> decltype(auto) { return M(std::forward<decltype(a)>(a)...); },
                        args, static_cast<R (*)(A...)>(nullptr), std::index_sequence_for<A...>{});
        };
        m.typed_ = reinterpret_cast<void (*)()>(
            static_cast<R (*)(void*, A...)>([](void*, A... a) -> R { return M(std::forward<A>(a)...); }));
        m.signature_ = typeid(R(A...));
        m.scriptCall_ = [](const MethodInfo& mi, void*, ScriptStack& s, int argc) -> int {
            return detail::ScriptInvoke(
                [](auto&&... a) -> decltype(auto) { return M(std::forward<decltype(a)>(a)...); }, mi, s, argc,
                static_cast<R (*)(A...)>(nullptr), std::index_sequence_for<A...>{});
        };
        m.scriptMatch_ = [](const MethodInfo& mi, ScriptStack& s, int argc) -> int {
            return detail::ScriptMatchArgs<A...>(mi, s, argc, std::index_sequence_for<A...>{});
        };
    }
    template <class Fn, class R, class... A, std::size_t... I>
    static Boxed Call(Fn&& fn, [[maybe_unused]] std::span<const Boxed> args, R (*)(A...),
                      std::index_sequence<I...>) {
        if constexpr (std::is_void_v<R>) {
            fn(Runtime::Unbox<std::remove_cvref_t<A>>(args[I])...);
            return Boxed();
        } else {
            return Runtime::Box<std::remove_cvref_t<R>>(
                fn(Runtime::Unbox<std::remove_cvref_t<A>>(args[I])...));
        }
    }
    template <class... A, std::size_t... I>
    static Boxed Construct([[maybe_unused]] std::span<const Boxed> args,
                           std::index_sequence<I...>) requires(sizeof...(A) == sizeof...(I)) {
        return Runtime::Box(std::make_shared<T>(Runtime::Unbox<std::remove_cvref_t<A>>(args[I])...));
    }

    TypeInfo& info_;
    MethodInfo* last_ = nullptr;
};

template <class T>
TypeBuilder<T>& TypeBuilder<T>::Identity(std::string fullName, std::string module) {
    detail::SetIdentity(info_, fullName, module, {});
    return *this;
}

template <class T>
void TypeBuilder<T>::Defaults() {
    info_.cpp_ = typeid(T);
    if constexpr (detail::Declared<T>) {
        TypeIdentity id = OrbinaTypeIdentity(TypeTag<T>{});
        detail::SetIdentity(info_, id.fullName, id.module, {});
    } else {
        detail::SetIdentity(info_, detail::CppTypeName(typeid(T)), "orbina_runtime", {});
    }
    if constexpr (std::is_enum_v<T>) {
        info_.kind_ = TypeKind::Enum;
        info_.valueType_ = true;
        info_.underlying_ = &TypeOf<std::underlying_type_t<T>>();
    } else if constexpr (std::is_class_v<T>) {
        info_.kind_ = TypeKind::Record;
        info_.abstract_ = std::is_abstract_v<T>;
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T> &&
                      !std::is_same_v<T, Boxed>)
            Constructor<>();
    } else {
        info_.valueType_ = true;
    }
    info_.boxAt_ = [](const void* p) -> Boxed {
        if constexpr (std::is_same_v<T, Boxed>)
            return *static_cast<const Boxed*>(p);
        else if constexpr (std::is_copy_constructible_v<T> && !std::is_abstract_v<T>)
            return Runtime::Box<T>(*static_cast<const T*>(p));
        else
            throw NotSupportedException("The type cannot be copied into a boxed value.");
    };
    info_.unboxInto_ = [](const Boxed& from, void* to) {
        if constexpr (std::is_copy_assignable_v<T> && !std::is_abstract_v<T>)
            *static_cast<T*>(to) = Runtime::Unbox<T>(from);
        else
            throw NotSupportedException("The type cannot be assigned from a boxed value.");
    };
}

// ---------------------------------------------------------------------------------------------
// Library types known without a declaration.

namespace detail {
template <class T>
struct PrimitiveDescribe {
    static constexpr BoxedKind kind = std::is_same_v<T, bool>                 ? BoxedKind::Bool
                                      : std::is_same_v<T, char16_t>           ? BoxedKind::Char
                                      : std::is_same_v<T, std::int8_t>        ? BoxedKind::SByte
                                      : std::is_same_v<T, std::uint8_t>       ? BoxedKind::Byte
                                      : std::is_same_v<T, std::int16_t>       ? BoxedKind::Int16
                                      : std::is_same_v<T, std::uint16_t>      ? BoxedKind::UInt16
                                      : std::is_same_v<T, std::int32_t>       ? BoxedKind::Int32
                                      : std::is_same_v<T, std::uint32_t>      ? BoxedKind::UInt32
                                      : std::is_same_v<T, long>               ? BoxedKind::Int64
                                      : std::is_same_v<T, long long>          ? BoxedKind::Int64
                                      : std::is_same_v<T, unsigned long>      ? BoxedKind::UInt64
                                      : std::is_same_v<T, unsigned long long> ? BoxedKind::UInt64
                                      : std::is_same_v<T, float>              ? BoxedKind::Single
                                      : std::is_same_v<T, double>             ? BoxedKind::Double
                                      : std::is_same_v<T, Decimal>            ? BoxedKind::Decimal
                                      : std::is_same_v<T, DateTime>           ? BoxedKind::Date
                                      : std::is_same_v<T, std::string>        ? BoxedKind::String
                                                                              : BoxedKind::Object;
};
const char* PrimitiveFullName(BoxedKind kind);

#define ORBINA_AUTO_PRIMITIVE(T)                                                                             \
    template <>                                                                                              \
    struct AutoDescribe<T> {                                                                                 \
        static void Describe(TypeBuilder<T>& b) {                                                            \
            b.Identity(PrimitiveFullName(PrimitiveDescribe<T>::kind), "orbina_runtime");                     \
            b.Primitive(PrimitiveDescribe<T>::kind);                                                         \
            b.ValueType();                                                                                   \
        }                                                                                                    \
    };
ORBINA_AUTO_PRIMITIVE(bool)
ORBINA_AUTO_PRIMITIVE(char16_t)
ORBINA_AUTO_PRIMITIVE(std::int8_t)
ORBINA_AUTO_PRIMITIVE(std::uint8_t)
ORBINA_AUTO_PRIMITIVE(std::int16_t)
ORBINA_AUTO_PRIMITIVE(std::uint16_t)
ORBINA_AUTO_PRIMITIVE(std::int32_t)
ORBINA_AUTO_PRIMITIVE(std::uint32_t)
ORBINA_AUTO_PRIMITIVE(long)
ORBINA_AUTO_PRIMITIVE(long long)
ORBINA_AUTO_PRIMITIVE(unsigned long)
ORBINA_AUTO_PRIMITIVE(unsigned long long)
ORBINA_AUTO_PRIMITIVE(float)
ORBINA_AUTO_PRIMITIVE(double)
ORBINA_AUTO_PRIMITIVE(Decimal)
ORBINA_AUTO_PRIMITIVE(DateTime)
#undef ORBINA_AUTO_PRIMITIVE

template <>
struct AutoDescribe<std::string> {
    static void Describe(TypeBuilder<std::string>& b) {
        b.Identity("System.String", "orbina_runtime");
        b.Primitive(BoxedKind::String);
    }
};
template <>
struct AutoDescribe<Boxed> {
    static void Describe(TypeBuilder<Boxed>& b) {
        b.Identity("System.Object", "orbina_runtime");
        b.Kind(TypeKind::Object);
    }
};

std::string GenericName(std::string_view definition, std::initializer_list<const TypeInfo*> args);

template <class C, class E>
void SequenceOps(ContainerOps& ops) {
    ops.create = []() -> std::shared_ptr<void> {
        return std::make_shared<C>();
    };
    ops.count = [](const void* c) -> std::size_t {
        return static_cast<const C*>(c)->size();
    };
    ops.forEach = [](const void* c, const std::function<void(const Boxed&, const Boxed&)>& each) {
        for (const auto& e : *static_cast<const C*>(c))
            each(Runtime::Box<E>(e), Boxed());
    };
}

template <class C, class E>
void ListOps(ContainerOps& ops) {
    SequenceOps<C, E>(ops);
    ops.at = [](const void* c, std::size_t i) -> Boxed {
        const C& v = *static_cast<const C*>(c);
        if (i >= v.size())
            throw ArgumentOutOfRangeException("index");
        return Runtime::Box<E>(v[i]);
    };
    ops.append = [](void* c, const Boxed& e) {
        static_cast<C*>(c)->push_back(Runtime::Unbox<E>(e));
    };
}

template <class E, class A>
struct AutoDescribe<std::vector<E, A>> {
    static void Describe(TypeBuilder<std::vector<E, A>>& b) {
        const TypeInfo* e = &TypeOf<typename RegistryTypeOf<E>::type>();
        b.Identity(GenericName("System.Collections.Generic.List", {e}), "orbina_runtime");
        b.Kind(TypeKind::List).Elements(e);
        ListOps<std::vector<E, A>, E>(b.Container());
    }
};
template <class E>
struct AutoDescribe<Array<E>> {
    static void Describe(TypeBuilder<Array<E>>& b) {
        const TypeInfo* e = &TypeOf<typename RegistryTypeOf<E>::type>();
        b.Identity(e->FullName() + "[]", "orbina_runtime");
        b.Kind(TypeKind::Array).Elements(e);
        ListOps<Array<E>, E>(b.Container());
    }
};
template <class E>
struct AutoDescribe<std::set<E>> {
    static void Describe(TypeBuilder<std::set<E>>& b) {
        const TypeInfo* e = &TypeOf<typename RegistryTypeOf<E>::type>();
        b.Identity(GenericName("System.Collections.Generic.SortedSet", {e}), "orbina_runtime");
        b.Kind(TypeKind::Set).Elements(e);
        SequenceOps<std::set<E>, E>(b.Container());
        b.Container().append = [](void* c, const Boxed& v) {
            static_cast<std::set<E>*>(c)->insert(Runtime::Unbox<E>(v));
        };
    }
};
template <class E>
struct AutoDescribe<std::unordered_set<E>> {
    static void Describe(TypeBuilder<std::unordered_set<E>>& b) {
        const TypeInfo* e = &TypeOf<typename RegistryTypeOf<E>::type>();
        b.Identity(GenericName("System.Collections.Generic.HashSet", {e}), "orbina_runtime");
        b.Kind(TypeKind::Set).Elements(e);
        SequenceOps<std::unordered_set<E>, E>(b.Container());
        b.Container().append = [](void* c, const Boxed& v) {
            static_cast<std::unordered_set<E>*>(c)->insert(Runtime::Unbox<E>(v));
        };
    }
};

template <class C, class K, class V>
void DictionaryOps(TypeBuilder<C>& b, std::string_view definition) {
    const TypeInfo* k = &TypeOf<typename RegistryTypeOf<K>::type>();
    const TypeInfo* v = &TypeOf<typename RegistryTypeOf<V>::type>();
    b.Identity(GenericName(definition, {k, v}), "orbina_runtime");
    b.Kind(TypeKind::Dictionary).Elements(nullptr, k, v);
    ContainerOps& ops = b.Container();
    ops.create = []() -> std::shared_ptr<void> {
        return std::make_shared<C>();
    };
    ops.count = [](const void* c) -> std::size_t {
        return static_cast<const C*>(c)->size();
    };
    ops.forEach = [](const void* c, const std::function<void(const Boxed&, const Boxed&)>& each) {
        for (const auto& [key, value] : *static_cast<const C*>(c))
            each(Runtime::Box<K>(key), Runtime::Box<V>(value));
    };
    ops.add = [](void* c, const Boxed& key, const Boxed& value) {
        C& d = *static_cast<C*>(c);
        K k = Runtime::Unbox<K>(key);
        if constexpr (requires { d.Add(k, Runtime::Unbox<V>(value)); })
            d.Add(std::move(k), Runtime::Unbox<V>(value));
        else if (!d.emplace(std::move(k), Runtime::Unbox<V>(value)).second)
            throw ArgumentException("Duplicate key.");
    };
}
template <class K, class V, class A>
struct AutoDescribe<OrderedDictionary<K, V, A>> {
    static void Describe(TypeBuilder<OrderedDictionary<K, V, A>>& b) {
        DictionaryOps<OrderedDictionary<K, V, A>, K, V>(b, "System.Collections.Generic.Dictionary");
    }
};
template <class K, class V>
struct AutoDescribe<std::map<K, V>> {
    static void Describe(TypeBuilder<std::map<K, V>>& b) {
        DictionaryOps<std::map<K, V>, K, V>(b, "System.Collections.Generic.SortedDictionary");
    }
};
template <class K, class V>
struct AutoDescribe<std::unordered_map<K, V>> {
    static void Describe(TypeBuilder<std::unordered_map<K, V>>& b) {
        DictionaryOps<std::unordered_map<K, V>, K, V>(b, "System.Collections.Generic.Dictionary");
    }
};

// Callables (std::function and Runtime::Delegate): opaque records with an Invoke method, so that
// callbacks can be members and parameters and scripts can pass functions for them.
template <class C, class R, class... A>
void CallableDescribe(TypeBuilder<C>& b) {
    if constexpr (std::is_void_v<R> && sizeof...(A) == 0)
        b.Identity("System.Action", "orbina_runtime");
    else if constexpr (std::is_void_v<R>)
        b.Identity(GenericName("System.Action", {&TypeOf<std::remove_cvref_t<A>>()...}), "orbina_runtime");
    else
        b.Identity(GenericName("System.Func",
                               {&TypeOf<std::remove_cvref_t<A>>()..., &TypeOf<std::remove_cvref_t<R>>()}),
                   "orbina_runtime");
    b.template Method<&C::operator()>("Invoke");
}
// A type as a value: scripts pass a class (CS.Vireo.TextAsset) where a parameter takes a type.
template <>
struct AutoDescribe<std::type_index> {
    static void Describe(TypeBuilder<std::type_index>& b) { b.Identity("System.Type", "orbina_runtime"); }
};
template <class R, class... A>
struct AutoDescribe<std::function<R(A...)>> {
    static void Describe(TypeBuilder<std::function<R(A...)>>& b) {
        CallableDescribe<std::function<R(A...)>, R, A...>(b);
    }
};
template <class R, class... A>
struct AutoDescribe<Delegate<R(A...)>> {
    static void Describe(TypeBuilder<Delegate<R(A...)>>& b) {
        CallableDescribe<Delegate<R(A...)>, R, A...>(b);
    }
};
} // namespace detail

} // namespace Runtime

// Declares the type `Type` (named as its namespace sees it) with its full name as scripts and
// stored files write it and the module (library) it is built in; the braces that follow describe
// its members through `t`. Use at the namespace scope that holds the type.
#define ORBINA_TYPE(Type, FullName, Module)                                                                  \
    inline constexpr ::Runtime::TypeIdentity OrbinaTypeIdentity(::Runtime::TypeTag<Type>) {                  \
        return {FullName, Module};                                                                           \
    }                                                                                                        \
    inline void OrbinaDescribeType(::Runtime::TypeTag<Type>, ::Runtime::TypeBuilder<Type>& t);               \
    [[maybe_unused]] inline const void* OrbinaTypeAnchor(::Runtime::TypeTag<Type>) {                         \
        return &::Runtime::detail::Registrar<Type>::token;                                                   \
    }                                                                                                        \
    inline void OrbinaDescribeType(::Runtime::TypeTag<Type>, [[maybe_unused]] ::Runtime::TypeBuilder<Type>& t)

// Lets the description of `Type` register non-public members; put inside the class.
#define ORBINA_TYPE_FRIEND(Type)                                                                             \
    friend void OrbinaDescribeType(::Runtime::TypeTag<Type>, ::Runtime::TypeBuilder<Type>& t)

#define ORBINA_SELF std::remove_reference_t<decltype(t)>::Self
// A field, registered under its C++ name; optional MemberFlags after the name.
#define ORBINA_FIELD(name, ...) t.Field<&ORBINA_SELF::name>(#name __VA_OPT__(, ) __VA_ARGS__)
// A read-write property: Name() and SetName(v).
#define ORBINA_PROPERTY(name, ...)                                                                           \
    t.Property<&ORBINA_SELF::name, &ORBINA_SELF::Set##name>(#name __VA_OPT__(, ) __VA_ARGS__)
// A read-only property: Name().
#define ORBINA_GETTER(name, ...) t.Property<&ORBINA_SELF::name>(#name __VA_OPT__(, ) __VA_ARGS__)
// A method without overloads.
#define ORBINA_METHOD(name, ...) t.Method<&ORBINA_SELF::name>(#name __VA_OPT__(, ) __VA_ARGS__)
// An enumeration member.
#define ORBINA_ENUM_VALUE(name) t.Value(#name, ORBINA_SELF::name)
