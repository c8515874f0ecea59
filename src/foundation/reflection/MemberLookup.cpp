/*
 * Finds registered members by name, first among those the type itself declares and then up its
 * chain of base classes. Declared members are tested against all binding flags by Fits, inherited
 * ones by the narrower InheritedVisible. Fields and properties share one search that stops at the
 * first match, while methods are gathered into a list because overloads may share a name.
 */
#include "foundation/reflection/MemberLookup.h"

#include <algorithm>

#include "platform/runtime/Exceptions.h"

namespace Orbina::App::Extensions::detail {

namespace {

bool InheritedVisible(const Runtime::MemberInfo& member, BindingFlags flags) {
    return member.IsPublic() && !member.IsStatic() && HasFlag(flags, BindingFlags::Public) &&
           HasFlag(flags, BindingFlags::Instance);
}

// The members argument picks the list to search, fields or properties. The address of an element
// is returned, so that list must be a view of lasting storage, not a temporary copy.
template <class Members>
const Runtime::FieldInfo* LookIn(const Runtime::TypeInfo& type, std::string_view name, BindingFlags flags,
                                 Members members) {
    for (const Runtime::FieldInfo& f : members(type))
        if (f.Name() == name && Fits(f, flags))
            return &f;
    for (const Runtime::TypeInfo* base = type.BaseType(); base; base = base->BaseType())
        for (const Runtime::FieldInfo& f : members(*base))
            if (f.Name() == name && InheritedVisible(f, flags))
                return &f;
    return nullptr;
}

} // namespace

bool Fits(const Runtime::MemberInfo& member, BindingFlags flags) {
    // A member needs one flag from each pair. Instance | Public (4 + 16 = 20) accepts a public
    // instance member but refuses a static one, since 20 & 8 is 0; Default accepts nothing.
    const bool kind =
        member.IsStatic() ? HasFlag(flags, BindingFlags::Static) : HasFlag(flags, BindingFlags::Instance);
    const bool access =
        member.IsPublic() ? HasFlag(flags, BindingFlags::Public) : HasFlag(flags, BindingFlags::NonPublic);
    return kind && access;
}

bool SameParameters(const Runtime::MethodInfo& m, std::span<const Runtime::TypeInfo* const> types) {
    const auto params = m.ParameterTypes();
    // Passing both ends makes lists of different length unequal. Return types are not compared.
    return std::equal(params.begin(), params.end(), types.begin(), types.end());
}

std::vector<const Runtime::MethodInfo*> LookMethods(const Runtime::TypeInfo& type, std::string_view name,
                                                    BindingFlags flags) {
    std::vector<const Runtime::MethodInfo*> found;
    for (const Runtime::MethodInfo& m : type.DeclaredMethods())
        if (m.Name() == name && Fits(m, flags))
            found.push_back(&m);
    for (const Runtime::TypeInfo* base = type.BaseType(); base; base = base->BaseType()) {
        for (const Runtime::MethodInfo& m : base->DeclaredMethods()) {
            if (m.Name() != name || !InheritedVisible(m, flags))
                continue;
            // Checks against everything found so far, including methods of nearer bases, so the
            // nearest declaration wins. A derived method that failed the flags is not in the list
            // and hides nothing.
            const bool hidden = std::any_of(found.begin(), found.end(), [&](const Runtime::MethodInfo* d) {
                return SameParameters(*d, m.ParameterTypes());
            });
            if (!hidden)
                found.push_back(&m);
        }
    }
    return found;
}

const Runtime::FieldInfo* LookField(const Runtime::TypeInfo& type, std::string_view name,
                                    BindingFlags flags) {
    return LookIn(type, name, flags, [](const Runtime::TypeInfo& t) { return t.DeclaredFields(); });
}

const Runtime::FieldInfo* LookProperty(const Runtime::TypeInfo& type, std::string_view name,
                                       BindingFlags flags) {
    return LookIn(type, name, flags, [](const Runtime::TypeInfo& t) { return t.DeclaredProperties(); });
}

const Runtime::TypeInfo& TypeOfTarget(const Runtime::Boxed& o) {
    // Tested before Type() is asked, so each access by name reports a null object in the same way.
    if (o.IsNull())
        ThrowNullReference();
    return o.Type();
}

void ThrowNullReference() {
    throw Runtime::NullReferenceException("No object: the reference is null.");
}

// Ends CastTo when no branch has returned a value; being noreturn, it lets that template finish
// without a return statement.
void ThrowInvalidCast() {
    throw Runtime::InvalidCastException("The value is not of the expected type.");
}

} // namespace Orbina::App::Extensions::detail
