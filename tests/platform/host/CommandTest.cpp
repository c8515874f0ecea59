/*
 * Sends command URLs and static Java calls through the bridge to a desktop host and compares the
 * answers literally. A URL is split into a path, which selects the command, and a query, which is
 * read as JSON arguments; the answer is an envelope of status, message and data. Where recording
 * is on, the tests then read back the calls and commands the host kept. The host must be installed
 * before the bridge is used, and the fixture detaches it afterwards.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "HostTestSupport.h"
#include "platform/java/Bridge.h"
#include "support/EngineHarness.h"

namespace HostTests {
namespace {

using Runtime::Boxed;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Values the tests can recognise in the answers. The free space is above the largest signed 32-bit
// number, 2147483647, so it shows up any narrowing. The preference contains a quote to exercise
// the escaping, and `replies` fixes the answers of two commands by path.
Host::HostSettings TestSettings() {
    return Host::HostSettings::Parse(R"({
        "networkType": "4G", "freeSpaceBytes": 3221225472, "debug": true,
        "appConfig": {"ram": 3072, "channel": "desk"}, "supportEngineProtocol": true,
        "baseUrl": "http://127.0.0.1:9/srv", "hotFixPath": "/data/hotfix", "childAge": 7,
        "installedApps": ["com.a"], "sharedPreferences": {"k": "v\"q"},
        "replies": {"base/getSDCardPath": "/sdcard/Android", "util/supportBundle": false}
    })");
}

class CommandTest : public Orbina::Testing::EngineTest {
protected:
    void SetUp() override {
        host = Host::DesktopHost::Create(TestSettings());
        // Recording is off by default and does not reach back, so it is turned on before the first
        // command.
        host->SetRecording(true);
        host->Install();
    }
    // Detaches whichever host is installed, including one that a test put in place of the
    // fixture's.
    void TearDown() override { Java::Bridge::SetBackend(nullptr); }
    std::shared_ptr<Host::DesktopHost> host;
};

// The argument must already be JSON text with its own quotes: passing "7" including the quotes
// gives {"status":1,"message":"","data":"7"}.
std::string Ok(const std::string& dataJsonString) {
    return R"({"status":1,"message":"","data":)" + dataJsonString + "}";
}

// Covers answers taken from the settings, commands that only acknowledge with empty data, and
// refusals with status 0. Refusal offsets count from the start of the arguments: in {broken the
// name should begin at 1, [1,2 ends at 4, and the trailing comma of {"toastStr":"a",} is noticed
// at the brace at 16.
TEST_F(CommandTest, EveryCommandIsAnsweredWithTheReplyEnvelope) {
    struct Case {
        const char* url;
        std::string reply;
    };
    // Data is a string that itself holds JSON, so text values are escaped twice: the preference
    // v"q becomes "v\"q" as JSON and then "\"v\\\"q\"" inside the envelope. A key that does not
    // exist gives empty data, still with status 1. The app config gains `supportEngineProtocol` as
    // 1 from the separate boolean setting, and only "com.a" counts as installed because the
    // settings list it.
    const Case cases[] = {
        {"orbina://base/getDebug", Ok(R"("true")")},
        {"orbina://base/getDebugIOS", Ok(R"("true")")},
        {"orbina://base/isInternationalApp", Ok(R"("false")")},
        {"orbina://base/isMainlandChina", Ok(R"("true")")},
        {"orbina://base/getAppConfig",
         Ok(R"("{\"ram\":3072,\"channel\":\"desk\",\"supportEngineProtocol\":1}")")},
        {R"(orbina://base/getSharedPreferences?{"key":"k"})", Ok(R"("\"v\\\"q\"")")},
        {R"(orbina://base/getSharedPreferences?{"key":"none"})", Ok(R"("")")},
        {"orbina://base/getSDCardPath", Ok(R"("\"/sdcard/Android\"")")},
        {R"(orbina://base/getGamePatchPath?{"type":3})", Ok(R"("\"/data/hotfix\"")")},
        {R"(orbina://base/getBaseUrl?{"type":"2"})", Ok(R"("\"http://127.0.0.1:9/srv\"")")},
        {"orbina://util/getNetworkType", Ok(R"("\"4G\"")")},
        {"orbina://util/getSDAvailableSizeByte", Ok(R"("3221225472")")},
        {"orbina://util/supportBundle", Ok(R"("false")")},
        {"orbina://util/getAge4Umeng", Ok(R"("7")")},
        {R"(orbina://util/showToast?{"toastStr":"hi","isForce":"true"})", Ok(R"("")")},
        {R"(orbina://ad/showInterstitial?{"isLoading":true})", Ok(R"("")")},
        {"orbina://ad/isInterstitialLoad", Ok(R"("")")},
        {R"(orbina://video/playSpecifiedMv?{"id":1})", Ok(R"("")")},
        {R"(orbina://business/updateBlackListWithMiniCaravan?{"a":1})", Ok(R"("")")},
        {"orbina://apk/checkDownloadMarket", Ok(R"("false")")},
        {R"(orbina://apk/openMarketOrTip?{"a":1})", Ok(R"("")")},
        {R"(orbina://apk/openLink?{"a":1})", Ok(R"("")")},
        {R"(orbina://apk/installApkWithInfo?{"a":1})", Ok(R"("")")},
        {R"(orbina://apk/openOtherMarket?{"appKey":"com.a"})", Ok(R"("")")},
        {R"(orbina://apk/isAppInstalled?{"appKeys":["com.a", "com.b"]})",
         Ok(R"("{\"com.a\":true,\"com.b\":false}")")},
        {R"(orbina://apk/existsApk?{"appKeys":["com.b"]})", Ok(R"("{\"com.b\":false}")")},
        {R"(orbina://file/isExistInSDCard?{"filePath":" /x"})", Ok(R"("false")")},
        {R"(orbina://file/getDownloadProcess?{"spKey":"k"})", Ok(R"("0")")},
        {R"(orbina://file/assetsPathFiles?{"dirPath":"a"})", Ok(R"("[]")")},
        {R"(orbina://game/openGame?{"params":"{}"})", Ok(R"("")")},
        {R"(orbina://crashlens/setUserId?{"userId":"init"})", Ok(R"("")")},
        {R"(orbina://crashlens/putUserData?{"key":"a","value":"b"})", Ok(R"("")")},
        {R"(orbina://crashlens/printLog?{"logType":1,"message":"m"})", Ok(R"("")")},
        {R"(orbina://crashlens/reportException?{"type":4,"name":"n","reason":"r","stacktrace":"s"})",
         Ok(R"("")")},
        {R"(orbina://analysis/sendEventUMengWithAge?{"eventName":"a","eventDescription":"b"})", Ok(R"("")")},
        {R"(orbina://analysis/torminRecordEvent?{"var1":"a"})", Ok(R"("")")},
        {R"(orbina://analysis/torminStartTrackMap?{"var1":"a","var2":"b"})", Ok(R"("")")},
        {"orbina://nope/unknown", R"({"status":0,"message":"unknown command: nope/unknown","data":""})"},
        {"util/getNetworkType",
         R"({"status":0,"message":"not a host command: util/getNetworkType","data":""})"},
        // Arguments are read strictly; the refusal names the offset of the first error.
        {"orbina://util/showToast?{broken",
         R"x({"status":0,"message":"the arguments of util/showToast are not JSON (Invalid JSON at offset 1: expected a member name)","data":""})x"},
        {R"(orbina://util/showToast?[1,2)",
         R"x({"status":0,"message":"the arguments of util/showToast are not JSON (Invalid JSON at offset 4: expected ',' or ']')","data":""})x"},
        {R"(orbina://util/showToast?{"toastStr":"a",})",
         R"x({"status":0,"message":"the arguments of util/showToast are not JSON (Invalid JSON at offset 16: expected a member name)","data":""})x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(Command(c.url), c.reply);
    }
    // Every command is recorded with its URL and reply, in order.
    auto commands = host->Commands();
    // Stops here if the counts differ, because the loop indexes both lists together. Unknown and
    // malformed commands count too: a refusal is recorded like any other answer.
    ASSERT_EQ(commands.size(), std::size(cases));
    for (std::size_t i = 0; i < commands.size(); ++i) {
        EXPECT_EQ(commands[i].url, cases[i].url);
        EXPECT_EQ(commands[i].reply, cases[i].reply);
        EXPECT_EQ(commands[i].channel, "openProtocol");
    }
    auto calls = host->Calls();
    // Each command is also one call of the Java method that carried it, with the URL as its
    // argument and the envelope as its result.
    ASSERT_EQ(calls.size(), std::size(cases));
    EXPECT_EQ(calls[0].className, "com.orbina.obmodule.system.jni.PlatformSystem");
    EXPECT_EQ(calls[0].member, "openProtocol");
    EXPECT_EQ(calls[0].args.at(0).StringView(), "orbina://base/getDebug");
    EXPECT_EQ(calls[0].result.StringView(), cases[0].reply);
}

TEST_F(CommandTest, TheUrlIsSplitAtTheFirstQuestionMark) {
    struct Case {
        const char* url;
        const char* path;
        const char* query;
        bool hasQuery;
    };
    const Case cases[] = {
        {R"(orbina://base/getSharedPreferences?{"key":"a?b"})", "base/getSharedPreferences",
         R"({"key":"a?b"})", true},
        {"orbina://util/getNetworkType", "util/getNetworkType", "", false},
        {"orbina://util/getNetworkType?", "util/getNetworkType", "", true},
        {"orbina://a/b??c", "a/b", "?c", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Host::CommandUrl split = Host::CommandUrl::Split(c.url);
        EXPECT_TRUE(split.valid);
        EXPECT_EQ(split.path, c.path);
        EXPECT_EQ(split.query, c.query);
        EXPECT_EQ(split.hasQuery, c.hasQuery);
    }
    // A URL without the orbina scheme, or with another one, is not valid.
    EXPECT_FALSE(Host::CommandUrl::Split("base/getDebug").valid);
    EXPECT_FALSE(Host::CommandUrl::Split("http://x/y").valid);

    // A "?" inside the argument object stays in the value.
    Command(R"(orbina://base/setSharedPreferences?{"key":"q?","value":"x?y"})");
    // The split happens before the JSON is read, so the marks in both the key and the value
    // survive into the stored preference.
    EXPECT_EQ(host->SharedPreference("q?"), "x?y");
    EXPECT_EQ(host->Commands().back().path, "base/setSharedPreferences");
}

TEST_F(CommandTest, ScriptedRepliesReplaceTheAnswerOfOneCommand) {
    // A scripted reply is returned as it stands, without an envelope and without being checked as
    // JSON. An empty optional makes the call return null, which the caller can tell from an empty
    // text.
    host->SetReply("base/getDebug", R"({"status":0,"message":"no","data":"true"})");
    host->SetReply("util/getNetworkType", std::nullopt);
    host->SetReply("base/getSDCardPath", "not json at all");
    EXPECT_EQ(Command("orbina://base/getDebug"), R"({"status":0,"message":"no","data":"true"})");
    // The path decides, whatever the arguments.
    EXPECT_EQ(Command(R"(orbina://base/getDebug?{"x":1})"), R"({"status":0,"message":"no","data":"true"})");
    EXPECT_EQ(Command("orbina://util/getNetworkType"), std::nullopt);
    EXPECT_EQ(Command("orbina://base/getSDCardPath"), "not json at all");
    // Index 2 is the network type command, as the two getDebug calls come before it. The record
    // keeps the null reply too.
    EXPECT_EQ(host->Commands().at(2).reply, std::nullopt);

    // Clearing the script brings back the answer from the settings.
    host->ClearReply("base/getDebug");
    EXPECT_EQ(Command("orbina://base/getDebug"), Ok(R"("true")"));
}

TEST_F(CommandTest, AFailedCallRaisesThroughTheBridgeAndIsRecorded) {
    // Failures are set by the name of the Java method, not by command path, so every command sent
    // through openProtocol would fail here. The given text becomes the exception's message
    // unchanged.
    host->FailCall("openProtocol", "java.lang.IllegalStateException: host busy");
    EXPECT_THAT([] { Command("orbina://base/getDebug"); },
                testing::ThrowsMessage<Java::JavaException>(
                    testing::StrEq("java.lang.IllegalStateException: host busy")));
    // Without a text of its own, the failure gets a message that names the method.
    host->FailCall("getAppAge");
    Java::JavaClass platform(Host::DesktopHost::kPlatformSystemClass);
    EXPECT_THAT([&] { platform.CallStatic<std::string>("getAppAge"); },
                testing::ThrowsMessage<Java::JavaException>(HasSubstr("getAppAge failed")));
    auto calls = host->Calls();
    // Both failed calls are kept in the call record, the first with its error text.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].error, "java.lang.IllegalStateException: host busy");
    EXPECT_EQ(calls[1].member, "getAppAge");
    EXPECT_TRUE(host->Commands().empty()); // the failed call answered nothing

    // Lifts the failure of this one method only; getAppAge was set separately.
    host->ClearFailure("openProtocol");
    EXPECT_EQ(Command("orbina://base/getDebug"), Ok(R"("true")"));
}

TEST_F(CommandTest, TheEngineMessageChannelCarriesCommandsAndTheGameStatus) {
    Java::JavaClass messages(Host::DesktopHost::kEngineMessageClass);
    // The calls below need the class to be bound, so the test ends here if it is not.
    ASSERT_TRUE(messages.IsBound());
    EXPECT_EQ(messages.CallStatic<std::string>("sendMessage",
                                               {Boxed("openProtocol"), Boxed("orbina://util/getAge4Umeng")}),
              Ok(R"("7")"));
    // A game status is answered with an empty text, not with an envelope. It counts as a call but
    // not as a command, hence two calls and one command below.
    EXPECT_EQ(messages.CallStatic<std::string>("sendMessage", {Boxed("gameStatus"), Boxed("2")}), "");
    auto commands = host->Commands();
    ASSERT_EQ(commands.size(), 1u);
    // The channel names the method that carried the command, which tells it from one sent through
    // openProtocol.
    EXPECT_EQ(commands[0].channel, "sendMessage");
    EXPECT_EQ(commands[0].url, "orbina://util/getAge4Umeng");
    auto calls = host->Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].className, "com.velmor.orbina.engine.EngineMessageManager");
    EXPECT_EQ(calls[1].args.at(0).StringView(), "gameStatus");
    EXPECT_EQ(calls[1].args.at(1).StringView(), "2");
}

// Calls the platform methods directly, without a command URL. Their answers come back bare: the
// app config is the JSON object itself, with neither the envelope nor the extra escaping.
TEST_F(CommandTest, PlatformMethodsAnswerFromTheSettings) {
    Java::JavaClass platform(Host::DesktopHost::kPlatformSystemClass);
    EXPECT_EQ(platform.CallStatic<std::string>("getAppAge"), "7");
    EXPECT_EQ(platform.CallStatic<std::string>("getDeviceModel"), "Desktop");
    // Asking for an optional lets a Java null come back as an empty value, distinct from the empty
    // text of getAppID.
    EXPECT_EQ(platform.CallStatic<std::optional<std::string>>("getBoxChannelData"), std::nullopt);
    EXPECT_EQ(platform.CallStatic<std::string>("getAppConfig"),
              R"({"ram":3072,"channel":"desk","supportEngineProtocol":1})");
    // These calls return nothing to compare; what is tested is that a method with matching
    // argument types is found, since a mismatch throws.
    platform.CallStatic("addAd", {Boxed(2)});
    platform.CallStatic("launchApp", {Boxed("com.a"), Boxed(true)});
    platform.CallStatic("openWebNavigator", {Boxed(""), Boxed(0)});
    platform.CallStatic("showVerify", {Boxed(3), Boxed("0")});
    for (const char* m : {"intoGame", "initHomePage", "goBackToHomePage", "removeAd", "showExitGameDialog",
                          "showRest", "showParentCenter", "showNative"})
        platform.CallStatic(m);
    platform.CallStatic("showToast", {Boxed("hi")});
    platform.CallStatic("requestAdList", {Boxed("16")});
    EXPECT_EQ(platform.CallStatic<std::string>("getLanguage"), "zh");
    EXPECT_EQ(platform.CallStatic<std::string>("getAppID"), "");
    // Host methods keep their Java signatures.
    EXPECT_THROW(platform.CallStatic<int>("getAppAge"), Java::JavaException);
    EXPECT_THROW(platform.CallStatic("addAd", {Boxed("2")}), Java::JavaException);
    auto calls = host->Calls();
    // Four queries, four calls with arguments, eight without, then two more calls and two more
    // queries make 20. The first four take indices 0 to 3, so addAd is at 4.
    EXPECT_EQ(calls.size(), 20u); // calls that found no method never reached the host
    EXPECT_EQ(calls.at(4).member, "addAd");
    EXPECT_EQ(calls.at(4).args.at(0).ToInt32(), 2);
}

TEST_F(CommandTest, RecordingIsOffUnlessTurnedOn) {
    auto quiet = Host::DesktopHost::Create(TestSettings());
    // Installing this host puts it in place of the fixture's recording one, so the commands below
    // reach the quiet host.
    quiet->Install();
    auto receiver = MakeReceiver();
    EXPECT_FALSE(quiet->IsRecording());
    EXPECT_EQ(Command("orbina://util/getAge4Umeng"), Ok(R"("7")"));
    Java::JavaClass(Host::DesktopHost::kPlatformSystemClass).CallStatic("startSplash");
    StepFrames(3);
    // Recording affects only what is kept: the callback is still delivered, although the host's
    // own list of callbacks stays empty.
    EXPECT_THAT(*receiver->got, ElementsAre("END_SPLASH"));
    EXPECT_TRUE(quiet->Calls().empty());
    EXPECT_TRUE(quiet->Commands().empty());
    EXPECT_TRUE(quiet->Callbacks().empty());
    // Turned on, the host records from then on.
    quiet->SetRecording(true);
    Command("orbina://util/getAge4Umeng");
    EXPECT_EQ(quiet->Urls(), std::vector<std::string>{"orbina://util/getAge4Umeng"});
    // The command sent before recording was turned on is not added afterwards, so there is one
    // call, not two.
    EXPECT_EQ(quiet->Calls().size(), 1u);
}

// Asks the host directly, so neither the bridge nor an installed backend is involved. A null app
// config still succeeds, with empty data, whereas a request without a configured server is refused
// with status 0 and a reason.
TEST(CommandWithoutConfigTest, NoAppConfigMeansNoData) {
    auto host = Host::DesktopHost::Create(Host::HostSettings::Parse(R"({"appConfig": null})"));
    EXPECT_EQ(host->OpenProtocol("orbina://base/getAppConfig"), Ok(R"("")"));
    EXPECT_EQ(host->OpenProtocol(R"(orbina://base/getRequest?{"url":"http://x/y"})"),
              R"({"status":0,"message":"request refused: no server is configured","data":""})");
}

} // namespace
} // namespace HostTests
