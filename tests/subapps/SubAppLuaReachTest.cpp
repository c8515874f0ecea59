// What scripts reach of the sub-app system's low library, found from a real Lua machine.

#include <gtest/gtest.h>

#include "platform/lua/LuaEnv.h"
#include "subapps/core/SubAppInfo.h"

using Orbina::Modules::SubAppSys::SubAppInfo;

TEST(SubAppLuaReachTest, CurrentModuleKeyIsReadAndWrittenFromLua) {
    SubAppInfo::CurrentModuleKey = "Main";
    Lua::LuaEnv env;
    auto read = env.DoString("return CS.Orbina.Modules.SubAppSys.SubAppInfo.CurrentModuleKey");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].ToString(), "Main");
    env.DoString("CS.Orbina.Modules.SubAppSys.SubAppInfo.CurrentModuleKey = 'Game'");
    EXPECT_EQ(SubAppInfo::CurrentModuleKey, "Game");
}
