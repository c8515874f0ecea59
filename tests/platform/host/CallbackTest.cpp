/*
 * Checks on which frame, in which order and with what text the desktop host's delayed callbacks
 * reach a receiver object. A test starts the host from JSON settings, triggers callbacks through
 * the Java bridge or schedules them directly, then steps the engine. The receiver's list is never
 * cleared between steps, so later expectations include what arrived before.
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
using ::testing::IsEmpty;

class CallbackTest : public Orbina::Testing::EngineTest {
protected:
    // Recording is turned on before anything is called, since the tests read the host's list of
    // callbacks. Each call makes a new host and receiver, so a test may start more than once.
    void Start(const char* settings) {
        host = Host::DesktopHost::Create(Host::HostSettings::Parse(settings));
        host->SetRecording(true);
        host->Install();
        receiver = MakeReceiver();
    }
    // The bridge's backend is shared by the whole process; detaching it keeps this host from
    // answering the next test.
    void TearDown() override { Java::Bridge::SetBackend(nullptr); }
    std::shared_ptr<Host::DesktopHost> host;
    std::shared_ptr<CallbackReceiver> receiver;
};

TEST_F(CallbackTest, TheSplashEndsAfterTheConfiguredFrames) {
    Start(R"({"callbackDelayFrames": 3})");
    Java::JavaClass(Host::DesktopHost::kPlatformSystemClass).CallStatic("startSplash");
    // With a delay of 3, two steps leave the callback pending and the third delivers it. The three
    // further steps below show that it comes only once.
    StepFrames(2);
    EXPECT_THAT(*receiver->got, IsEmpty());
    EXPECT_EQ(host->PendingCallbacks(), 1u);
    Step();
    EXPECT_THAT(*receiver->got, ElementsAre("END_SPLASH"));
    ASSERT_EQ(host->Callbacks().size(), 1u);
    EXPECT_EQ(host->Callbacks()[0].objectName, "NativePluginEventHandler");
    EXPECT_EQ(host->Callbacks()[0].argument, std::nullopt);
    StepFrames(3);
    EXPECT_EQ(receiver->got->size(), 1u);
}

TEST_F(CallbackTest, TheVerificationIsAnsweredWithTheConfiguredTextAndDelay) {
    Start(R"({"verifyAnswer": "0", "verifyDelayFrames": 2})");
    // The command itself returns at once with empty data; the configured answer follows as a
    // callback on the second step.
    EXPECT_EQ(Command(R"(orbina://business/showVerify?{"kind":"3","place":"0"})"),
              R"({"status":1,"message":"","data":""})");
    Step();
    EXPECT_THAT(*receiver->got, IsEmpty());
    Step();
    EXPECT_THAT(*receiver->got, ElementsAre("VERIFY_CALLBACK:0"));
}

TEST_F(CallbackTest, ZeroFramesDeliversAtTheEndOfTheCurrentFrame) {
    Start(R"({"callbackDelayFrames": 0})");
    Java::JavaClass(Host::DesktopHost::kPlatformSystemClass).CallStatic("startSplash");
    EXPECT_THAT(*receiver->got, IsEmpty()); // queued for the main thread, not called inline
    Step();
    EXPECT_THAT(*receiver->got, ElementsAre("END_SPLASH"));
}

TEST_F(CallbackTest, TheGameStatusIsAnsweredOnlyUnderTheEngineProtocol) {
    for (bool engineProtocol : {false, true}) {
        SCOPED_TRACE(engineProtocol);
        Start(engineProtocol ? R"({"supportEngineProtocol": true})" : R"({"supportEngineProtocol": false})");
        Java::JavaClass messages(Host::DesktopHost::kEngineMessageClass);
        // Three statuses are sent but only two messages are expected back, so not every status has
        // an answer.
        for (const char* status : {"0", "1", "2"})
            messages.CallStatic<std::string>("sendMessage", {Boxed("gameStatus"), Boxed(status)});
        StepFrames(2);
        if (engineProtocol)
            EXPECT_THAT(*receiver->got,
                        ElementsAre(R"(V3D_NCI:{"actionType":"CommonAction","action":"LoadGame"})",
                                    R"(V3D_NCI:{"actionType":"CommonAction","action":"StartGame"})"));
        else
            EXPECT_THAT(*receiver->got, IsEmpty());
        // Removes this round's receiver at once, so that the second round does not run with two
        // objects of the same name.
        Engine::Object::DestroyImmediate(Engine::GameObject::Find("NativePluginEventHandler"));
    }
}

TEST_F(CallbackTest, ScheduledCallbacksKeepTheirOrderAndCountFramesEach) {
    Start("{}");
    // Each callback counts its own frames: "late" is scheduled first but does not hold back the
    // two that are due earlier. Those due on the same frame arrive in the order they were
    // scheduled.
    host->ScheduleCallback("VERIFY_CALLBACK", "late", 2);
    host->ScheduleCallback("VERIFY_CALLBACK", "early", 1);
    host->ScheduleCallback("END_SPLASH", std::nullopt, 1);
    Step();
    EXPECT_THAT(*receiver->got, ElementsAre("VERIFY_CALLBACK:early", "END_SPLASH"));
    Step();
    EXPECT_THAT(*receiver->got, ElementsAre("VERIFY_CALLBACK:early", "END_SPLASH", "VERIFY_CALLBACK:late"));
}

} // namespace
} // namespace HostTests
