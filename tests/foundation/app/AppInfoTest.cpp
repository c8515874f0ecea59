/*
 * Checks how the app layer reads its configuration from a package, takes its device facts from the
 * host and answers questions about the network. The configuration tests build a package, index it
 * and let the loader read it; the host tests install callbacks that play the host and count how
 * often they are asked. Configuration, facts and hooks are static state shared by the whole
 * process, so some tests depend on running in the order written.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/app/AppHooks.h"
#include "foundation/app/info/AppConfig.h"
#include "foundation/app/info/AppUtil.h"
#include "foundation/app/info/Info.h"
#include "framework/package/PackageFixture.h"
#include "framework/package/TessaloomLoader.h"

namespace Orbina::App {
namespace {

using Orbina::App::AppHooks;
using StreamingAssets::Testing::FileSpec;
using StreamingAssets::Testing::ZipWithCommand;

class AppConfigTest : public StreamingAssets::Testing::PackageTest {
protected:
    // Builds and indexes the package; with reload, the app configuration is loaded from it again
    // (a configuration of an earlier test of this process would stay otherwise).
    void Package(std::vector<FileSpec> configFiles, bool reload = true) {
        // The manifest entry is always added, so a package without configuration files still has
        // something in it to index.
        std::vector<FileSpec> files{{"AndroidManifest.xml", "<manifest/>"}};
        for (auto& f : configFiles)
            files.push_back({"assets/V2dApp/Config/" + f.name, f.content});
        ZipWithCommand(Base(), files);
        // Order matters: the archive must exist before it is indexed, and the loader must be
        // restarted on the new index before the configuration is read again.
        Index();
        StreamingAssets::TessaloomLoader::ReInitialize();
        if (reload)
            AppConfig::ReSet();
    }
};

TEST_F(AppConfigTest, AMalformedFileFailsEveryReadUntilItLoads) {
    // First of this fixture, so nothing is loaded yet in this process.
    Package({{"application.properties.txt", "application.moduleName=Main\nbroken line\n"}}, false);
    // The package was built without the reload because ReSet throws on this file, as the last
    // check shows, and would end the test inside the helper.
    EXPECT_THROW(AppConfig::config(), Runtime::FormatException);
    EXPECT_THROW(AppConfig::App(), Runtime::FormatException) << "nothing was kept, so it tries again";
    EXPECT_THROW(AppConfig::ReSet(), Runtime::FormatException);
}

TEST_F(AppConfigTest, ThePlatformFileOverridesTheCommonOne) {
    Package({{"application.properties.txt",
              "application.moduleName=Main\napplication.logLevel=3\nisCopyBuildInModule=false\n"
              "BUILD_IN_MODULE=[\"Main\", \"Common\"]\napplication.project_name=hub\n"},
             {"application.android.properties.txt", "application.logLevel=1\nLANG_ALLOWS=en,zh\n"}});
    auto app = AppConfig::App();
    EXPECT_EQ(app->GetString("moduleName"), "Main");
    // The common file says 3 and the Android file 1, and the platform value wins. Keys found in
    // just one of the two files stay visible.
    EXPECT_EQ(app->GetInt("logLevel"), 1);
    EXPECT_EQ(app->GetString("project_name"), "hub");
    const auto keys = app->GetKeys();
    EXPECT_NE(std::find(keys.begin(), keys.end(), "moduleName"), keys.end());

    auto config = AppConfig::config();
    EXPECT_FALSE(config->GetBoolean("isCopyBuildInModule", true));
    EXPECT_EQ(config->GetString("LANG_ALLOWS"), "en,zh");
    EXPECT_EQ(config->GetCocosArray<std::optional<std::string>>("BUILD_IN_MODULE"),
              (std::vector<std::optional<std::string>>{"Main", "Common"}));
    EXPECT_EQ(AppConfig::config(), config) << "loaded once";

    // The view taken earlier is live: a property set on the whole configuration shows through it.
    // Removing the property takes away the added value alone, so the file's value appears again.
    config->SetProperty("application.moduleName", Runtime::Boxed("Other"));
    EXPECT_EQ(app->GetString("moduleName"), "Other");
    config->RemoveProperty("application.moduleName");
    EXPECT_EQ(app->GetString("moduleName"), "Main");

    auto fresh = AppConfig::ReSet();
    // A reload makes new objects; holders of the old configuration or view keep those and must
    // fetch again to see new data.
    EXPECT_NE(fresh, config);
    EXPECT_EQ(AppConfig::config(), fresh);
    EXPECT_NE(AppConfig::App(), app);
}

TEST_F(AppConfigTest, MissingFilesReadAsDefaults) {
    Package({});
    EXPECT_EQ(AppConfig::ReadAllText("application.properties.txt"), "");
    EXPECT_TRUE(AppConfig::config()->IsEmpty());
    EXPECT_EQ(AppConfig::App()->GetString("moduleName"), std::nullopt);
    EXPECT_TRUE(AppConfig::config()->GetBoolean("isCopyBuildInModule", true));
    EXPECT_FALSE(AppConfig::JsonDecode("application.json").has_value());
}

TEST_F(AppConfigTest, JsonFilesReadSafelyOrStrictly) {
    Package({{"application.json", "{\"DEBUG_MODULE\": true}"}, {"bad.json", "{\"a\": "}});
    auto json = AppConfig::JsonDecode("application.json");
    ASSERT_TRUE(json.has_value());
    auto dict = json->AsDictionary();
    ASSERT_TRUE(dict);
    EXPECT_TRUE((*dict)["DEBUG_MODULE"].AsBool());

    // Broken JSON gives no value by default; passing true as third argument lets the error reach
    // the caller.
    EXPECT_FALSE(AppConfig::JsonDecode("bad.json").has_value());
    EXPECT_THROW(AppConfig::JsonDecode("bad.json", nullptr, true), std::exception);
}

// ----------------------------------------------------------------------------------------------

std::shared_ptr<OBJsonDictionary> Parsed(const std::string& json) {
    return OBJson::Deserialize(json)->AsDictionary();
}

TEST(InfoTest, StartsWithItsInitialValues) {
    // These are process-wide statics, so this test has to run before anything initializes them;
    // the next one already changes them.
    EXPECT_FALSE(Info::_isInitialize);
    EXPECT_EQ(Info::Lang, "en");
    EXPECT_FALSE(Info::IsDebug);
    EXPECT_EQ(Info::ScreenSize, Engine::Vector2(0, 0));
    EXPECT_EQ(Info::LuaHotFixPath, "");
    EXPECT_EQ(Info::DeviceRamSize, 0);
    EXPECT_FALSE(Info::SupportEngineProtocol);
    EXPECT_EQ(Info::NetState, "");
    EXPECT_TRUE(Info::IsOBPackage());
}

TEST(InfoTest, WithoutAHostItKeepsTheFallbacks) {
    Info::Initialize();
    EXPECT_TRUE(Info::_isInitialize);
    EXPECT_FALSE(Info::IsDebug);
    // The value was 0 before, so 2048 is written by Initialize itself: it tells a state
    // initialized without a host from an untouched one.
    EXPECT_EQ(Info::DeviceRamSize, 2048);
    EXPECT_FALSE(Info::SupportEngineProtocol);
    EXPECT_EQ(AppUtil::GetNetworkType(), "");
}

class InfoHostTest : public Orbina::Testing::EngineTest {
protected:
    // The installed callbacks hold local variables of the test by reference, so they must not stay
    // installed for a later test.
    void TearDown() override { AppHooks::Reset(); }
};

TEST_F(InfoHostTest, ReadsTheHostOnceAndKeepsDefaultsForUnreadableValues) {
    struct Case {
        const char* json; // null: the host gives no configuration
        int ram;
        bool engineProtocol;
        const char* warning; // the key named in a warning line, or null for none
    };
    // Numbers may arrive as text with blanks around them, but 4096MB and 99999999999, which is
    // beyond a 32-bit int, are unreadable. An unreadable value costs just itself: with a bad ram
    // the protocol flag can still become true. A flag of 2 is readable but not 1, so it means
    // false without a warning.
    const std::vector<Case> cases{
        {"{\"ram\": 3072, \"supportEngineProtocol\": 1}", 3072, true, nullptr},
        {"{\"ram\": \"1024\", \"supportEngineProtocol\": 0}", 1024, false, nullptr},
        {"{\"ram\": \" 4096 \", \"supportEngineProtocol\": \"1\"}", 4096, true, nullptr},
        {"{\"supportEngineProtocol\": 2}", 2048, false, nullptr},
        {"{}", 2048, false, nullptr},
        {nullptr, 2048, false, nullptr},
        {"{\"ram\": \"abc\", \"supportEngineProtocol\": 1}", 2048, true, "ram"},
        {"{\"ram\": \"4096MB\"}", 2048, false, "ram"},
        {"{\"ram\": 99999999999}", 2048, false, "ram"},
        {"{\"ram\": {\"total\": 4096}}", 2048, false, "ram"},
        {"{\"ram\": [4096]}", 2048, false, "ram"},
        {"{\"ram\": 3072, \"supportEngineProtocol\": \"yes\"}", 3072, false, "supportEngineProtocol"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json ? c.json : "no configuration");
        // Otherwise a warning left by an earlier case would decide the log checks of this one.
        Harness().ClearLog();
        const std::shared_ptr<OBJsonDictionary> config = c.json ? Parsed(c.json) : nullptr;
        int debugCalls = 0;
        int configCalls = 0;
        AppHooks::Install({.GetDebug = [&] { return ++debugCalls, true; },
                           .GetAppConfig = [&] { return ++configCalls, config; },
                           .GetNetworkType = {}});
        Info::_isInitialize = false; // each case is a fresh start-up
        EXPECT_NO_THROW(Info::Initialize());
        // The second call must not ask the host again, which the two counts of 1 prove.
        Info::Initialize();
        EXPECT_EQ(debugCalls, 1);
        EXPECT_EQ(configCalls, 1);
        EXPECT_TRUE(Info::IsDebug);
        EXPECT_EQ(Info::DeviceRamSize, c.ram);
        EXPECT_EQ(Info::SupportEngineProtocol, c.engineProtocol);
        if (c.warning) {
            EXPECT_TRUE(
                HasLog(std::string("The host's \"") + c.warning + "\" value", Engine::LogType::Warning));
        } else {
            EXPECT_FALSE(HasLog("The host's"));
        }
    }
}

TEST(AppUtilTest, NetworkTestsFollowTheTypeText) {
    std::string hostType;
    int asks = 0;
    AppHooks::Install({.GetDebug = {}, .GetAppConfig = {}, .GetNetworkType = [&] {
                           return ++asks, hostType;
                       }});
    struct Case {
        std::string type;
        bool enabled, wifi, mobile;
    };
    // An empty type counts as connected but as neither Wi-Fi nor mobile; the Chinese text, which
    // means no network, is the one that reads as disconnected. The comparison is case-sensitive,
    // so lower-case wifi is not taken for Wi-Fi.
    for (const Case& c : std::vector<Case>{{"", true, false, false},
                                           {"无网络", false, false, false},
                                           {"WIFI", true, true, false},
                                           {"4G", true, false, true},
                                           {"5G", true, false, true},
                                           {"wifi", true, false, false}}) {
        SCOPED_TRACE(c.type);
        // The callback holds this variable by reference, so assigning it changes what the host
        // answers next.
        hostType = c.type;
        EXPECT_EQ(AppUtil::IsNetEnabled(), c.enabled);
        EXPECT_EQ(AppUtil::IsWifiEnabled(), c.wifi);
        EXPECT_EQ(AppUtil::IsMobileNet(), c.mobile);
    }
    // Six types with three questions each make 18.
    EXPECT_EQ(asks, 18) << "asked anew on every call while no state is known";

    // A known state answers without the host; a refresh only happens once a state is known.
    hostType = "3G";
    // The stored state is still empty, so the refresh leaves it empty although the host now has an
    // answer.
    AppUtil::FreshNetworkType();
    EXPECT_EQ(Info::NetState, "");
    Info::NetState = "WIFI";
    EXPECT_TRUE(AppUtil::IsWifiEnabled());
    asks = 0;
    AppUtil::FreshNetworkType();
    EXPECT_EQ(asks, 1);
    EXPECT_EQ(Info::NetState, "3G");
    EXPECT_TRUE(AppUtil::IsMobileNet());
    // Still 1: the mobile test read the refreshed state and did not go to the host.
    EXPECT_EQ(asks, 1);
}

TEST(AppUtilTest, UrlCombineTrimsOneSlashAtEachJoin) {
    struct Case {
        std::string base;
        std::vector<std::string> parts;
        std::string expected;
    };
    // At a join one slash is dropped from either side and one is put in. A base ending in two
    // slashes and a part starting with two therefore keep one each, which makes three with the
    // joining slash. An empty part still adds its slash, while having no parts adds nothing.
    for (const Case& c : std::vector<Case>{{"x/", {"/a/", "b"}, "x/a/b"},
                                           {"x", {}, "x"},
                                           {"x", {""}, "x/"},
                                           {"http://h//", {"//a//"}, "http://h///a/"},
                                           {"/", {"a"}, "/a"}}) {
        EXPECT_EQ(AppUtil::UrlCombine(c.base, c.parts), c.expected) << c.base;
    }
    // A try block takes the place of EXPECT_THROW so that the parameter name can be read; FAIL is
    // reached when nothing is thrown.
    try {
        AppUtil::UrlCombine("", {});
        FAIL();
    } catch (const Runtime::ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "baseUrl");
    }
}

TEST(AppUtilTest, TargetNames) {
    EXPECT_EQ(AppUtil::BuildTargetName(), "android");
    try {
        AppUtil::StandaloneTargetName();
        FAIL();
    } catch (const Runtime::NotSupportedException& e) {
        EXPECT_EQ(e.Message(), "不支持当前平台！");
    }
}

} // namespace
} // namespace Orbina::App
