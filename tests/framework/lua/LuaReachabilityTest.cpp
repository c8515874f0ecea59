// Every class and member of the reachability table, looked up from Lua in a real machine with
// everything registered.

#include <gtest/gtest.h>

#include <string>

#include "LuaHostFixture.h"
#include "LuaReachability.h"
#include "hostbridge/events/CustomEventListener.h"
#include "hostbridge/native/NativeProtocol.h"
#include "platform/lua/LuaEnv.h"

namespace {

using LuaReachability::Rows;

class LuaReachabilityTest : public LuaHostTests::LuaHostTest {};

TEST_F(LuaReachabilityTest, EveryListedClassAndMemberIsReachableFromLua) {
    Lua::LuaEnv env;
    ASSERT_FALSE(Rows().empty());
    for (const auto& row : Rows()) {
        // Finds the class, the instance (when the row names one) and each member on either.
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
            local missing = {}
            for member in members:gmatch('[^,]+') do
                if class[member] == nil and (object == nil or object[member] == nil) then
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
        auto r = env.DoString(chunk, row.name, nullptr, args);
        ASSERT_EQ(r.size(), 1u) << row.name;
        EXPECT_EQ(r[0].StringView(), "") << row.name << ": not reachable";
    }
}

} // namespace
