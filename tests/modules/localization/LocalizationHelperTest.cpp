// Language choice, the bundle check against the host's folder list, and the code conversions.

#include "modules/localization/LocalizationHelper.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "LocalizationTestSupport.h"
#include "foundation/app/info/Info.h"
#include "modules/localization/SystemLanguageConverter.h"
#include "platform/engine/Application.h"

namespace LocalizationTests {
namespace {

using Engine::SystemLanguage;
using Orbina::App::AppConfig;
using Orbina::App::Info;
using Orbina::Modules::Localization::CultureNotFoundException;
using Orbina::Modules::Localization::LocalizationHelper;
using Orbina::Modules::Localization::SystemLanguageConverter;

// Checks how the game's language is chosen, corrected against the folders the host holds, and
// converted between its code forms. The fixture records each selection event, prepares host
// replies with Reply and counts host messages with Sent. The helper, Info and AppConfig keep
// static state, so the table tests reset what they depend on before each case. A choice goes from
// the allowed list and the device language to a selection, which sets Info::Lang and Code and
// raises the event, and then to the bundle check, which may select again. The code conversions at
// the end need no host and use plain tests.
class LocalizationHelperTest : public LocalizationTest {
protected:
    void SetUp() override {
        LocalizationTest::SetUp();
        // Kept as a member because Remove has to be given the same delegate that was added.
        handler_ = Runtime::Delegate<void(std::string)>([this](std::string code) { events.push_back(code); });
        LocalizationHelper::OnSelectedLocaleChanged.Add(handler_);
    }
    void TearDown() override {
        // The event is static and the handler holds `this`, so leaving it subscribed would call
        // into a destroyed fixture.
        LocalizationHelper::OnSelectedLocaleChanged.Remove(handler_);
        LocalizationTest::TearDown();
    }
    void Allow(const std::optional<std::string>& value) {
        // No value leaves the key out of the configuration altogether, which is a different case
        // from a key with a malformed value.
        if (value)
            AppConfig::config()->SetProperty("LANG_ALLOWS", Runtime::Boxed(*value));
    }

    std::vector<std::string> events;

private:
    Runtime::Delegate<void(std::string)> handler_;
};

// `lang` is the short form expected in Info::Lang and `code` the culture form expected in Code,
// for instance zht and zh-Hant. `bundleChecked` says whether the host is asked if it supports
// bundles, which happens in the cases with a usable list.
struct ChoiceCase {
    std::optional<std::string> allows;
    std::string fallback;
    SystemLanguage device;
    std::string lang;
    std::string code;
    bool bundleChecked;
};

TEST_F(LocalizationHelperTest, TheLanguageComesFromTheAllowedListAndTheDeviceLanguage) {
    // Without a usable list the fallback is taken and the device language ignored: French with no
    // list still gives zht. With a list, a device language on it wins. Otherwise the last entry is
    // taken and not the fallback, so German against en and fr gives fr, not ja. One bad element,
    // as in the list with a bare f, spoils the whole list.
    const std::vector<ChoiceCase> cases = {
        {std::nullopt, "zht", SystemLanguage::French, "zht", "zh-Hant", false},
        {R"(["en", "fr"])", "ja", SystemLanguage::French, "fr", "fr", true},
        {R"(["en", "fr"])", "ja", SystemLanguage::German, "fr", "fr", true},
        {R"(["en", "fr"])", "ja", SystemLanguage::Unknown, "fr", "fr", true},
        {R"(["en", "fr"])", "ja", SystemLanguage::English, "en", "en", true},
        {R"(["zh","zht"])", "en", SystemLanguage::ChineseTraditional, "zht", "zh-Hant", true},
        {R"(["zh"])", "en", SystemLanguage::ChineseTraditional, "zh", "zh", true},
        // Malformed values count as no list.
        {"x", "ko", SystemLanguage::French, "ko", "ko", false},
        {"[]", "ko", SystemLanguage::French, "ko", "ko", false},
        {R"(["en", f])", "ko", SystemLanguage::French, "ko", "ko", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.allows.value_or("(no key)"));
        // Drops the LANG_ALLOWS of the previous case, which would otherwise still apply to a case
        // without the key.
        AppConfig::ReSet();
        Allow(c.allows);
        Engine::Application::SetSystemLanguage(c.device);
        events.clear();
        // Sent counts from the start of the test, so each case looks at the difference.
        const int checksBefore = Sent("util/supportBundle");
        LocalizationHelper::InitGameLanguage(c.fallback);
        EXPECT_EQ(Info::Lang, c.lang);
        EXPECT_EQ(LocalizationHelper::Code, c.code);
        EXPECT_EQ(LocalizationHelper::GetSelectedCode(), c.code);
        EXPECT_EQ(events, std::vector<std::string>{c.code}) << "the host lists no folders, so one selection";
        EXPECT_EQ(Sent("util/supportBundle") - checksBefore, c.bundleChecked ? 1 : 0);
    }
    EXPECT_TRUE(HasLog("LANG_ALLOWS", Engine::LogType::Warning));
    EXPECT_TRUE(HasLog("Info.Lang:zht"));
}

// One selection followed by one bundle check. An event count of 1 means the check left the
// selection alone, and 2 means it selected again.
struct BundleCase {
    std::string selected;
    std::string folders; // the host's JSON list
    std::string lang;
    int events; // the selection before the check included
};

TEST_F(LocalizationHelperTest, TheBundleCheckCorrectsTheSelectionToAFolderTheHostHolds) {
    // The selection stays when its own folder is in the list, and zht is content with the zh
    // folder, id with the one named in. Otherwise a plain "res" means English and wins even from
    // second place, and without it the first language folder decides: in before fr gives id. Names
    // that match nothing are passed over. A list with no language folder at all selects de a
    // second time, while an empty list selects nothing.
    const std::vector<BundleCase> cases = {
        {"de", R"(["res#lang_fr", "res#lang_in"])", "fr", 2},
        {"de", R"(["res#lang_fr", "res", "res#lang_in"])", "en", 2},
        {"de", R"(["res#lang_in", "res#lang_fr"])", "id", 2},
        {"de", R"(["other", "res#lang_ja"])", "ja", 2},
        {"de", R"(["res#lang_frres#lang_de"])", "fr", 2},
        {"de", R"(["resources", "lib"])", "de", 2},
        {"de", R"(["res#lang_de", "res"])", "de", 1},
        {"zht", R"(["res#lang_zh"])", "zht", 1},
        {"id", R"(["res#lang_in"])", "id", 1},
        {"de", R"([])", "de", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected + " " + c.folders);
        // The reply has to be in place before the check asks for it. Clearing the events
        // afterwards makes the count cover this case alone.
        Reply("file/assetsPathFiles", c.folders);
        events.clear();
        LocalizationHelper::SetSelectedCode(c.selected);
        LocalizationHelper::InitGoogleBundleLang();
        EXPECT_EQ(Info::Lang, c.lang);
        EXPECT_EQ(static_cast<int>(events.size()), c.events);
    }
    // The check asks about one particular folder, and its request is the last message sent.
    EXPECT_NE(host->Urls().back().find(R"({"dirPath":"V2dApp/Main"})"), std::string::npos)
        << host->Urls().back();
}

TEST_F(LocalizationHelperTest, AHostWithoutBundlesOrWithoutAnAnswerKeepsTheSelection) {
    Reply("file/assetsPathFiles", R"(["res#lang_fr"])");
    // Without bundle support the folders do not matter, so the list is not even requested,
    // although a reply with a different language is waiting.
    Reply("util/supportBundle", "false");
    LocalizationHelper::SetSelectedCode("de");
    LocalizationHelper::InitGoogleBundleLang();
    EXPECT_EQ(Info::Lang, "de");
    EXPECT_EQ(Sent("file/assetsPathFiles"), 0);

    Reply("util/supportBundle", "true");
    // The last argument makes this reply count as no answer. The folder list then reads as empty,
    // and the selection stays as with an empty list.
    Reply("file/assetsPathFiles", R"(["res#lang_fr"])", 0);
    LocalizationHelper::InitGoogleBundleLang();
    EXPECT_EQ(Info::Lang, "de");
    EXPECT_EQ(LocalizationHelper::GetAssetsPathFiles(), std::vector<std::string>{});
    // The single event comes from SetSelectedCode. Neither check added one.
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(LocalizationHelperTest, AssetsPathFilesSendsTheFolderAndReadsTheList) {
    Reply("file/assetsPathFiles", R"(["a", "b"])");
    EXPECT_EQ(LocalizationHelper::GetAssetsPathFiles("x/y"), (std::vector<std::string>{"a", "b"}));
    EXPECT_NE(host->Urls().back().find(R"(file/assetsPathFiles?{"dirPath":"x/y"})"), std::string::npos);
    // Without a folder the request carries an empty object, not an empty dirPath.
    EXPECT_EQ(LocalizationHelper::GetAssetsPathFiles(), (std::vector<std::string>{"a", "b"}));
    EXPECT_NE(host->Urls().back().find("file/assetsPathFiles?{}"), std::string::npos) << host->Urls().back();
    // An empty reply and JSON of another shape both give an empty list, so callers need no
    // separate error path.
    Reply("file/assetsPathFiles", "");
    EXPECT_TRUE(LocalizationHelper::GetAssetsPathFiles("x").empty()) << "no data";
    Reply("file/assetsPathFiles", R"({"a": 1})");
    EXPECT_TRUE(LocalizationHelper::GetAssetsPathFiles("x").empty()) << "not a list";
}

TEST_F(LocalizationHelperTest, SelectingWritesBothFormsAndADirectWriteRaisesNothing) {
    // Info::Lang gets the short form whatever the spelling, while Code keeps the text as it was
    // passed in. Selecting by device language writes the culture form with its usual capital.
    LocalizationHelper::SetSelectedCode("zh-hant");
    EXPECT_EQ(Info::Lang, "zht");
    EXPECT_EQ(LocalizationHelper::Code, "zh-hant");
    LocalizationHelper::SetSelectedCode(SystemLanguage::ChineseTraditional);
    EXPECT_EQ(Info::Lang, "zht");
    EXPECT_EQ(LocalizationHelper::Code, "zh-Hant");
    EXPECT_EQ(events, (std::vector<std::string>{"zh-hant", "zh-Hant"}));
    // Code is a plain field. Writing it skips both the update of Info::Lang and the event, so a
    // real change of language has to go through SetSelectedCode.
    LocalizationHelper::Code = "fr";
    EXPECT_EQ(Info::Lang, "zht");
    EXPECT_EQ(events.size(), 2u);
}

TEST(LocalizationCodesTest, CodesConvertBetweenTheirTwoForms) {
    using Opt = std::optional<std::string>;
    // Both spellings of the culture code shorten to zht, and other codes pass unchanged. Empty and
    // missing stay distinct from each other.
    const std::vector<std::pair<Opt, Opt>> format = {{"zh-Hant", "zht"}, {"zh-hant", "zht"},
                                                     {"zht", "zht"},     {"fr", "fr"},
                                                     {"", ""},           {std::nullopt, std::nullopt}};
    for (const auto& [in, out] : format)
        EXPECT_EQ(LocalizationHelper::FormatCode(in), out) << in.value_or("null");
    // The way back is not an exact mirror: zht expands to zh-Hant, but zh-hant is not tidied up
    // and keeps its small h.
    const std::vector<std::pair<Opt, Opt>> unformat = {
        {"zht", "zh-Hant"}, {"zh-hant", "zh-hant"}, {"fr", "fr"}, {"", ""}, {std::nullopt, std::nullopt}};
    for (const auto& [in, out] : unformat) {
        EXPECT_EQ(LocalizationHelper::UnFormatCode(in), out) << in.value_or("null");
        // The converter's own method has to agree with the helper on the same inputs.
        EXPECT_EQ(SystemLanguageConverter::FormatCultureCode(in), out) << in.value_or("null");
    }
    // English lives in the root folder without a suffix. Both Chinese codes share one folder, and
    // Indonesian uses the older code in. A missing code is treated like an empty one.
    const std::vector<std::pair<Opt, std::string>> roots = {
        {"en", "res"},         {"zh", "res#lang_zh"}, {"zht", "res#lang_zh"},     {"id", "res#lang_in"},
        {"fr", "res#lang_fr"}, {"", "res#lang_"},     {std::nullopt, "res#lang_"}};
    for (const auto& [code, root] : roots)
        EXPECT_EQ(LocalizationHelper::GetLanguageRootPath(code), root) << code.value_or("null");
}

TEST(LocalizationCodesTest, TheDeviceLanguageTableAndDisplayNames) {
    // Plain integers allow values outside the enumeration, such as 1000 and -1, which give an
    // empty code just like 42, the unknown language. Values 6 and 40 both give zh, so the code
    // does not lead back to a single device language.
    const std::vector<std::pair<int, std::string>> table = {
        {0, "af"},  {1, "ar"},  {6, "zh"},   {10, "en"}, {14, "fr"}, {20, "id"}, {26, "no"}, {31, "hr"},
        {39, "vi"}, {40, "zh"}, {41, "zht"}, {42, ""},   {43, ""},   {1000, ""}, {-1, ""}};
    for (const auto& [value, code] : table) {
        EXPECT_EQ(SystemLanguageConverter::GetSystemLanguageCultureCode(static_cast<SystemLanguage>(value)),
                  code)
            << value;
        EXPECT_EQ(LocalizationHelper::GetSystemLanguageCultureCode(static_cast<SystemLanguage>(value)), code);
    }
    // Every device code but the unknown one has a display name.
    for (int value = 0; value <= 41; ++value)
        EXPECT_NO_THROW(SystemLanguageConverter::GetLocaleName(
            SystemLanguageConverter::GetSystemLanguageCultureCode(static_cast<SystemLanguage>(value))));
    // The order counts as well as the number, so the first, third and last entries are pinned.
    const auto& codes = SystemLanguageConverter::AvailableCodes();
    ASSERT_EQ(codes.size(), 17u);
    EXPECT_EQ(codes.front(), "ar");
    EXPECT_EQ(codes[2], "zht");
    EXPECT_EQ(codes.back(), "en");
    // An offered code without a display name would throw, so adding a code to the list requires a
    // name for it too.
    for (const auto& code : codes)
        EXPECT_NO_THROW(SystemLanguageConverter::GetLocaleName(code)) << code;
    EXPECT_EQ(SystemLanguageConverter::GetLocaleName("fr"), "French (fr)");
    EXPECT_EQ(SystemLanguageConverter::GetLocaleName("zht"), "Chinese (Traditional) (zh-Hant)");
    // Culture names are matched ignoring case; the code is shown as it was given.
    EXPECT_EQ(SystemLanguageConverter::GetLocaleName("FR"), "French (FR)");
    EXPECT_EQ(SystemLanguageConverter::GetLocaleName("zh-hant"), "Chinese (Traditional) (zh-hant)");
    // Names outside the table raise an exception and do not fall back to the code itself. That
    // includes the empty code of an unknown device language, so callers must deal with that one
    // first.
    EXPECT_THROW(SystemLanguageConverter::GetLocaleName("xx"), CultureNotFoundException);
    EXPECT_THROW(SystemLanguageConverter::GetLocaleName(""), CultureNotFoundException);
}

} // namespace
} // namespace LocalizationTests
