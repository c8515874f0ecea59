// The child's age question to the host, answered by the desktop host.

#include "subapps/core/SubAppSysUtility.h"

#include <gtest/gtest.h>

#include "platform/host/DesktopHost.h"
#include "platform/java/Bridge.h"
#include "support/EngineHarness.h"

namespace {

using Orbina::SubAppSys::SubAppSysUtility;

class SubAppSysUtilityTest : public Orbina::Testing::EngineTest {
protected:
    void TearDown() override { Java::Bridge::SetBackend(nullptr); }
};

TEST_F(SubAppSysUtilityTest, AgeIsTheHostsAnswerOrMinusOne) {
    auto host = Host::DesktopHost::Create(Host::HostSettings::Parse(R"({"childAge": 7})"));
    host->Install();
    EXPECT_EQ(SubAppSysUtility::GetAge4Umeng(), 7);
    host->SetReply("util/getAge4Umeng", R"({"status": 1, "message": "", "data": null})");
    EXPECT_EQ(SubAppSysUtility::GetAge4Umeng(), -1);
    host->SetReply("util/getAge4Umeng", R"({"status": 0, "message": "no", "data": 3})");
    EXPECT_EQ(SubAppSysUtility::GetAge4Umeng(), -1);
}

} // namespace
