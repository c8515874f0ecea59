#pragma once
// Turns preference values into texts and back through prioritised type encoders.

#include <memory>
#include <string>
#include <string_view>

#include "foundation/app/preferences/ITypeEncoder.h"

namespace Orbina::Prefs {

class ISerializer {
public:
    virtual ~ISerializer() = default;
    virtual void AddTypeEncoder(const std::shared_ptr<ITypeEncoder>& encoder) = 0;
    virtual void RemoveTypeEncoder(const std::shared_ptr<ITypeEncoder>& encoder) = 0;
    virtual Runtime::Boxed Deserialize(std::string_view input, const Runtime::TypeInfo& type) = 0;
    virtual std::string Serialize(const Runtime::Boxed& value) = 0;
};

} // namespace Orbina::Prefs
