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

std::vector<std::string> Channels(const Host::DesktopHost& host) {
    std::vector<std::string> out;
    for (const auto& c : host.Commands())
        out.push_back(c.channel + " " + c.url);
    return out;
}

// "key=value" of each sendMessage call.
std::vector<std::string> Messages(const Host::DesktopHost& host) {
    std::vector<std::string> out;
    for (const auto& c : host.Calls())
        if (c.member == "sendMessage")
            out.push_back(std::string(c.args.at(0).StringView()) + "=" +
                          std::string(c.args.at(1).StringView()));
    return out;
}

using EngineProtocolTest = HostBridgeTest;

TEST_F(EngineProtocolTest, CommandsTakeTheEngineChannelOnceTheFlagIsSet) {
    StartHost(R"({"supportEngineProtocol": true, "networkType": "5G"})");
    // The first calls of the process travel through the platform class.
    auto config = NativeUtility::GetAppConfig();
    ASSERT_TRUE(config);
    EXPECT_EQ(config->Find("supportEngineProtocol")->AsInt(), 1);
    EXPECT_FALSE(NativeAndroid::SupportEngineProtocol());
    NativeProtocol::SetSupportEngineProtocol(true);
    EXPECT_TRUE(NativeAndroid::SupportEngineProtocol());
    EXPECT_EQ(NativeUtility::GetNetworkType(), "5G");
    NativeProtocol::ShowToast("t");
    EXPECT_THAT(Channels(*host),
                ElementsAre("openProtocol orbina://base/getAppConfig",
                            "sendMessage orbina://util/getNetworkType",
                            R"(sendMessage orbina://util/showToast?{"toastStr":"t","isForce":"true"})"));
    EXPECT_THAT(Messages(*host),
                ElementsAre("openProtocol=orbina://util/getNetworkType",
                            R"(openProtocol=orbina://util/showToast?{"toastStr":"t","isForce":"true"})"));
    // The raw transport follows the flag too.
    EXPECT_EQ(NativeProtocol::OpenProtocol("orbina://util/getNetworkType"),
              R"({"status":1,"message":"","data":"\"5G\""})");
}

TEST_F(EngineProtocolTest, WithoutTheEngineMessageClassCommandsFallBackToThePlatformClass) {
    StartHostWithout({Host::DesktopHost::kEngineMessageClass});
    NativeAndroid::SetSupportEngineProtocol(true);
    EXPECT_EQ(NativeUtility::GetNetworkType(), "WIFI");
    EXPECT_THAT(Channels(*host), ElementsAre("openProtocol orbina://util/getNetworkType"));
    EXPECT_EQ(NativeProtocol::GameStatus(GameStatus::GameStart), std::nullopt);
    EXPECT_EQ(NativeProtocol::SendMessage("k", "v"), std::nullopt);
}

TEST_F(EngineProtocolTest, WithoutThePlatformClassOnlyTheEngineChannelIsLeft) {
    StartHostWithout({Host::DesktopHost::kPlatformSystemClass});
    EXPECT_EQ(NativeUtility::GetNetworkType(), "");
    NativeAndroid::SetSupportEngineProtocol(true);
    EXPECT_EQ(NativeUtility::GetNetworkType(), "WIFI");
    EXPECT_THAT(Channels(*host), ElementsAre("sendMessage orbina://util/getNetworkType"));
}

enum class OtherStatus : int { Ready = 7 };

TEST_F(EngineProtocolTest, TheGameStatusTravelsAsDecimalText) {
    StartHost();
    NativeProtocol::GameStatus(GameStatus::EngineStart);
    NativeProtocol::GameStatus(GameStatus::GoBackToHomePage);
    NativeProtocol::GameStatus(GameStatus::Error);
    NativeProtocol::GameStatus(static_cast<GameStatus>(77)); // no name: its number
    NativeProtocol::GameStatus(OtherStatus::Ready);
    EXPECT_THAT(Messages(*host), ElementsAre("gameStatus=0", "gameStatus=6", "gameStatus=404",
                                             "gameStatus=77", "gameStatus=7"));
}

TEST_F(EngineProtocolTest, TheHostAnswersTheGameStatusWithItsActionsOnTheBus) {
    StartHost(R"({"supportEngineProtocol": true, "callbackDelayFrames": 1})");
    NativePluginEventHandler::Instance();
    std::vector<std::string> actions;
    CustomEventListener::AddEventListener(
        "CommonAction_GameStatus",
        [&](const std::optional<std::string>& json) { actions.push_back(json.value_or("")); });
    HostBridgeHooks::Install({.SupportEngineProtocol = [] {
        return true;
    }});
    NativeProtocol::GameStatus(GameStatus::EngineStart);
    StepFrames(2);
    NativeProtocol::GameStatus(GameStatus::GameLoaded);
    StepFrames(2);
    EXPECT_THAT(actions, ElementsAre(R"({"actionType":"CommonAction","action":"LoadGame"})",
                                     R"({"actionType":"CommonAction","action":"StartGame"})"));
    // Under the engine protocol the host's splash end changes nothing.
    Java::Bridge::Deliver("NativePluginEventHandler", "END_SPLASH", std::nullopt);
    EXPECT_FALSE(NativePluginEventHandler::isRemoveSplash);
}

} // namespace
} // namespace HostBridgeTests
