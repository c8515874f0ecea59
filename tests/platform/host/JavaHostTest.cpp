#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "HostTestSupport.h"
#include "platform/host/HostSettings.h"
#include "platform/host/JavaHost.h"
#include "platform/java/Bridge.h"
#include "platform/java/JniTestSupport.h"
#include "platform/java/jni/JniBackend.h"
#include "support/EngineHarness.h"

namespace HostTests {
namespace {

using Runtime::Boxed;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class JavaHostTest : public Orbina::Testing::EngineTest {
protected:
    void SetUp() override { Java::Bridge::SetBackend(JavaTests::TestJvm()); }
    void TearDown() override { Java::Bridge::SetBackend(nullptr); }
    static Java::JavaClass Settings() { return Java::JavaClass(Host::JavaHost::kSettingsClass); }
    static Java::JavaClass Callbacks() { return Java::JavaClass(Host::JavaHost::kCallbacksClass); }
};

// The Java host reads the desktop host's settings as strictly as the desktop host does: a settings
// text one refuses, the other refuses too, naming the same key. The engine side checks before it hands
// them over, so a refused text never reaches the Java host.
TEST_F(JavaHostTest, BothHostsRefuseTheSameSettingsNamingTheKey) {
    Host::JavaHost::Install(R"({"networkType": "4G"})");
    for (const BadSettings& c : BadlyTypedSettings()) {
        SCOPED_TRACE(c.json);
        EXPECT_THAT([&] { Host::HostSettings::Parse(c.json); },
                    testing::ThrowsMessage<Runtime::FormatException>(HasSubstr(c.message)));
        EXPECT_THAT([&] { Host::JavaHost::Install(c.json); },
                    testing::ThrowsMessage<Runtime::FormatException>(HasSubstr(c.message)));
        EXPECT_THAT(
            [&] {
                Settings().CallStatic("apply", {Boxed(c.json), Boxed("")});
            },
            testing::ThrowsMessage<Java::JavaException>(
                HasSubstr("java.lang.IllegalArgumentException: The host setting")));
        EXPECT_THAT(
            [&] {
                Settings().CallStatic("apply", {Boxed(c.json), Boxed("")});
            },
            testing::ThrowsMessage<Java::JavaException>(HasSubstr(c.message)));
    }
    // The settings in force are still the last good ones.
    EXPECT_EQ(Command("orbina://util/getNetworkType"), R"({"status":1,"message":"","data":"\"4G\""})");
}

TEST_F(JavaHostTest, CallbacksWaitTheirFramesAndStopWithTheHost) {
    auto receiver = MakeReceiver();
    auto host = Host::JavaHost::Install(R"({"verifyAnswer": "7", "verifyDelayFrames": 2})");
    Command("orbina://business/showVerify?{}");
    Callbacks().CallStatic("schedule", {Boxed("END_SPLASH"), Boxed(), Boxed(3)});
    Step();
    EXPECT_THAT(*receiver->got, IsEmpty());
    Step();
    EXPECT_THAT(*receiver->got, ElementsAre("VERIFY_CALLBACK:7"));
    // With the host gone what still waits is dropped, and later callbacks go at once.
    EXPECT_EQ(Callbacks().CallStatic<int>("pendingCount"), 1);
    host.reset();
    EXPECT_EQ(Callbacks().CallStatic<int>("pendingCount"), 0);
    StepFrames(3);
    EXPECT_THAT(*receiver->got, ElementsAre("VERIFY_CALLBACK:7"));
    Callbacks().CallStatic("schedule", {Boxed("END_SPLASH"), Boxed(), Boxed(5)});
    Step();
    EXPECT_THAT(*receiver->got, ElementsAre("VERIFY_CALLBACK:7", "END_SPLASH"));
}

} // namespace
} // namespace HostTests
