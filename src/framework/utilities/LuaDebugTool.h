#pragma once
// Lists the members of an object for a script debugger: the elements of an array or list, or
// else the object's public properties (of the instance and static ones).

#include <string>
#include <typeindex>
#include <vector>

#include "platform/runtime/Boxed.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Framework {

class LuaValueInfo {
public:
    std::string name;
    std::string valueType;
    // The value as text, or "Null".
    std::string valueStr;
    bool isValue = false;
};

class LuaDebugTool {
public:
    LuaDebugTool() = delete;

    // One entry per element named "[index]" for arrays and lists, else one per public property.
    // A property that fails to read shows as "Null". Nothing for a missing object.
    static std::vector<LuaValueInfo> getUserDataInfo(const Runtime::Boxed& obj);
    // True for bool, the integers, char, float, double, decimal and text.
    static bool checkIsValue(std::type_index type);
};

ORBINA_TYPE(LuaValueInfo, "Orbina.Framework.LuaValueInfo", "orbina_framework_utilities") {
    ORBINA_FIELD(name);
    ORBINA_FIELD(valueType);
    ORBINA_FIELD(valueStr);
    ORBINA_FIELD(isValue);
}

ORBINA_TYPE(LuaDebugTool, "Orbina.Framework.LuaDebugTool", "orbina_framework_utilities") {
    t.Method<&LuaDebugTool::getUserDataInfo>("getUserDataInfo", Runtime::MemberFlags::Static);
    t.Method<&LuaDebugTool::checkIsValue>("checkIsValue", Runtime::MemberFlags::Static);
}

} // namespace Orbina::Framework
