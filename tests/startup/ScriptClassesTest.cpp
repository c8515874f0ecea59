// Every class of the scripts' reachability table is registered in a program that boots through the
// start-up unit, as orbina-hub does: found from Lua without this test including its header.

#include "startup/ScriptClasses.h"

#include <gtest/gtest.h>

#include "LuaReachability.h"
#include "platform/lua/LuaEnv.h"
#include "platform/runtime/Boxed.h"

namespace {

TEST(ScriptClassesTest, EveryClassScriptsReachIsRegisteredInTheHub) {
    Lua::LuaEnv env;
    // The class of a dotted name; a generic type's last part keeps its dots.
    const char* find = R"(
        local name = ...
        local class = CS
        local path, generic = name:match('^(.-)([^.]*<.*)$')
        for part in (path or name):gmatch('[^.]+') do
            class = class[part]
            if class == nil then return false end
        end
        return not generic or class[generic] ~= nil
    )";
    for (const auto& row : LuaReachability::Rows()) {
        const Runtime::Boxed name(row.name);
        const auto found = env.DoString(find, row.name, nullptr, std::span<const Runtime::Boxed>(&name, 1));
        ASSERT_EQ(found.size(), 1u) << row.name;
        EXPECT_TRUE(found[0].ToBoolean()) << row.name
                                          << " is not registered in the hub: add its header to "
                                             "src/startup/ScriptClasses.cpp";
    }
}

} // namespace
