#pragma once
// A Lua error seen from C++: the error's message and the Lua stack traceback where it arose.

#include <string>

#include "platform/runtime/Exceptions.h"

namespace Lua {

class LuaException : public Runtime::Exception {
public:
    LuaException(std::string message, std::string stackTrace)
        : Runtime::Exception(std::move(message)), stackTrace_(std::move(stackTrace)) {}
    const std::string& StackTrace() const { return stackTrace_; }
    const char* TypeName() const override { return "Lua.LuaException"; }

private:
    std::string stackTrace_;
};

} // namespace Lua
