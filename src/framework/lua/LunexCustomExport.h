#pragma once
// The types the Lua binding exposes beyond the system's own registrations, by full type name:
// the tweening types scripts call, other types scripts call (none), and the function types the
// host calls with Lua functions (a getter and a setter per tweened value type). The binding builds
// a type's members from its registration; a listed type that is not registered is not reachable.

#include <string>
#include <vector>

namespace Orbina::Framework::Lunexs {

class LunexCustomExport {
public:
    LunexCustomExport() = delete;

    static const std::vector<std::string>& tweenTypes();
    static const std::vector<std::string>& customTypeList();
    static const std::vector<std::string>& customDelegateList();

    // The listed names (all three lists) that the type registry knows.
    static std::vector<std::string> RegisteredTypes();
};

} // namespace Orbina::Framework::Lunexs
