/*
 * Presents a registry module as an object that can list and create its types. It stores only names
 * and queries the registry on each call, so types registered later show up in existing objects.
 */
#include "foundation/reflection/Assembly.h"

namespace Orbina::App::Util {

// name_ is declared first and so is initialised first: it copies the argument before fullName_
// moves from it. Swapping the members in the class would leave name_ with a moved-from string.
Assembly::Assembly(std::string name) : name_(name), fullName_(std::move(name)) {}

Assembly::Assembly(std::string name, std::string fullName)
    : name_(std::move(name)), fullName_(std::move(fullName)) {}

std::vector<const Runtime::TypeInfo*> Assembly::GetTypes() const {
    return Runtime::TypeRegistry::TypesInModule(name_);
}

Runtime::Boxed Assembly::CreateInstance(std::string_view fullName) const {
    const Runtime::TypeInfo* type = Runtime::TypeRegistry::FindByFullName(fullName);
    // The registry search spans all modules, so a type found elsewhere is turned away here.
    if (!type || type->Module() != name_)
        return Runtime::Boxed();
    return type->CreateInstance();
}

std::vector<std::shared_ptr<const Assembly>> Assembly::GetLoaded() {
    std::vector<std::shared_ptr<const Assembly>> out;
    for (std::string& name : Runtime::TypeRegistry::Modules())
        out.push_back(std::make_shared<const Assembly>(std::move(name)));
    return out;
}

std::shared_ptr<const Assembly> Assembly::Of(const Runtime::TypeInfo& type) {
    // Makes a new object per call, so compare modules by name, not by pointer.
    return std::make_shared<const Assembly>(type.Module());
}

} // namespace Orbina::App::Util
