#pragma once
// Member access by name through a wrapper around an object, or around a registered type for its
// static members. Instance lookups see public and non-public instance members, static lookups
// public and non-public static members; field and method lookups walk up the base classes. Each
// operation can give null for a missing member or, when asked, throw NullReferenceException. A
// null target is a NullReferenceException.

#include <span>
#include <string_view>

#include "foundation/reflection/MemberLookup.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::App::Extensions {

class ReflectionExtensions {
public:
    ReflectionExtensions() = delete;

    class ReflectionExtensionsObject {
    public:
        explicit ReflectionExtensionsObject(Runtime::Boxed target) : target_(std::move(target)) {}
        explicit ReflectionExtensionsObject(const Runtime::TypeInfo& type) : type_(&type) {}

        // The wrapped object (null when the wrapper holds a type).
        const Runtime::Boxed& Target() const { return target_; }
        // The wrapped type, for static access; null when the wrapper holds an object.
        const Runtime::TypeInfo* TargetType() const { return type_; }

    private:
        Runtime::Boxed target_;
        const Runtime::TypeInfo* type_ = nullptr;
    };
    using TypeList = std::span<const Runtime::TypeInfo* const>;
    using ValueList = std::span<const Runtime::Boxed>;

    static ReflectionExtensionsObject Reflection(Runtime::Boxed o) {
        return ReflectionExtensionsObject(std::move(o));
    }
    static ReflectionExtensionsObject Reflection(const Runtime::TypeInfo& type) {
        return ReflectionExtensionsObject(type);
    }

    static BindingFlags GetBindingAttr(bool isStatic);

    static Runtime::Boxed GetFieldValue(const ReflectionExtensionsObject& w, std::string_view name,
                                        bool throwExceptionIfNull = false);
    static void SetFieldValue(const ReflectionExtensionsObject& w, std::string_view name,
                              const Runtime::Boxed& value, bool throwExceptionIfNull = false);
    static Runtime::Boxed GetPropertyValue(const ReflectionExtensionsObject& w, std::string_view name,
                                           bool throwExceptionIfNull = false);
    static void SetPropertyValue(const ReflectionExtensionsObject& w, std::string_view name,
                                 const Runtime::Boxed& value, bool throwExceptionIfNull = false);
    // The arguments' own types choose the overload; a null argument leaves the choice to the name.
    static Runtime::Boxed Invoke(const ReflectionExtensionsObject& w, std::string_view name,
                                 ValueList arguments = {});
    static Runtime::Boxed InvokeEx(const ReflectionExtensionsObject& w, std::string_view name,
                                   bool throwExceptionIfNull, ValueList arguments = {});
    static Runtime::Boxed InvokeType(const ReflectionExtensionsObject& w, std::string_view name,
                                     TypeList argumentTypes, ValueList arguments);
    static Runtime::Boxed InvokeTypeEx(const ReflectionExtensionsObject& w, std::string_view name,
                                       TypeList argumentTypes, bool throwExceptionIfNull,
                                       ValueList arguments);
    static Runtime::Boxed InvokeConstructor(const Runtime::TypeInfo& type, TypeList parameterTypes,
                                            ValueList parameterValues);
    static Runtime::Boxed InvokeConstructor(const Runtime::TypeInfo& type, bool throwExceptionIfNull,
                                            TypeList parameterTypes, ValueList parameterValues);

    // The method with exactly these parameter types when every type is known, else the one method
    // of the name (AmbiguousMatchException when several share it), on the type or the nearest base
    // class that has one; null when none has.
    static const Runtime::MethodInfo* GetMethod(const Runtime::TypeInfo& type, std::string_view name,
                                                TypeList argumentTypes, BindingFlags flags);
    static const Runtime::FieldInfo* GetField(const Runtime::TypeInfo& type, std::string_view name,
                                              BindingFlags flags);
    static const Runtime::PropertyInfo* GetProperty(const Runtime::TypeInfo& type, std::string_view name,
                                                    BindingFlags flags);

    // Typed forms: a non-null result cast to T (InvalidCastException for another type); a null
    // result gives T's default, or NullReferenceException when asked.
    template <class T>
    static T GetFieldValue(const ReflectionExtensionsObject& w, std::string_view name) {
        return Typed<T>(GetFieldValue(w, name, false), false);
    }
    template <class T>
    static T GetPropertyValue(const ReflectionExtensionsObject& w, std::string_view name) {
        return Typed<T>(GetPropertyValue(w, name, false), false);
    }
    template <class T>
    static T Invoke(const ReflectionExtensionsObject& w, std::string_view name, ValueList arguments = {}) {
        return InvokeEx<T>(w, name, false, arguments);
    }
    template <class T>
    static T InvokeEx(const ReflectionExtensionsObject& w, std::string_view name, bool throwExceptionIfNull,
                      ValueList arguments = {}) {
        return InvokeTypeEx<T>(w, name, ArgumentTypes(arguments), throwExceptionIfNull, arguments);
    }
    template <class T>
    static T InvokeType(const ReflectionExtensionsObject& w, std::string_view name, TypeList argumentTypes,
                        ValueList arguments) {
        return InvokeTypeEx<T>(w, name, argumentTypes, false, arguments);
    }
    template <class T>
    static T InvokeTypeEx(const ReflectionExtensionsObject& w, std::string_view name, TypeList argumentTypes,
                          bool throwExceptionIfNull, ValueList arguments) {
        return Typed<T>(InvokeTypeEx(w, name, argumentTypes, false, arguments), throwExceptionIfNull);
    }
    template <class T>
    static T InvokeConstructor(const Runtime::TypeInfo& type, TypeList parameterTypes,
                               ValueList parameterValues) {
        return InvokeConstructor<T>(type, false, parameterTypes, parameterValues);
    }
    template <class T>
    static T InvokeConstructor(const Runtime::TypeInfo& type, bool throwExceptionIfNull,
                               TypeList parameterTypes, ValueList parameterValues) {
        return Typed<T>(InvokeConstructor(type, throwExceptionIfNull, parameterTypes, parameterValues),
                        false);
    }

private:
    // The arguments' types, null for a null argument.
    static std::vector<const Runtime::TypeInfo*> ArgumentTypes(ValueList arguments);

    template <class T>
    static T Typed(const Runtime::Boxed& v, bool throwExceptionIfNull) {
        if (v.IsNull()) {
            if (throwExceptionIfNull)
                detail::ThrowNullReference();
            return T{};
        }
        return detail::CastTo<T>(v);
    }
};

using ReflectionExtensionsObject = ReflectionExtensions::ReflectionExtensionsObject;

} // namespace Orbina::App::Extensions
