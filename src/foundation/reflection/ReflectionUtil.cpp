/*
 * Lists, filters and instantiates the types found in loaded modules. The searches go through
 * ListTypes, which turns a module into its types and keeps failing modules out of later searches
 * through the shared skipAsms list. The Find and Search forms gather all types of the chosen
 * modules and then narrow them by full name; the single-type forms take the first hit. Subclass
 * searches test each type against a base instead, and SubClassInstances also creates objects.
 */
#include "foundation/reflection/ReflectionUtil.h"

#include <algorithm>

#include "platform/engine/Debug.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::App::Util {

// The patterns are searched for within a module's simple name, not matched against all of it. So
// ^System excludes any name that starts that way, such as SystemTools, and the platform pattern,
// which has no ^, excludes a name that contains it anywhere.
const ReflectionUtil::Patterns ReflectionUtil::CommonAsmExceptions = {
    std::regex(R"(^orbina_runtime\.*)"), // the language runtime
    std::regex(R"(^System)"),            // the system library
    std::regex(R"(^Vireo.*$)"),          // the engine
    std::regex(R"(orbina_platform)"),    // the platform core library
    std::regex(R"(^Glidex)"),            // the tweening package
};

// Guards skipAsms, which holds full names. It is not recursive, so Skipped, which takes it, must
// not be called with it held.
std::mutex ReflectionUtil::skipLock;
std::vector<std::string> ReflectionUtil::skipAsms;

namespace {

// A null or empty pattern list matches nothing, so no module is excluded.
bool Matches(const std::string& name, const ReflectionUtil::Patterns* patterns) {
    if (!patterns)
        return false;
    return std::any_of(patterns->begin(), patterns->end(),
                       [&](const std::regex& re) { return std::regex_search(name, re); });
}

bool Contains(const ReflectionUtil::Names& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

Assemblies Named(const ReflectionUtil::Names& moduleNames) {
    Assemblies out;
    // Walks the loaded modules rather than moduleNames: results come in loaded order, a name
    // listed twice gives no duplicates, and a name that is not loaded is passed over.
    for (auto& module : ReflectionUtil::GetAssemblies(nullptr))
        if (Contains(moduleNames, module->GetName()))
            out.push_back(std::move(module));
    return out;
}

} // namespace

bool ReflectionUtil::Skipped(const Assembly& module) {
    std::lock_guard guard(skipLock);
    return std::find(skipAsms.begin(), skipAsms.end(), module.FullName()) != skipAsms.end();
}

bool ReflectionUtil::ListTypes(const Assembly& module, std::vector<const Runtime::TypeInfo*>& types) {
    // Callers reuse one vector across modules, so it is emptied first; a skipped or failing module
    // then leaves no types of the previous one behind.
    types.clear();
    if (Skipped(module))
        return false;
    try {
        types = module.GetTypes();
        return true;
    } catch (const std::exception& e) {
        Engine::Debug::Log(Runtime::ExceptionText(e));
    } catch (...) {
        Engine::Debug::Log(Runtime::ExceptionText(std::current_exception()));
    }
    // The lock is taken only now, so it is not held while types are listed or errors are logged.
    // No method removes a name again, so one failure keeps the module out for the rest of the run.
    std::lock_guard guard(skipLock);
    skipAsms.push_back(module.FullName());
    return false;
}

std::vector<const Runtime::TypeInfo*> ReflectionUtil::GetTypes(const Assemblies& modules) {
    std::vector<const Runtime::TypeInfo*> out, types;
    for (const auto& module : modules)
        if (module && ListTypes(*module, types))
            out.insert(out.end(), types.begin(), types.end());
    return out;
}

std::vector<const Runtime::TypeInfo*> ReflectionUtil::GetTypes(const Names& moduleNames) {
    return GetTypes(Named(moduleNames));
}

std::vector<const Runtime::TypeInfo*> ReflectionUtil::GetTypes(const Assembly& module) {
    std::vector<const Runtime::TypeInfo*> types;
    ListTypes(module, types);
    return types;
}

Assemblies ReflectionUtil::GetAssemblies(const Patterns* patterns) {
    Assemblies out;
    for (auto& module : Assembly::GetLoaded())
        if (!Matches(module->GetName(), patterns))
            out.push_back(std::move(module));
    return out;
}

namespace {

std::vector<const Runtime::TypeInfo*> Select(std::vector<const Runtime::TypeInfo*> types,
                                             const ReflectionUtil::Names& fullNames) {
    // Removes in place and keeps the order, so First returns the hit from the earliest module when
    // several modules have a type of that full name.
    std::erase_if(types, [&](const Runtime::TypeInfo* t) { return !Contains(fullNames, t->FullName()); });
    return types;
}

const Runtime::TypeInfo* First(const std::vector<const Runtime::TypeInfo*>& types) {
    return types.empty() ? nullptr : types.front();
}

} // namespace

std::vector<const Runtime::TypeInfo*> ReflectionUtil::FindTypes(const Assemblies& modules,
                                                                const Names& fullNames) {
    return Select(GetTypes(modules), fullNames);
}

std::vector<const Runtime::TypeInfo*> ReflectionUtil::FindTypes(const Names& moduleNames,
                                                                const Names& fullNames) {
    return FindTypes(Named(moduleNames), fullNames);
}

std::vector<const Runtime::TypeInfo*> ReflectionUtil::FindTypes(const Assembly& module,
                                                                const Names& fullNames) {
    return Select(GetTypes(module), fullNames);
}

std::vector<const Runtime::TypeInfo*> ReflectionUtil::SearchTypes(const Names& fullNames,
                                                                  const Patterns* patterns) {
    return FindTypes(GetAssemblies(patterns), fullNames);
}

const Runtime::TypeInfo* ReflectionUtil::FindType(const Names& moduleNames, std::string_view fullName) {
    return First(FindTypes(moduleNames, Names{std::string(fullName)}));
}

const Runtime::TypeInfo* ReflectionUtil::FindType(std::string_view moduleName, std::string_view fullName) {
    return FindType(Names{std::string(moduleName)}, fullName);
}

const Runtime::TypeInfo* ReflectionUtil::FindType(const Assemblies& modules, std::string_view fullName) {
    return First(FindTypes(modules, Names{std::string(fullName)}));
}

const Runtime::TypeInfo* ReflectionUtil::FindType(const Assembly& module, std::string_view fullName) {
    return First(FindTypes(module, Names{std::string(fullName)}));
}

const Runtime::TypeInfo* ReflectionUtil::SearchType(std::string_view fullName, const Patterns* patterns) {
    return First(SearchTypes(Names{std::string(fullName)}, patterns));
}

bool ReflectionUtil::IsNumber(const Runtime::TypeInfo& type) {
    return type.IsNumber();
}

namespace {

// The types of `types` that can stand for `base`: not interfaces, not base itself.
bool IsSubType(const Runtime::TypeInfo& t, const Runtime::TypeInfo& base) {
    return !t.IsInterface() && &t != &base && t.IsAssignableTo(base);
}

} // namespace

std::vector<const Runtime::TypeInfo*>
ReflectionUtil::SubTypes(const Assemblies& modules, const Runtime::TypeInfo& base, const Patterns* patterns) {
    std::vector<const Runtime::TypeInfo*> out, types;
    for (const auto& module : modules) {
        // The order of the tests matters: an excluded module is never listed, so it cannot fail,
        // be logged or enter skipAsms here.
        if (!module || Matches(module->GetName(), patterns) || !ListTypes(*module, types))
            continue;
        for (const Runtime::TypeInfo* t : types)
            if (t && IsSubType(*t, base))
                out.push_back(t);
    }
    return out;
}

std::vector<Runtime::Boxed> ReflectionUtil::SubClassInstances(const Assemblies& modules,
                                                              const Runtime::TypeInfo& base,
                                                              const Patterns* patterns) {
    std::vector<Runtime::Boxed> out;
    std::vector<const Runtime::TypeInfo*> types;
    for (const auto& module : modules) {
        if (!module || Matches(module->GetName(), patterns) || !ListTypes(*module, types))
            continue;
        for (const Runtime::TypeInfo* t : types) {
            if (!t || !IsSubType(*t, base) || t->IsAbstract())
                continue;
            // The try covers one type at a time, so a throwing constructor costs only its own
            // instance. Unlike a failed listing, nothing is remembered, and the next search tries
            // the type again.
            try {
                Runtime::Boxed instance = module->CreateInstance(t->FullName());
                // CreateInstance goes by full name rather than by t, so the type of the result is
                // tested again.
                if (!instance.IsNull() && instance.Type().IsAssignableTo(base))
                    out.push_back(std::move(instance));
            } catch (const std::exception& e) {
                Engine::Debug::Log(Runtime::ExceptionText(e));
            } catch (...) {
                Engine::Debug::Log(Runtime::ExceptionText(std::current_exception()));
            }
        }
    }
    return out;
}

} // namespace Orbina::App::Util
