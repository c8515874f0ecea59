// What scripts reach of the localisation module, looked up and called from Lua.

#include <gtest/gtest.h>

#include "LocalizationTestSupport.h"
#include "foundation/app/info/Info.h"
#include "modules/ScriptReach.h"
#include "modules/localization/ArabicSupport.h"
#include "modules/localization/LocalizationHelper.h"
#include "modules/localization/SystemLanguageConverter.h"
#include "platform/lua/LuaEnv.h"

namespace LocalizationTests {
namespace {

const std::vector<ModulesTesting::ReachRow> kRows = {
    {"Orbina.Modules.Localization.LocalizationHelper",
     "",
     {"Code", "OnSelectedLocaleChanged", "InitGameLanguage", "SetSelectedCode", "GetSelectedCode",
      "GetSystemLanguageCultureCode", "FormatCode", "UnFormatCode", "GetAssetsPathFiles"}},
    {"Orbina.Modules.Localization.SystemLanguageConverter",
     "",
     {"AvailableCodes", "GetSystemLanguageCultureCode", "FormatCultureCode", "GetLocaleName"}},
    {"Orbina.Modules.Localization.ArabicSupport", "", {"Fix"}},
    {"Vireo.SystemLanguage", "", {"Arabic", "ChineseTraditional", "Unknown"}},
};

class LocalizationLuaTest : public LocalizationTest {};

TEST_F(LocalizationLuaTest, ScriptsReachTheHelperTheConverterAndTheShaper) {
    Lua::LuaEnv env;
    for (const auto& row : kRows)
        EXPECT_EQ(ModulesTesting::MissingFromLua(env, row), "") << row.name;
    // Scripts leave InitGoogleBundleLang and GetLanguageRootPath to the module.
    EXPECT_NE(ModulesTesting::MissingFromLua(
                  env, {"Orbina.Modules.Localization.LocalizationHelper", "", {"InitGoogleBundleLang"}}),
              "");
    EXPECT_NE(ModulesTesting::MissingFromLua(
                  env, {"Orbina.Modules.Localization.LocalizationHelper", "", {"GetLanguageRootPath"}}),
              "");

    env.DoString(R"lua(
        local L = CS.Orbina.Modules.Localization.LocalizationHelper
        seen = {}
        local function h(code) seen[#seen + 1] = code end
        L.OnSelectedLocaleChanged("+", h)
        L.InitGameLanguage("zht")
        L.SetSelectedCode(CS.Vireo.SystemLanguage.French)
        L.OnSelectedLocaleChanged("-", h)
        L.SetSelectedCode("de")
        assert(#seen == 2 and seen[1] == "zh-Hant" and seen[2] == "fr", #seen)
        assert(L.GetSelectedCode() == "de" and L.Code == "de")
        assert(L.FormatCode("zh-Hant") == "zht" and L.FormatCode(nil) == nil and L.UnFormatCode("zht") == "zh-Hant")
        local C = CS.Orbina.Modules.Localization.SystemLanguageConverter
        assert(C.GetLocaleName("fr") == "French (fr)")
        assert(C.GetSystemLanguageCultureCode(CS.Vireo.SystemLanguage.Arabic) == "ar")
        assert(#L.GetAssetsPathFiles() == 0)
        local A = CS.Orbina.Modules.Localization.ArabicSupport
        assert(A.Fix("12") == "\u{661}\u{662}" and A.Fix("a b", false) == "a b " and A.Fix(nil) == nil)
    )lua",
                 "script");
    EXPECT_EQ(Orbina::App::Info::Lang, "de");
}

} // namespace
} // namespace LocalizationTests
