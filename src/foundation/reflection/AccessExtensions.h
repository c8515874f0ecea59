#pragma once
// Lenient access by name to the fields, properties and methods of any object of a registered
// type, as scripts reach it on every object. A look sees what the object's class declares (public
// or not, instance or static) and the public instance members of its base classes. A missing
// member reads as null and is not written; failures inside the member reach the caller. A null
// object is a NullReferenceException.

#include <span>
#include <string_view>

#include "foundation/reflection/MemberLookup.h"
#include "platform/runtime/TypeRegistry.h"

class AccessExtensions {
public:
    AccessExtensions() = delete;

    static Runtime::Boxed GetFieldValue(const Runtime::Boxed& o, std::string_view name);
    static void SetFieldValue(const Runtime::Boxed& o, std::string_view name, const Runtime::Boxed& value);
    static Runtime::Boxed GetPropertyValue(const Runtime::Boxed& o, std::string_view name);
    static void SetPropertyValue(const Runtime::Boxed& o, std::string_view name, const Runtime::Boxed& value);
    // Calls the one method of that name (AmbiguousMatchException when several share it); null when
    // there is none.
    static Runtime::Boxed Invoke(const Runtime::Boxed& o, std::string_view name,
                                 std::span<const Runtime::Boxed> arguments = {});
    // The method of that name on the object's class or the nearest base class that has one; null
    // when there is none, and null after logging when several share the name.
    static const Runtime::MethodInfo* GetMethod(const Runtime::Boxed& o, std::string_view name);
    // A new instance by the constructor with exactly these parameter types; NullReferenceException
    // when there is none.
    static Runtime::Boxed InvokeConstructor(const Runtime::TypeInfo& type,
                                            std::span<const Runtime::TypeInfo* const> parameterTypes,
                                            std::span<const Runtime::Boxed> parameterValues);

    // Typed forms: null gives T's default; a value of another type is an InvalidCastException.
    template <class T>
    static T GetFieldValue(const Runtime::Boxed& o, std::string_view name) {
        return Typed<T>(GetFieldValue(o, name));
    }
    template <class T>
    static T GetPropertyValue(const Runtime::Boxed& o, std::string_view name) {
        return Typed<T>(GetPropertyValue(o, name));
    }
    template <class T>
    static T Invoke(const Runtime::Boxed& o, std::string_view name,
                    std::span<const Runtime::Boxed> arguments = {}) {
        return Typed<T>(Invoke(o, name, arguments));
    }
    template <class T>
    static T InvokeConstructor(const Runtime::TypeInfo& type,
                               std::span<const Runtime::TypeInfo* const> parameterTypes,
                               std::span<const Runtime::Boxed> parameterValues) {
        return Typed<T>(InvokeConstructor(type, parameterTypes, parameterValues));
    }

private:
    template <class T>
    static T Typed(const Runtime::Boxed& v) {
        if (v.IsNull())
            return T{};
        return Orbina::App::Extensions::detail::CastTo<T>(v);
    }
};
