/*
 * Reads, writes and calls members of boxed objects by name. Each access takes the object's type,
 * asks the shared lookup for a matching member and then works through the descriptor found.
 * GetMethod differs by repeating the lookup from each base class in turn, and InvokeConstructor
 * starts from a type, as it has no object yet.
 */
#include "foundation/reflection/AccessExtensions.h"

#include "platform/engine/Debug.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Format.h"

namespace detail = Orbina::App::Extensions::detail;
using Orbina::App::Extensions::AllMembers;

Runtime::Boxed AccessExtensions::GetFieldValue(const Runtime::Boxed& o, std::string_view name) {
    const Runtime::FieldInfo* f = detail::LookField(detail::TypeOfTarget(o), name, AllMembers);
    return f ? f->GetValue(o) : Runtime::Boxed();
}

void AccessExtensions::SetFieldValue(const Runtime::Boxed& o, std::string_view name,
                                     const Runtime::Boxed& value) {
    // The caller gets no sign of whether the field was found; one that needs to know must look it
    // up itself.
    if (const Runtime::FieldInfo* f = detail::LookField(detail::TypeOfTarget(o), name, AllMembers))
        f->SetValue(o, value);
}

Runtime::Boxed AccessExtensions::GetPropertyValue(const Runtime::Boxed& o, std::string_view name) {
    const Runtime::FieldInfo* p = detail::LookProperty(detail::TypeOfTarget(o), name, AllMembers);
    return p ? p->GetValue(o) : Runtime::Boxed();
}

void AccessExtensions::SetPropertyValue(const Runtime::Boxed& o, std::string_view name,
                                        const Runtime::Boxed& value) {
    if (const Runtime::FieldInfo* p = detail::LookProperty(detail::TypeOfTarget(o), name, AllMembers))
        p->SetValue(o, value);
}

Runtime::Boxed AccessExtensions::Invoke(const Runtime::Boxed& o, std::string_view name,
                                        std::span<const Runtime::Boxed> arguments) {
    const auto methods = detail::LookMethods(detail::TypeOfTarget(o), name, AllMembers);
    if (methods.empty())
        return Runtime::Boxed();
    // The arguments play no part in the choice. If a class declares Run(int) and its base a public
    // Run(string), the lookup returns two methods and this throws, whatever was passed. An
    // override with the same parameter types counts once, because it hides the base method.
    if (methods.size() > 1)
        throw Runtime::AmbiguousMatchException("More than one member matches '" + std::string(name) + "'.");
    return methods.front()->Invoke(o, arguments);
}

const Runtime::MethodInfo* AccessExtensions::GetMethod(const Runtime::Boxed& o, std::string_view name) {
    // One lookup already covers public instance methods of the bases. Starting again at each base
    // also reaches its non-public and static methods: a private Foo declared on the base is missed
    // in the first round and found in the second. The null check in TypeOfTarget sits outside the
    // try, so a null object still throws to the caller.
    for (const Runtime::TypeInfo* type = &detail::TypeOfTarget(o); type; type = type->BaseType()) {
        try {
            const auto methods = detail::LookMethods(*type, name, AllMembers);
            // Thrown only to land in the catch below, which logs it and ends the search without
            // trying further bases.
            if (methods.size() > 1)
                throw Runtime::AmbiguousMatchException("More than one member matches '" + std::string(name) +
                                                       "'.");
            if (!methods.empty())
                return methods.front();
        } catch (const std::exception& e) {
            Engine::Debug::LogError(Runtime::Format("GetMethod {0}, {1}", o.ToString(), name));
            Engine::Debug::LogException(e);
            return nullptr;
        }
    }
    return nullptr;
}

Runtime::Boxed AccessExtensions::InvokeConstructor(const Runtime::TypeInfo& type,
                                                   std::span<const Runtime::TypeInfo* const> parameterTypes,
                                                   std::span<const Runtime::Boxed> parameterValues) {
    // Matches on the listed types alone; the values are not consulted, so they must agree with the
    // list in number and order.
    const Runtime::ConstructorInfo* c = type.FindConstructor(parameterTypes);
    if (!c)
        detail::ThrowNullReference();
    return c->Invoke(static_cast<void*>(nullptr), parameterValues);
}
