#include "foundation/singletons/TypeNames.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeindex>

#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Framework::Base::Singleton {

namespace {

std::string Demangled(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

// Drops the namespaces (and enclosing classes) of a C++ spelling, leaving template arguments alone:
// "A::B<C::D>" gives "B<C::D>".
std::string StripScopes(const std::string& name) {
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '<' || c == '(') {
            ++depth;
        } else if (c == '>' || c == ')') {
            --depth;
        } else if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            start = i + 2;
            ++i;
        }
    }
    return name.substr(start);
}

} // namespace

std::string ShortTypeName(const std::type_info& type) {
    // Asked for the classes of singletons and pools, which only a declaration registers.
    if (const auto* info = Runtime::TypeRegistry::FindDeclared(std::type_index(type))) {
        return info->Name();
    }
    return StripScopes(Demangled(type));
}

std::string FullTypeName(const std::type_info& type) {
    if (const auto* info = Runtime::TypeRegistry::Find(std::type_index(type))) {
        return info->FullName();
    }
    return Demangled(type);
}

} // namespace Orbina::Framework::Base::Singleton
