// The localisation module driven from Lua (the reachability table lists what scripts reach).

#include <gtest/gtest.h>

#include "LocalizationTestSupport.h"
#include "foundation/app/info/Info.h"
#include "modules/localization/ArabicSupport.h"
#include "modules/localization/LocalizationHelper.h"
#include "modules/localization/SystemLanguageConverter.h"
#include "platform/lua/LuaEnv.h"

namespace LocalizationTests {
namespace {

// Runs one script in its own Lua environment against the localisation classes and lets the script
// judge itself with assert, so a broken rule shows up as a script error. Set-up and clean-up come
// unchanged from LocalizationTest. The last check is made from C++, on the state the script leaves
// behind.
class LocalizationLuaTest : public LocalizationTest {};

TEST_F(LocalizationLuaTest, ScriptsSelectLanguagesConvertCodesAndShapeText) {
    Lua::LuaEnv env;
    // The handler is registered before the first change and removed before the third, so `seen`
    // must hold two codes, zh-Hant for "zht" and fr, while "de" shows only in GetSelectedCode and
    // Code.
    env.DoString(R"lua(
        local L = CS.Orbina.Modules.Localization.LocalizationHelper
        -- The bundle check and the folder names stay with the module.
        assert(L.InitGoogleBundleLang == nil and L.GetLanguageRootPath == nil)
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
    // Left by the script's last SetSelectedCode, so the selection reaches C++ too.
    EXPECT_EQ(Orbina::App::Info::Lang, "de");
}

} // namespace
} // namespace LocalizationTests
