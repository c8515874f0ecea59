#pragma once
// Searches of the loaded modules for types by full name and for the subclasses of a type. The
// platform's own modules are skipped by name patterns (CommonAsmExceptions). A module whose type
// listing fails is logged once and skipped by every later listing and search.

#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/reflection/Assembly.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::App::Util {

class ReflectionUtil {
public:
    ReflectionUtil() = delete;

    using Names = std::vector<std::string>;
    using Patterns = std::vector<std::regex>;

    // The platform's modules: the language runtime, the system library, the engine, the platform
    // core library and the tweening package.
    static const Patterns CommonAsmExceptions;

    // Every type of the modules, module by module in the given order.
    static std::vector<const Runtime::TypeInfo*> GetTypes(const Assemblies& modules);
    static std::vector<const Runtime::TypeInfo*> GetTypes(const Names& moduleNames);
    static std::vector<const Runtime::TypeInfo*> GetTypes(const Assembly& module);
    // The loaded modules whose simple name matches none of the patterns (all when there are none).
    static Assemblies GetAssemblies(const Patterns* patterns);

    static std::vector<const Runtime::TypeInfo*> FindTypes(const Assemblies& modules, const Names& fullNames);
    static std::vector<const Runtime::TypeInfo*> FindTypes(const Names& moduleNames, const Names& fullNames);
    static std::vector<const Runtime::TypeInfo*> FindTypes(const Assembly& module, const Names& fullNames);
    static std::vector<const Runtime::TypeInfo*> SearchTypes(const Names& fullNames,
                                                             const Patterns* patterns);

    // The first type of the matching search, or null.
    static const Runtime::TypeInfo* FindType(const Names& moduleNames, std::string_view fullName);
    static const Runtime::TypeInfo* FindType(std::string_view moduleName, std::string_view fullName);
    static const Runtime::TypeInfo* FindType(const Assemblies& modules, std::string_view fullName);
    static const Runtime::TypeInfo* FindType(const Assembly& module, std::string_view fullName);
    static const Runtime::TypeInfo* SearchType(std::string_view fullName, const Patterns* patterns);

    // True for the integer types, float, double and decimal; false for enumerations, bool, char.
    static bool IsNumber(const Runtime::TypeInfo& type);

    // New instances of the concrete subclasses of T (those whose constructor without parameters
    // fails are logged and left out).
    template <class T>
    static std::vector<std::shared_ptr<T>> FindSubClassesInAllAssemblies() {
        return Instances<T>(Assembly::GetLoaded(), &CommonAsmExceptions);
    }
    template <class T>
    static std::vector<std::shared_ptr<T>> FindSubClassesInAssemblies(const Assemblies& modules,
                                                                      const Patterns* patterns) {
        return Instances<T>(modules, patterns);
    }
    template <class T>
    static std::vector<std::shared_ptr<T>> FindSubClassesInTypeAssembly() {
        return Instances<T>({Assembly::Of(Runtime::TypeOf<T>())}, nullptr);
    }
    // The subtypes of T, abstract ones included (not T itself, not interfaces).
    template <class T>
    static std::vector<const Runtime::TypeInfo*> FindSubTypesInAllAssemblies() {
        return SubTypes(Assembly::GetLoaded(), Runtime::TypeOf<T>(), &CommonAsmExceptions);
    }
    template <class T>
    static std::vector<const Runtime::TypeInfo*> FindSubTypesInAssemblies(const Assemblies& modules,
                                                                          const Patterns* patterns) {
        return SubTypes(modules, Runtime::TypeOf<T>(), patterns);
    }
    template <class T>
    static std::vector<const Runtime::TypeInfo*> FindSubTypesInTypeAssembly() {
        return SubTypes({Assembly::Of(Runtime::TypeOf<T>())}, Runtime::TypeOf<T>(), nullptr);
    }

private:
    static std::vector<const Runtime::TypeInfo*>
    SubTypes(const Assemblies& modules, const Runtime::TypeInfo& base, const Patterns* patterns);
    static std::vector<Runtime::Boxed>
    SubClassInstances(const Assemblies& modules, const Runtime::TypeInfo& base, const Patterns* patterns);
    template <class T>
    static std::vector<std::shared_ptr<T>> Instances(const Assemblies& modules, const Patterns* patterns) {
        std::vector<std::shared_ptr<T>> out;
        for (const Runtime::Boxed& instance : SubClassInstances(modules, Runtime::TypeOf<T>(), patterns))
            if (auto p = instance.As<T>())
                out.push_back(std::move(p));
        return out;
    }
    // Lists a module's types into `types`; false for a module that failed before, and false after
    // logging and remembering a failure.
    static bool ListTypes(const Assembly& module, std::vector<const Runtime::TypeInfo*>& types);
    static bool Skipped(const Assembly& module);

    static std::mutex skipLock;
    static std::vector<std::string> skipAsms;
};

} // namespace Orbina::App::Util
