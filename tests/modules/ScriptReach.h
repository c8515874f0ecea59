#pragma once
// Looks classes and their members up from Lua, as scripts reach them (CS.<full name>): a member
// that reads as nil (a field not set yet) is there when writing it is not refused for want of the
// member. Returns what is missing, "" when everything is there.

#include <string>
#include <vector>

#include "platform/lua/LuaEnv.h"

namespace ModulesTesting {

struct ReachRow {
    std::string name;
    // A Lua expression giving an instance for the instance members; empty for static classes.
    std::string instance;
    std::vector<std::string> members;
};

inline std::string MissingFromLua(Lua::LuaEnv& env, const ReachRow& row) {
    const std::string chunk = R"(
        local name, instance, members = ...
        local class = CS
        for part in name:gmatch('[^.]+') do
            class = class[part]
            if class == nil then return 'class ' .. name end
        end
        local object
        if instance ~= '' then
            object = load('return ' .. instance)()
            if object == nil then return 'instance ' .. instance end
        end
        local function has(target, member)
            if target == nil then return false end
            local ok, value = pcall(function() return target[member] end)
            if ok and value ~= nil then return true end
            local wrote, err = pcall(function() target[member] = nil end)
            return wrote or not tostring(err):find('no field or property', 1, true)
        end
        local missing = {}
        for member in members:gmatch('[^,]+') do
            if not has(class, member) and not has(object, member) then
                missing[#missing + 1] = member
            end
        end
        return table.concat(missing, ', ')
    )";
    std::string members;
    for (const auto& m : row.members)
        members += (members.empty() ? "" : ",") + m;
    const Runtime::Boxed args[] = {Runtime::Boxed(row.name), Runtime::Boxed(row.instance),
                                   Runtime::Boxed(members)};
    auto result = env.DoString(chunk, "reach", nullptr, args);
    return result.empty() ? "no answer" : result[0].ToString();
}

} // namespace ModulesTesting
