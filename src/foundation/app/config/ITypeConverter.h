#pragma once
// A pluggable conversion of stored configuration values to a requested type.

#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Modules::Configurations {

class ITypeConverter {
public:
    virtual ~ITypeConverter() = default;
    virtual bool Support(const Runtime::TypeInfo& type) const = 0;
    // The value as `type`; FormatException (or any other error) when it does not convert.
    virtual Runtime::Boxed Convert(const Runtime::TypeInfo& type, const Runtime::Boxed& value) const = 0;
};

} // namespace Orbina::Modules::Configurations
