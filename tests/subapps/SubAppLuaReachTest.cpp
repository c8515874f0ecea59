// What scripts reach of the sub-app system's low library, found from a real Lua machine.

#include <gtest/gtest.h>

#include "platform/lua/LuaEnv.h"
#include "subapps/core/SubAppInfo.h"
#include "subapps/core/SubAppSysUtility.h"

using Orbina::Modules::SubAppSys::SubAppInfo;

TEST(SubAppLuaReachTest, CurrentModuleKeyIsReadAndWrittenFromLua) {
    // Set from C++ first and read through Lua, then written in Lua and read in C++, so both
    // directions are shown to reach the same static field.
    SubAppInfo::CurrentModuleKey = "Main";
    Lua::LuaEnv env;
    auto read = env.DoString("return CS.Orbina.Modules.SubAppSys.SubAppInfo.CurrentModuleKey");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].ToString(), "Main");
    env.DoString("CS.Orbina.Modules.SubAppSys.SubAppInfo.CurrentModuleKey = 'Game'");
    EXPECT_EQ(SubAppInfo::CurrentModuleKey, "Game");
}

TEST(SubAppLuaReachTest, ScriptsGiveTheRecordsSetterNoMapAndGetAnError) {
    Lua::LuaEnv env;
    // pcall turns the raised error into values: false and the error itself. tostring is needed
    // because a Lua error may be something other than a string, and the test searches its text.
    auto r = env.DoString(R"(
        local ok, err = pcall(CS.Orbina.Modules.SubAppSys.SubAppSysUtility.SetSubModuleInfos, nil)
        return ok, tostring(err)
    )");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_FALSE(r[0].ToBoolean());
    EXPECT_NE(r[1].ToString().find("ArgumentNullException"), std::string::npos) << r[1].ToString();
}
