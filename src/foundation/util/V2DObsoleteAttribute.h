#pragma once
// A mark for obsolete members: a message, whether using the member is an error rather than a
// warning, and from when it counts as obsolete. It carries data only.

#include <string>
#include <string_view>

#include "platform/runtime/DateTime.h"

namespace Orbina::Framework::Attributes {

class V2DObsoleteAttribute final {
public:
    V2DObsoleteAttribute() = default;
    explicit V2DObsoleteAttribute(std::string message);
    V2DObsoleteAttribute(std::string message, bool error);
    // The date text must match the pattern exactly (FormatException otherwise).
    V2DObsoleteAttribute(std::string message, bool error, std::string_view obsoleteTime,
                         std::string_view pattern);

    const std::string& Message() const { return _message; }
    bool IsError() const { return _error; }
    Runtime::DateTime ObsoleteTime() const { return _obsoleteTime; }

private:
    std::string _message;
    bool _error = false;
    Runtime::DateTime _obsoleteTime;
};

} // namespace Orbina::Framework::Attributes
