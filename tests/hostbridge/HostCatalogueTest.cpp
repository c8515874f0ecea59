#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "HostBridgeTestSupport.h"
#include "hostbridge/data/ApplicationMetadata.h"
#include "hostbridge/data/GamePersistHelper.h"
#include "hostbridge/native/NativeProtocol.h"
#include "hostbridge/native/NativeUtility.h"
#include "platform/engine/Application.h"
#include "platform/java/InProcessBackend.h"

namespace HostBridgeTests {
namespace {

using namespace Orbina::Modules::Native;
using Orbina::Modules::Data::ApplicationMetadata;
using Orbina::Modules::Data::GamePersistHelper;
using Runtime::Boxed;
using ::testing::ElementsAre;

// "member(arg, ...)" of each recorded call of the platform class but the commands.
std::vector<std::string> PlatformCalls(const std::vector<std::string>& calls) {
    // The dot and the opening bracket make the matches exact: a call of the class's addAd with 2
    // comes out as "addAd(2)", while only the member named exactly openProtocol is dropped.
    const std::string prefix = std::string(Host::DesktopHost::kPlatformSystemClass) + ".";
    std::vector<std::string> out;
    for (const std::string& call : calls)
        if (call.starts_with(prefix) && !call.starts_with(prefix + "openProtocol("))
            out.push_back(call.substr(prefix.size()));
    return out;
}

using HostCatalogueTest = HostBridgeTest;
using HostCatalogueBothTest = BothHostsTest;
// Without this instantiation the TEST_P cases below would have no parameter to run with. The alias
// gives them a suite name of their own, apart from other suites built on the same fixture.
ORBINA_ON_BOTH_HOSTS(HostCatalogueBothTest);

TEST_P(HostCatalogueBothTest, PlainForwardsCallTheirPlatformMethods) {
    StartEitherHost();
    struct Case {
        std::function<void()> call;
        const char* made;
    };
    // The expected texts also pin the defaults and enum values that go to the host: AddAd() sends
    // 2, BOTTOM_RIGHT sends 6 and its "en" is not passed on, WifiVerify sends 3 with "0" for the
    // omitted argument, and LaunchApp sends true unless told otherwise. An empty text argument
    // prints as nothing, hence "openWebNavigator(, 0)".
    const Case cases[] = {
        {[] { NativeProtocol::StartSplash(); }, "startSplash()"},
        {[] { NativeProtocol::RemoveWelcomeUI(); }, "intoGame()"},
        {[] { NativeProtocol::FirstEnterWelcomeScene(); }, "initHomePage()"},
        {[] { NativeProtocol::AddWelcomeUI(); }, "goBackToHomePage()"},
        {[] { NativeProtocol::AddAd(); }, "addAd(2)"},
        {[] { NativeProtocol::AddAd(ADLayout::BOTTOM_RIGHT, "en"); }, "addAd(6)"},
        {[] { NativeProtocol::RemoveAd(); }, "removeAd()"},
        {[] { NativeProtocol::AddOrbinaWebView(); }, "openWebNavigator(, 0)"},
        {[] { NativeProtocol::ShowClosingAdvertisement(); }, "showExitGameDialog()"},
        {[] { NativeProtocol::ShowRest(); }, "showRest()"},
        {[] { NativeProtocol::ShowParentCenter(); }, "showParentCenter()"},
        {[] { NativeProtocol::ShowVerify(VerifyType::WifiVerify); }, "showVerify(3, 0)"},
        {[] { NativeProtocol::ShowVerify(VerifyType::KidVerify, "7"); }, "showVerify(4, 7)"},
        {[] { NativeProtocol::LaunchApp("com.k"); }, "launchApp(com.k, true)"},
        {[] { NativeProtocol::LaunchApp("com.k", false); }, "launchApp(com.k, false)"},
        {[] { NativeProtocol::ShowNativeAd(); }, "showNative()"},
        {[] { NativeAndroid::ShowToast("hi"); }, "showToast(hi)"},
        {[] { NativeAndroid::RequestAdList(16); }, "requestAdList(16)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.made);
        // Clearing before each row lets ElementsAre demand exactly one platform call from it; a
        // leftover or second call would fail the row.
        ClearRecord();
        c.call();
        EXPECT_THAT(PlatformCalls(Calls()), ElementsAre(c.made));
    }
    // StartSplash logs the first line with or without a host. The second belongs to the hostless
    // path, so its absence shows that the platform method was really reached.
    EXPECT_TRUE(HasLog("开屏启动"));
    EXPECT_FALSE(HasLog(" static void startSplash"));
}

TEST_P(HostCatalogueBothTest, TextResultsOfThePlatformClass) {
    // Entries under "platform" fix the text that a platform method of that name returns, while the
    // age comes from "childAge". The box channel data is left unset, and the wrapper passes that
    // on as no value rather than as "".
    StartEitherHost(R"({"childAge": 6, "platform": {"getAppID": "app-1", "getLanguage": "ar"}})");
    EXPECT_EQ(NativeProtocol::GetDeviceModel(), "Desktop");
    EXPECT_EQ(NativeProtocol::GetAppID(), "app-1");
    EXPECT_EQ(NativeProtocol::GetLanguage(), "ar");
    EXPECT_EQ(NativeProtocol::GetBoxChannelData(), std::nullopt);
    EXPECT_EQ(NativeProtocol::GetAppAge(), 6);
    // The log line holds both the text the host gave and the number read from it, so a bad age can
    // be told from a genuine zero.
    EXPECT_TRUE(HasLog("GetAppAge:6, result: 6"));
}

// In process only: the case defines its own platform class, and the Java VM's platform class is
// the Java host's.
TEST_F(HostCatalogueTest, AnAgeThatIsNoNumberReadsAsZero) {
    // The backend is built by hand with a single method that returns "x". No host object exists
    // here, so the fixture's record helpers cannot be used in this case.
    auto backend = std::make_shared<Java::InProcessBackend>();
    backend->DefineClass(NativeAndroid::kPlatformSystemClassName)
        .Members()
        .Method("getAppAge", {}, Java::JavaType::String, [](auto) { return Boxed("x"); });
    Java::Bridge::SetBackend(backend);
    // Zero is the result for an age that does not parse; with no platform class at all the wrapper
    // gives 5 instead.
    EXPECT_EQ(NativeProtocol::GetAppAge(), 0);
    EXPECT_TRUE(HasLog("GetAppAge:x, result: 0"));
}

TEST_P(HostCatalogueBothTest, BridgeFailuresReachTheCallerExceptForAdverts) {
    StartEitherHost();
    // Failures are scripted by member name alone, although the members sit on different host
    // classes: getIntegerForKey is reached through GamePersistHelper and sendMessage through
    // GameStatus.
    for (const char* member : {"addAd", "removeAd", "getIntegerForKey", "sendMessage"})
        FailCall(member);
    // AddAd catches the Java exception and logs it, so a failed advert does not stop its caller.
    // The other three let it through, and their callers have to be ready for it.
    EXPECT_NO_THROW(NativeProtocol::AddAd());
    EXPECT_TRUE(HasLog("addAd failed", Engine::LogType::Exception));
    EXPECT_THROW(NativeProtocol::RemoveAd(), Java::JavaException);
    EXPECT_THROW(GamePersistHelper::CallStaticForInt("k", 1), Java::JavaException);
    EXPECT_THROW(NativeProtocol::GameStatus(GameEngine::Framework::GameStatus::GameStart),
                 Java::JavaException);
}

TEST_P(HostCatalogueBothTest, CommandReadings) {
    StartEitherHost(R"({"freeSpaceBytes": 3221225472, "networkType": "4G", "hotFixPath": "/hot fix",
                  "debug": true, "installedApps": ["a"],
                  "replies": {"base/getSDCardPath": "/sdcard/x", "util/supportBundle": false}})");
    // 3221225472 bytes divided by 1048576 is 3072. The byte count is above the 32-bit signed
    // maximum of 2147483647, so it must be read as a 64-bit value before the division.
    EXPECT_EQ(NativeProtocol::GetSDCardAvailableSizeMB(), 3072);
    EXPECT_TRUE(HasLog("obj.to<long>3221225472"));
    EXPECT_EQ(NativeAndroid::GetSDCardAvailableSizeInMB(), 3072);
    EXPECT_EQ(NativeUtility::GetNetworkType(), "4G");
    EXPECT_EQ(NativeUtility::GetHotFixPath(), "/hot fix");
    EXPECT_FALSE(NativeUtility::GetIsSupportBundle());
    EXPECT_TRUE(NativeProtocol::GetDebug());
    EXPECT_EQ(NativeProtocol::GetSDCardPath(), "/sdcard/x");
    EXPECT_TRUE(NativeProtocol::IsAppInstalled("a"));
    EXPECT_FALSE(NativeProtocol::IsAppInstalled("b"));
    // One command asks about several apps and the answer is an object keyed by app. IsAppInstalled
    // sends the same command with a single key and picks that entry out.
    EXPECT_EQ(NativeProtocol::IsAppsInstalled({"a", "b"})->ToString(), R"({"a":true,"b":false})");
    EXPECT_TRUE(NativeProtocol::IsApkExists("a"));
    EXPECT_FALSE(NativeProtocol::CheckDownloadMarket());
    EXPECT_FALSE(NativeProtocol::IsExistInSDCard("/f"));
    EXPECT_FALSE(NativeProtocol::IsInternationalApp());

    // Empty data is no size and gives -1, which keeps it apart from a real answer of less than one
    // megabyte: 1048575 bytes is one short of 1048576 and gives 0.
    ReplyData("util/getSDAvailableSizeByte", "");
    EXPECT_EQ(NativeProtocol::GetSDCardAvailableSizeMB(), -1);
    EXPECT_EQ(NativeAndroid::GetSDCardAvailableSizeInMB(), -1);
    ReplyData("util/getSDAvailableSizeByte", "1048575");
    EXPECT_EQ(NativeProtocol::GetSDCardAvailableSizeMB(), 0); // truncated toward zero
    // An entry missing from the host's answer reads as false.
    ReplyData("apk/isAppInstalled", "{}");
    EXPECT_FALSE(NativeProtocol::IsAppInstalled("a"));
    // An array is valid JSON but has no entry under "a", so it reads as not installed instead of
    // being taken by position.
    ReplyData("apk/isAppInstalled", "[true]");
    EXPECT_FALSE(NativeProtocol::IsAppInstalled("a"));
    // A value that cannot be read as a bool is false, its error in the engine log.
    ReplyData("base/getDebug", "maybe");
    EXPECT_FALSE(NativeProtocol::GetDebug());
    EXPECT_GE(Harness().CountLog(Engine::LogType::Exception) + Harness().CountLog(Engine::LogType::Error), 1);
}

TEST_P(HostCatalogueBothTest, TheIosPlayerAsksItsOwnCommands) {
    StartEitherHost(R"({"debug": true})");
    // The platform is switched after the host has started, so the host stays the same and only the
    // wrappers' choice of command changes.
    Engine::Application::SetPlatform(Engine::RuntimePlatform::IPhonePlayer);
    EXPECT_TRUE(NativeProtocol::GetDebug());
    EXPECT_FALSE(NativeProtocol::IsInternationalApp()); // the host is in mainland China
    // On this platform the question is the reverse one, so the answer is negated: "false" for
    // mainland China means international. An empty answer is not negated, and still gives false.
    ReplyData("base/isMainlandChina", "false");
    EXPECT_TRUE(NativeProtocol::IsInternationalApp());
    ReplyData("base/isMainlandChina", "");
    EXPECT_FALSE(NativeProtocol::IsInternationalApp());
    // One URL per wrapper call, in order. The three isMainlandChina entries show that the answer
    // is asked for again each time and not remembered between calls.
    EXPECT_THAT(Urls(), ElementsAre("orbina://base/getDebugIOS", "orbina://base/isMainlandChina",
                                    "orbina://base/isMainlandChina", "orbina://base/isMainlandChina"));
}

TEST_P(HostCatalogueBothTest, SharedPreferencesRoundTripThroughTheHost) {
    StartEitherHost(R"({"sharedPreferences": {"old": "kept"}})");
    // A key the host does not have gives the caller's default, which is "{}" when none is passed.
    EXPECT_EQ(NativeProtocol::GetSharedPreferences("missing"), "{}");
    EXPECT_EQ(NativeProtocol::GetSharedPreferences("missing", "dflt"), "dflt");
    EXPECT_EQ(NativeProtocol::GetSharedPreferences("old"), "kept");
    // The value holds quotes, brackets and a space, all of which must survive being nested in the
    // command's own JSON. Looking in the host's store as well as reading back shows that it was
    // stored intact, not merely that writing and reading mirror each other.
    NativeProtocol::SetSharedPreferences("k", R"({"a":[1,"x y"]})");
    EXPECT_EQ(SharedPreference("k"), R"({"a":[1,"x y"]})");
    EXPECT_EQ(NativeProtocol::GetSharedPreferences("k"), R"({"a":[1,"x y"]})");
    // Storing without a value makes the key read as missing, so the caller's default comes back
    // rather than the earlier JSON.
    NativeProtocol::SetSharedPreferences("k");
    EXPECT_EQ(NativeProtocol::GetSharedPreferences("k", "dflt"), "dflt");
}

TEST_P(HostCatalogueBothTest, TheDownloadProcessIsANumberOrAnError) {
    StartEitherHost();
    EXPECT_EQ(NativeProtocol::GetDownloadProcess("k"), 0.0); // the host answers 0
    ReplyData("file/getDownloadProcess", "0.25");
    EXPECT_EQ(NativeProtocol::GetDownloadProcess("k"), 0.25);
    // Here the data text has quotes of its own, so the number is a JSON string inside the
    // envelope's string; it still reads as 0.5.
    ReplyData("file/getDownloadProcess", R"("0.5")");
    EXPECT_EQ(NativeProtocol::GetDownloadProcess("k"), 0.5);
    // Text that is no number throws, and so does an object. This differs from the bool and size
    // readings, which turn unreadable data into false or -1, so callers must handle
    // FormatException.
    ReplyData("file/getDownloadProcess", "half");
    EXPECT_THROW(NativeProtocol::GetDownloadProcess("k"), Runtime::FormatException);
    ReplyData("file/getDownloadProcess", R"({"p":1})");
    EXPECT_THROW(NativeProtocol::GetDownloadProcess("k"), Runtime::FormatException);
}

TEST_P(HostCatalogueBothTest, TheAppConfigurationIsUnwrappedFromNestedStrings) {
    StartEitherHost(R"({"appConfig": {"ram": 4096}})");
    auto config = NativeUtility::GetAppConfig();
    ASSERT_TRUE(config);
    EXPECT_EQ(config->Find("ram")->AsInt(), 4096);
    // The settings give only "ram". The rows below show that the reader adds no keys, so this zero
    // is part of the host's answer.
    EXPECT_EQ(config->Find("supportEngineProtocol")->AsInt(), 0);

    struct Case {
        const char* data;
        const char* result; // the dictionary's JSON, or "null"
    };
    // Each row's data is wrapped in one more layer of JSON string than the row before, up to the
    // fourth. The second unwraps from a quoted string to another quoted string and then to
    // {"ram":2}; three layers are still read, and the fourth goes over the limit. The last rows
    // end in something other than an object, or in text that does not parse, and give no
    // dictionary.
    const Case cases[] = {
        {R"("{\"ram\":1}")", R"({"ram":1})"},
        {R"("\"{\\\"ram\\\":2}\"")", R"({"ram":2})"},
        {R"("\"\\\"{\\\\\\\"ram\\\\\\\":3}\\\"\"")", R"({"ram":3})"},
        {R"("\"\\\"\\\\\\\"{}\\\\\\\"\\\"\"")", "null"}, // four levels: too deep
        {"5", "null"},
        {"plain", "null"},
        {R"("[1,2")", "null"}, // an inner text that does not parse
        {"[1]", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        ReplyData("base/getAppConfig", c.data);
        auto dict = NativeUtility::GetAppConfig();
        if (std::string(c.result) == "null") {
            EXPECT_FALSE(dict);
        } else {
            ASSERT_TRUE(dict);
            std::string json = "{";
            // No comma is put between entries, so the comparison works for dictionaries of at most
            // one entry; a row with more would need a separator here.
            for (const auto& [k, v] : *dict)
                json += "\"" + k + "\":" + v.ToString();
            EXPECT_EQ(json + "}", c.result);
        }
    }
    // Status 0 marks the command itself as failed, and that gives an empty dictionary. Callers can
    // so tell it from an answer that arrived but could not be read, which gives none.
    SetReply("base/getAppConfig", Envelope(0, ""));
    auto failed = NativeUtility::GetAppConfig();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->Count(), 0u);
}

TEST_P(HostCatalogueBothTest, PersistedValuesAndManifestMetaData) {
    Engine::Application::SetIdentifier("com.orbina.hub");
    StartEitherHost(R"({"persist": {"b": true, "i": 3, "f": 1.5, "d": 2.25, "s": "x"},
                  "metaData": {"CHANNEL": "desktop", "LEVEL": 4, "ON": true, "RATE": 0.5}})");
    EXPECT_TRUE(GamePersistHelper::CallStaticForBool("b", false));
    EXPECT_EQ(GamePersistHelper::CallStaticForInt("i", 7), 3);
    EXPECT_EQ(GamePersistHelper::CallStaticForInt("missing", 7), 7); // the host applies the default
    EXPECT_EQ(GamePersistHelper::CallStaticForFloat("f", 0), 1.5f);
    EXPECT_EQ(GamePersistHelper::CallStaticForDouble("d", 0), 2.25);
    EXPECT_EQ(GamePersistHelper::CallStaticForString("s", "d"), "x");
    EXPECT_EQ(GamePersistHelper::CallStaticForString("missing", "d"), "d");

    EXPECT_EQ(ApplicationMetadata::GetString("CHANNEL"), "desktop");
    EXPECT_EQ(ApplicationMetadata::GetInt("LEVEL"), 4);
    EXPECT_TRUE(ApplicationMetadata::GetBoolean("ON"));
    EXPECT_EQ(ApplicationMetadata::GetFloat("RATE"), 0.5f);
    EXPECT_EQ(ApplicationMetadata::GetInt("missing", 9), 9);
    // A missing key with a default is an ordinary answer, so nothing may have been logged as an
    // exception up to this point.
    EXPECT_EQ(Harness().CountLog(Engine::LogType::Exception), 0);
    FailCall("getInt");
    // When the Java call throws, the result is 0 and not the caller's 9: the default covers a
    // missing key, not a failed read.
    EXPECT_EQ(ApplicationMetadata::GetInt("LEVEL", 9), 0);
    EXPECT_EQ(Harness().CountLog(Engine::LogType::Exception), 1);
}

// The bundle is kept per installed backend: one read before any host, or through a host since
// replaced, would otherwise answer for ever from a backend that is no longer there.
TEST_F(HostCatalogueTest, TheManifestMetaDataIsReadOncePerHostAndAgainAfterTheHostIsReplaced) {
    Engine::Application::SetIdentifier("com.orbina.hub");
    EXPECT_EQ(ApplicationMetadata::GetString("CHANNEL", "d"), ""); // no host yet: the read fails
    EXPECT_TRUE(ApplicationMetadata::metaDataBundle().IsNull());
    const char* const channels[] = {"first", "second"};
    for (const char* channel : channels) {
        SCOPED_TRACE(channel);
        // The second pass installs a new host over the first without a TearDown between them,
        // which is the replacement that the kept bundle has to notice.
        StartHost((std::string(R"({"metaData": {"CHANNEL": ")") + channel + "\"}}").c_str());
        EXPECT_EQ(ApplicationMetadata::GetString("CHANNEL"), channel);
        EXPECT_EQ(ApplicationMetadata::GetString("CHANNEL"), channel);
        const auto calls = Calls();
        // Two reads but a single getApplicationInfo call show that the bundle was kept. The second
        // host starts with its own record, so finding one call there shows that the bundle was
        // fetched again for it.
        EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                                [](const std::string& c) {
                                    return c.find(".getApplicationInfo(") != std::string::npos;
                                }),
                  1);
    }
}

TEST_P(HostCatalogueBothTest, AnAppWithoutMetaDataGivesTheFailureResults) {
    StartEitherHost(R"({"metaData": null})");
    // With no bundle to look in, the getters give "" and false and leave the defaults "d" and true
    // unused.
    EXPECT_EQ(ApplicationMetadata::GetString("CHANNEL", "d"), "");
    EXPECT_FALSE(ApplicationMetadata::GetBoolean("ON", true));
    EXPECT_TRUE(ApplicationMetadata::metaDataBundle().IsNull());
    EXPECT_EQ(Harness().CountLog(Engine::LogType::Exception), 2); // each getter; the road itself worked
}

} // namespace
} // namespace HostBridgeTests
