#pragma once
// Raised when a key that is already present is added to a configuration.

#include <exception>
#include <string>

#include "platform/runtime/Exceptions.h"

namespace Orbina::Modules::Configurations {

class AlreadyExistsException : public Runtime::Exception {
public:
    AlreadyExistsException() = default;
    explicit AlreadyExistsException(std::string message) : Runtime::Exception(std::move(message)) {}
    explicit AlreadyExistsException(std::exception_ptr inner) : Runtime::Exception({}, std::move(inner)) {}
    AlreadyExistsException(std::string message, std::exception_ptr inner)
        : Runtime::Exception(std::move(message), std::move(inner)) {}
    const char* TypeName() const override { return "Orbina.Modules.Configurations.AlreadyExistsException"; }
};

} // namespace Orbina::Modules::Configurations
