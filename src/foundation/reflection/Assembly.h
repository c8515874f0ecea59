#pragma once
// A loaded code module: the library a type is registered in. Its simple name is the module name of
// the registry; its full name adds nothing in this build and equals the simple name.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/TypeRegistry.h"

namespace Orbina::App::Util {

class Assembly {
public:
    explicit Assembly(std::string name);
    Assembly(std::string name, std::string fullName);
    virtual ~Assembly() = default;

    const std::string& GetName() const { return name_; }
    const std::string& FullName() const { return fullName_; }

    // The types registered in the module, in registration order.
    virtual std::vector<const Runtime::TypeInfo*> GetTypes() const;
    // A new instance of the module's type of that full name by its constructor without parameters;
    // null when the module has no such type.
    virtual Runtime::Boxed CreateInstance(std::string_view fullName) const;

    // The loaded modules, in the order their first type registered.
    static std::vector<std::shared_ptr<const Assembly>> GetLoaded();
    // The module a type is registered in.
    static std::shared_ptr<const Assembly> Of(const Runtime::TypeInfo& type);

private:
    std::string name_;
    std::string fullName_;
};

using Assemblies = std::vector<std::shared_ptr<const Assembly>>;

} // namespace Orbina::App::Util
