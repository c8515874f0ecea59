/*
 * Reads, writes and calls members by name on a wrapped object or a wrapped type. A field, property
 * or method operation goes in three steps: SiteOf turns the wrapper into a type to look on, a
 * lookup finds the member, and Receiver gives the object it is applied to. The untyped call forms
 * funnel into InvokeTypeEx, which leaves the choice of overload to GetMethod. Constructors take a
 * type directly and need no wrapper.
 */
#include "foundation/reflection/ReflectionExtensions.h"

#include <algorithm>

#include "platform/runtime/Exceptions.h"

namespace Orbina::App::Extensions {

namespace {

using Wrapper = ReflectionExtensions::ReflectionExtensionsObject;

// The type members are looked for on and whether the access is static.
struct Site {
    const Runtime::TypeInfo* type;
    bool isStatic;
};

// The null check must come before Target().Type() is read. It throws whatever throwExceptionIfNull
// says, as callers look at that flag only after the lookup.
Site SiteOf(const Wrapper& w) {
    if (w.TargetType())
        return {w.TargetType(), true};
    if (w.Target().IsNull())
        detail::ThrowNullReference();
    return {&w.Target().Type(), false};
}

// The object a member is read, written or called on: none for static members.
const Runtime::Boxed& Receiver(const Wrapper& w, const Runtime::MemberInfo& member) {
    // The result is a reference, so the null value has to outlive the call; a local that is not
    // static would dangle.
    static const Runtime::Boxed none;
    if (member.IsStatic())
        return none;
    // Reached when an instance member was found through a wrapped type, which has no object to
    // supply. This mainly concerns property lookups, which pass the same flags for both kinds of
    // wrapper.
    if (w.TargetType())
        throw Runtime::ArgumentException("The object is not of the member's type.");
    return w.Target();
}

[[noreturn]] void Missing() {
    detail::ThrowNullReference();
}

} // namespace

// Static and Instance are never set together, so a field or method lookup through an object asks
// for instance members only, and one through a type for static members only.
BindingFlags ReflectionExtensions::GetBindingAttr(bool isStatic) {
    return (isStatic ? BindingFlags::Static : BindingFlags::Instance) | BindingFlags::Public |
           BindingFlags::NonPublic;
}

const Runtime::MethodInfo* ReflectionExtensions::GetMethod(const Runtime::TypeInfo& type,
                                                           std::string_view name, TypeList argumentTypes,
                                                           BindingFlags flags) {
    // An empty list counts as known, so a call without arguments first looks for a method without
    // parameters. One null entry, which ArgumentTypes makes from a null argument, turns exact
    // matching off for the whole list.
    const bool typesKnown = std::none_of(argumentTypes.begin(), argumentTypes.end(),
                                         [](const Runtime::TypeInfo* t) { return t == nullptr; });
    for (const Runtime::TypeInfo* t = &type; t; t = t->BaseType()) {
        const auto methods = detail::LookMethods(*t, name, flags);
        if (typesKnown)
            for (const Runtime::MethodInfo* m : methods)
                if (detail::SameParameters(*m, argumentTypes))
                    return m;
        // Without an exact match on this level, a single method of the name is taken even when its
        // parameter types differ, and several throw; either way the walk ends. With types
        // {string}, a class offering only Foo(int) yields Foo(int), and a base class with
        // Foo(string) is not reached.
        if (methods.size() > 1)
            throw Runtime::AmbiguousMatchException("More than one member matches '" + std::string(name) +
                                                   "'.");
        if (!methods.empty())
            return methods.front();
    }
    return nullptr;
}

const Runtime::FieldInfo* ReflectionExtensions::GetField(const Runtime::TypeInfo& type, std::string_view name,
                                                         BindingFlags flags) {
    for (const Runtime::TypeInfo* t = &type; t; t = t->BaseType())
        if (const Runtime::FieldInfo* f = detail::LookField(*t, name, flags))
            return f;
    return nullptr;
}

const Runtime::PropertyInfo* ReflectionExtensions::GetProperty(const Runtime::TypeInfo& type,
                                                               std::string_view name, BindingFlags flags) {
    for (const Runtime::TypeInfo* t = &type; t; t = t->BaseType())
        if (const Runtime::PropertyInfo* p = detail::LookProperty(*t, name, flags))
            return p;
    return nullptr;
}

Runtime::Boxed ReflectionExtensions::GetFieldValue(const Wrapper& w, std::string_view name,
                                                   bool throwExceptionIfNull) {
    const Site site = SiteOf(w);
    const Runtime::FieldInfo* f = GetField(*site.type, name, GetBindingAttr(site.isStatic));
    if (!f) {
        if (throwExceptionIfNull)
            Missing();
        return Runtime::Boxed();
    }
    return f->GetValue(Receiver(w, *f));
}

void ReflectionExtensions::SetFieldValue(const Wrapper& w, std::string_view name, const Runtime::Boxed& value,
                                         bool throwExceptionIfNull) {
    const Site site = SiteOf(w);
    const Runtime::FieldInfo* f = GetField(*site.type, name, GetBindingAttr(site.isStatic));
    if (!f) {
        if (throwExceptionIfNull)
            Missing();
        return;
    }
    f->SetValue(Receiver(w, *f), value);
}

Runtime::Boxed ReflectionExtensions::GetPropertyValue(const Wrapper& w, std::string_view name,
                                                      bool throwExceptionIfNull) {
    const Site site = SiteOf(w);
    // Asks once with AllMembers instead of calling GetProperty, so the flags do not depend on what
    // the wrapper holds; Receiver then settles from the property itself whether an object is
    // needed.
    const Runtime::PropertyInfo* p = detail::LookProperty(*site.type, name, AllMembers);
    if (!p) {
        if (throwExceptionIfNull)
            Missing();
        return Runtime::Boxed();
    }
    return p->GetValue(Receiver(w, *p));
}

void ReflectionExtensions::SetPropertyValue(const Wrapper& w, std::string_view name,
                                            const Runtime::Boxed& value, bool throwExceptionIfNull) {
    const Site site = SiteOf(w);
    const Runtime::PropertyInfo* p = detail::LookProperty(*site.type, name, AllMembers);
    if (!p) {
        if (throwExceptionIfNull)
            Missing();
        return;
    }
    p->SetValue(Receiver(w, *p), value);
}

std::vector<const Runtime::TypeInfo*> ReflectionExtensions::ArgumentTypes(ValueList arguments) {
    std::vector<const Runtime::TypeInfo*> types;
    types.reserve(arguments.size());
    // Keeps one entry per argument, in order, since GetMethod compares the list with a method's
    // parameters.
    for (const Runtime::Boxed& a : arguments)
        types.push_back(a.IsNull() ? nullptr : &a.Type());
    return types;
}

Runtime::Boxed ReflectionExtensions::Invoke(const Wrapper& w, std::string_view name, ValueList arguments) {
    return InvokeEx(w, name, false, arguments);
}

Runtime::Boxed ReflectionExtensions::InvokeEx(const Wrapper& w, std::string_view name,
                                              bool throwExceptionIfNull, ValueList arguments) {
    // The vector from ArgumentTypes is a temporary seen through a span; it lives until this whole
    // call expression is done, which covers the lookup and the invocation.
    return InvokeTypeEx(w, name, ArgumentTypes(arguments), throwExceptionIfNull, arguments);
}

Runtime::Boxed ReflectionExtensions::InvokeType(const Wrapper& w, std::string_view name,
                                                TypeList argumentTypes, ValueList arguments) {
    return InvokeTypeEx(w, name, argumentTypes, false, arguments);
}

Runtime::Boxed ReflectionExtensions::InvokeTypeEx(const Wrapper& w, std::string_view name,
                                                  TypeList argumentTypes, bool throwExceptionIfNull,
                                                  ValueList arguments) {
    const Site site = SiteOf(w);
    const Runtime::MethodInfo* m = GetMethod(*site.type, name, argumentTypes, GetBindingAttr(site.isStatic));
    if (!m) {
        if (throwExceptionIfNull)
            Missing();
        return Runtime::Boxed();
    }
    return m->Invoke(Receiver(w, *m), arguments);
}

Runtime::Boxed ReflectionExtensions::InvokeConstructor(const Runtime::TypeInfo& type, TypeList parameterTypes,
                                                       ValueList parameterValues) {
    return InvokeConstructor(type, false, parameterTypes, parameterValues);
}

Runtime::Boxed ReflectionExtensions::InvokeConstructor(const Runtime::TypeInfo& type,
                                                       bool throwExceptionIfNull, TypeList parameterTypes,
                                                       ValueList parameterValues) {
    // If either list is empty both are dropped, so types {int} with no values asks for the
    // constructor without parameters, not the one taking int.
    if (parameterTypes.empty() || parameterValues.empty()) {
        parameterTypes = {};
        parameterValues = {};
    }
    const Runtime::ConstructorInfo* c = type.FindConstructor(parameterTypes);
    if (!c) {
        if (throwExceptionIfNull)
            Missing();
        return Runtime::Boxed();
    }
    return c->Invoke(static_cast<void*>(nullptr), parameterValues);
}

} // namespace Orbina::App::Extensions
