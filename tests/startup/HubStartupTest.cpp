// The start-up unit: every library's hooks installed from one place, and the boot's refusals.

#include "startup/HubStartup.h"

#include <gtest/gtest.h>

#include "foundation/app/AppHooks.h"
#include "framework/lua/LunexHooks.h"
#include "hostbridge/HostBridgeHooks.h"
#include "platform/crash/CrashlensAgent.h"
#include "platform/runtime/Exceptions.h"
#include "subapps/BundleServerInfo.h"
#include "support/EngineHarness.h"

namespace {

using Orbina::Startup::HubStartup;

class HubStartupTest : public Orbina::Testing::EngineTest {
protected:
    // The hooks the cases install stay with the process otherwise.
    void TearDown() override {
        Orbina::App::AppHooks::Reset();
        Orbina::HostBridge::HostBridgeHooks::Reset();
        Crash::CrashlensAgentHooks::Reset();
        Orbina::Framework::Lunexs::LunexHooks::Reset();
        Orbina::App::SubAppServerHooks::Reset();
    }
};

TEST_F(HubStartupTest, EveryHookIsInstalled) {
    EXPECT_FALSE(HubStartup::MissingHooks().empty());
    HubStartup::InstallHooks();
    EXPECT_EQ(HubStartup::MissingHooks(), std::vector<std::string>{});
    // Each library's own list, so that a member added to any of them shows up here.
    EXPECT_TRUE(Orbina::App::AppHooks::Installed().Missing().empty());
    EXPECT_TRUE(Orbina::HostBridge::HostBridgeHooks::Installed().Missing().empty());
    EXPECT_TRUE(Crash::CrashlensAgentHooks::Installed().Missing().empty());
    EXPECT_TRUE(Orbina::Framework::Lunexs::LunexHooks::Installed().Missing().empty());
}

TEST_F(HubStartupTest, KeysCountOnlyInTheFrameTheyWerePressedIn) {
    HubStartup::InstallHooks();
    using Orbina::Framework::Lunexs::LunexHooks;
    EXPECT_FALSE(LunexHooks::KeyDown(LunexHooks::kBackKeyCode));
    HubStartup::PressKey(LunexHooks::kBackKeyCode);
    EXPECT_TRUE(LunexHooks::KeyDown(LunexHooks::kBackKeyCode));
    EXPECT_FALSE(LunexHooks::KeyDown(13));
    Step();
    EXPECT_FALSE(LunexHooks::KeyDown(LunexHooks::kBackKeyCode));
}

TEST_F(HubStartupTest, BootRefusesAMissingPackageAndInstallsNothing) {
    EXPECT_THROW(HubStartup::Boot(Harness().Root() / "none.apk"), Runtime::FileNotFoundException);
    EXPECT_FALSE(HubStartup::MissingHooks().empty());
}

} // namespace
