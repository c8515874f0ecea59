/*
 * Tests the two channels by which a command can reach the host: openProtocol on the platform class
 * and sendMessage on the engine message class. A flag in NativeAndroid chooses the engine channel,
 * and the platform class serves as fallback when the engine class is absent. Channels() shows
 * which way a command went, and Messages() shows the raw key and value behind it. Game statuses
 * use the message channel directly, and the last test follows the host's answers back onto the
 * event bus.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "HostBridgeTestSupport.h"
#include "hostbridge/HostBridgeHooks.h"
#include "hostbridge/events/CustomEventListener.h"
#include "hostbridge/events/NativePluginEventHandler.h"
#include "hostbridge/native/NativeProtocol.h"
#include "hostbridge/native/NativeUtility.h"

namespace HostBridgeTests {
namespace {

using GameEngine::Framework::GameStatus;
using Orbina::HostBridge::HostBridgeHooks;
using Orbina::Modules::EventListener::CustomEventListener;
using Orbina::Modules::Native::NativeAndroid;
using Orbina::Modules::Native::NativeProtocol;
using Orbina::Modules::Native::NativeUtility;
using ::testing::ElementsAre;

// "key=value" of each call of the engine message class ("Class.sendMessage(key, value)"; the keys
// hold no comma).
std::vector<std::string> Messages(const std::vector<std::string>& calls) {
    // Takes the class name from the host, so the match holds for the full call text and not merely
    // for the method name.
    const std::string prefix = std::string(Host::DesktopHost::kEngineMessageClass) + ".sendMessage(";
    std::vector<std::string> out;
    for (const std::string& call : calls) {
        if (!call.starts_with(prefix))
            continue;
        // The extra 1 drops the closing parenthesis, leaving "gameStatus, 0" for example.
        const std::string args = call.substr(prefix.size(), call.size() - prefix.size() - 1);
        // Splits at the first separator only, so commas inside a JSON value survive. "gameStatus,
        // 0" becomes "gameStatus=0".
        const std::size_t comma = args.find(", ");
        out.push_back(args.substr(0, comma) + "=" + args.substr(comma + 2));
    }
    return out;
}

using EngineProtocolTest = BothHostsTest;
// The fixture has no SetUp of its own here: the tests start their hosts with different settings or
// with a class left out.
ORBINA_ON_BOTH_HOSTS(EngineProtocolTest);

TEST_P(EngineProtocolTest, CommandsTakeTheEngineChannelOnceTheFlagIsSet) {
    StartEitherHost(R"({"supportEngineProtocol": true, "networkType": "5G"})");
    // The first calls of the process travel through the platform class.
    auto config = NativeUtility::GetAppConfig();
    ASSERT_TRUE(config);
    // The JSON true reads as 1 through AsInt().
    EXPECT_EQ(config->Find("supportEngineProtocol")->AsInt(), 1);
    // Reading the configuration does not switch channels; only the explicit call below does.
    EXPECT_FALSE(NativeAndroid::SupportEngineProtocol());
    NativeProtocol::SetSupportEngineProtocol(true);
    EXPECT_TRUE(NativeAndroid::SupportEngineProtocol());
    EXPECT_EQ(NativeUtility::GetNetworkType(), "5G");
    NativeProtocol::ShowToast("t");
    EXPECT_THAT(Channels(),
                ElementsAre("openProtocol orbina://base/getAppConfig",
                            "sendMessage orbina://util/getNetworkType",
                            R"(sendMessage orbina://util/showToast?{"toastStr":"t","isForce":"true"})"));
    // The configuration request is absent because it went out before the flag. On this channel a
    // command is a message with the key "openProtocol" and the URL as value.
    EXPECT_THAT(Messages(Calls()),
                ElementsAre("openProtocol=orbina://util/getNetworkType",
                            R"(openProtocol=orbina://util/showToast?{"toastStr":"t","isForce":"true"})"));
    // The raw transport follows the flag too.
    EXPECT_EQ(NativeProtocol::OpenProtocol("orbina://util/getNetworkType"),
              R"({"status":1,"message":"","data":"\"5G\""})");
}

// The flag is on but its class is missing. Commands have a second way out; plain messages have
// none and return nullopt.
TEST_P(EngineProtocolTest, WithoutTheEngineMessageClassCommandsFallBackToThePlatformClass) {
    StartEitherHostWithout({Host::DesktopHost::kEngineMessageClass});
    NativeAndroid::SetSupportEngineProtocol(true);
    EXPECT_EQ(NativeUtility::GetNetworkType(), "WIFI");
    EXPECT_THAT(Channels(), ElementsAre("openProtocol orbina://util/getNetworkType"));
    EXPECT_EQ(NativeProtocol::GameStatus(GameStatus::GameStart), std::nullopt);
    EXPECT_EQ(NativeProtocol::SendMessage("k", "v"), std::nullopt);
}

// The reverse case: before the flag is set the command has no channel, gives an empty string and
// leaves no entry in Channels().
TEST_P(EngineProtocolTest, WithoutThePlatformClassOnlyTheEngineChannelIsLeft) {
    StartEitherHostWithout({Host::DesktopHost::kPlatformSystemClass});
    EXPECT_EQ(NativeUtility::GetNetworkType(), "");
    NativeAndroid::SetSupportEngineProtocol(true);
    EXPECT_EQ(NativeUtility::GetNetworkType(), "WIFI");
    EXPECT_THAT(Channels(), ElementsAre("sendMessage orbina://util/getNetworkType"));
}

// An enum unrelated to GameStatus, to show that the call takes other enum types and sends their
// number.
enum class OtherStatus : int { Ready = 7 };

TEST_P(EngineProtocolTest, TheGameStatusTravelsAsDecimalText) {
    StartEitherHost();
    NativeProtocol::GameStatus(GameStatus::EngineStart);
    NativeProtocol::GameStatus(GameStatus::GoBackToHomePage);
    NativeProtocol::GameStatus(GameStatus::Error);
    NativeProtocol::GameStatus(static_cast<GameStatus>(77)); // no name: its number
    NativeProtocol::GameStatus(OtherStatus::Ready);
    EXPECT_THAT(Messages(Calls()), ElementsAre("gameStatus=0", "gameStatus=6", "gameStatus=404",
                                               "gameStatus=77", "gameStatus=7"));
}

TEST_P(EngineProtocolTest, TheHostAnswersTheGameStatusWithItsActionsOnTheBus) {
    // The host delays its callbacks by one frame, so the test has to step frames before it can see
    // an answer.
    StartEitherHost(R"({"supportEngineProtocol": true, "callbackDelayFrames": 1})");
    // Creates the receiver of the host's messages before the first status is sent; the answers
    // pass through it to the bus.
    NativePluginEventHandler::Instance();
    std::vector<std::string> actions;
    CustomEventListener::AddEventListener(
        "CommonAction_GameStatus",
        [&](const std::optional<std::string>& json) { actions.push_back(json.value_or("")); });
    // This hook is how the event handler learns of the engine protocol. It is separate from the
    // NativeAndroid flag, which this test does not set.
    HostBridgeHooks::Install({.SupportEngineProtocol = [] {
        return true;
    }});
    NativeProtocol::GameStatus(GameStatus::EngineStart);
    StepFrames(2);
    NativeProtocol::GameStatus(GameStatus::GameLoaded);
    StepFrames(2);
    // EngineStart is answered with LoadGame and GameLoaded with StartGame, each once.
    EXPECT_THAT(actions, ElementsAre(R"({"actionType":"CommonAction","action":"LoadGame"})",
                                     R"({"actionType":"CommonAction","action":"StartGame"})"));
    // Under the engine protocol the host's splash end changes nothing.
    Java::Bridge::Deliver("NativePluginEventHandler", "END_SPLASH", std::nullopt);
    EXPECT_FALSE(NativePluginEventHandler::isRemoveSplash);
}

} // namespace
} // namespace HostBridgeTests
