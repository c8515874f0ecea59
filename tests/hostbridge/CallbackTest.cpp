/*
 * Follows messages from the host to the receiver object and on to the event bus, the installed
 * hooks or the verification callback. SendMessage queues a message until the next frame, while
 * Deliver handles it before returning, so only the queued path needs a Step before its result is
 * checked. Bus events are recorded as text in got, which the tests compare in order of dispatch.
 * Cases on HostCallbackTest start a host backend first; those on CallbackTest feed the bridge
 * directly.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "HostBridgeTestSupport.h"
#include "hostbridge/HostBridgeHooks.h"
#include "hostbridge/events/CustomEventListener.h"
#include "hostbridge/events/NativePluginEventHandler.h"
#include "hostbridge/native/NativeProtocol.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/runtime/MainThread.h"

namespace HostBridgeTests {
namespace {

using Orbina::HostBridge::HostBridgeHooks;
using Orbina::Modules::EventListener::CustomEventListener;
using Orbina::Modules::Native::NativeProtocol;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Listening to the bus for the host's callbacks, over one host or none.
template <class Base>
class Listening : public Base {
protected:
    void SetUp() override {
        receiver = NativePluginEventHandler::Instance();
        // A fatal failure in SetUp makes the test framework skip the test body, so the cases can
        // rely on the receiver.
        ASSERT_TRUE(receiver);
    }
    // Records every dispatch of `event` ("event:arg", "!" when it ran off the main thread).
    void Listen(const std::string& event) {
        // The name is captured by value because the parameter is gone when the bus calls back. The
        // captured fixture pointer limits dispatches to the life of the test. A missing argument
        // is recorded as <null>, which keeps it distinct from an empty one.
        CustomEventListener::AddEventListener(event, [this, event](const std::optional<std::string>& arg) {
            got.push_back(event + ":" + arg.value_or("<null>") +
                          (Runtime::MainThread::IsMainThread() ? "" : "!"));
        });
    }
    Engine::Ref<NativePluginEventHandler> receiver;
    std::vector<std::string> got;
};

// The cases that hand a message to the bridge themselves: no backend takes part, so there is no
// host to run them over.
using CallbackTest = Listening<HostBridgeTest>;
// The cases whose callbacks come from a host.
using HostCallbackTest = Listening<BothHostsTest>;
ORBINA_ON_BOTH_HOSTS(HostCallbackTest);

TEST_F(CallbackTest, TheReceiverIsAPersistentObjectUnderBoot) {
    auto object = Engine::GameObject::Find("NativePluginEventHandler").Lock();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->Transform()->Parent().Lock()->GameObject().Lock()->Name(), "Boot");
    // Asking again must give the same component, not a second receiver.
    EXPECT_EQ(NativePluginEventHandler::Instance().Lock(), receiver.Lock());
}

TEST_P(HostCallbackTest, HostCallbacksReachTheBusOnTheMainThread) {
    StartEitherHost();
    struct Case {
        const char* method;
        std::optional<std::string> argument;
        const char* dispatched;
    };
    const Case cases[] = {
        {"PLAY_MOVIE_CALLBACK", "done", "PLAY_MOVIE_CALLBACK:done"},
        {"REQUEST_PERMISSIONS_CALLBACK", "granted", "REQUEST_PERMISSIONS_CALLBACK:granted"},
        {"BANNER_SHOW_STATE", "1", "BANNER_SHOW_STATE:1"},
        {"WELCOME_AUDIO_PLAY_EXIT_CALLBACK", "", "WELCOME_AUDIO_PLAY_EXIT_CALLBACK:"},
        {"REWARD_INCENTIVE_VIDEO_BACK", "{\"ok\":1}", "REWARD_INCENTIVE_VIDEO_BACK:{\"ok\":1}"},
        {"ON_FROM_COCOS_TO_VIREO", std::nullopt, "ON_FROM_COCOS_TO_VIREO:"}, // the empty text, not null
    };
    // Listening to all the events before the first message means that one sent to a wrong event of
    // this table would also show up in got.
    for (const Case& c : cases)
        Listen(c.method);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        got.clear();
        // Sent from the host's own thread: queued, delivered in the frame.
        if (IsJni())
            ScheduleCallback(c.method, c.argument, 0); // the Java host's callback thread
        else
            std::thread([&] {
                // The lambda may capture by reference because join ends the thread within the same
                // iteration. By then the message is queued, so the empty check that follows tests
                // the queue and not a race.
                Java::Bridge::SendMessage("NativePluginEventHandler", c.method, c.argument);
            }).join();
        EXPECT_THAT(got, IsEmpty());
        Step();
        EXPECT_THAT(got, ElementsAre(c.dispatched));
    }
}

// The event name is actionType, an underscore and action, so Pause under CommonAction becomes
// CommonAction_Pause. Under CommonAction, LoadGame and StartGame are both replaced by GameStatus;
// the other actions here keep their own spelling.
TEST_F(CallbackTest, V3dNciIsRoutedByActionTypeAndAction) {
    struct Case {
        const char* json;
        const char* event;
    };
    const Case cases[] = {
        {R"({"actionType":"CommonAction","action":"LoadGame"})", "CommonAction_GameStatus"},
        {R"({"actionType":"CommonAction","action":"StartGame","extra":1})", "CommonAction_GameStatus"},
        {R"({"actionType":"CommonAction","action":"Pause"})", "CommonAction_Pause"},
        {R"({"actionType":"CommonAction","action":"game"})", "CommonAction_game"}, // case-sensitive
        {R"({"actionType":"CommonCallback","action":"NetState","data":"WIFI"})", "CommonCallback_NetState"},
        {R"({"action":"Game","actionType":"Other"})", "Other_Game"},
    };
    for (const char* event : {"CommonAction_GameStatus", "CommonAction_Pause", "CommonAction_game",
                              "CommonCallback_NetState", "Other_Game"})
        Listen(event);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        got.clear();
        Java::Bridge::Deliver("NativePluginEventHandler", "V3D_NCI", c.json);
        // Listeners get the whole JSON text, extra fields included, not just the action or its
        // data.
        EXPECT_THAT(got, ElementsAre(std::string(c.event) + ":" + c.json));
        EXPECT_TRUE(HasLog(std::string("V3D_NCI:\n") + c.json));
    }
}

TEST_F(CallbackTest, AV3dNciTextThatIsNoActionRaisesIntoTheDeliveryLog) {
    // These are the names that joining would give if a missing action, or both missing parts, were
    // taken as empty text. Hearing nothing on them shows that the message stops before the bus.
    Listen("CommonAction_");
    Listen("_");
    for (const char* bad :
         {"not json", "[1]", R"({"actionType":"CommonAction"})", R"({"action":"LoadGame"})", ""}) {
        SCOPED_TRACE(bad);
        // Clearing the log for each text ties the count of one exception to that text alone.
        Harness().ClearLog();
        Java::Bridge::Deliver("NativePluginEventHandler", "V3D_NCI", bad);
        EXPECT_EQ(Harness().CountLog(Engine::LogType::Exception), 1);
    }
    EXPECT_THAT(got, IsEmpty());
}

TEST_P(HostCallbackTest, TheEndOfTheHostSplashClosesOursUnlessTheEngineProtocolIsSpoken) {
    StartEitherHost(R"({"callbackDelayFrames": 2})");
    int closed = 0;
    bool engineProtocol = true;
    // The hook reads engineProtocol by reference, so changing the variable later switches the
    // answer without installing the hooks again.
    HostBridgeHooks::Install({.SupportEngineProtocol = [&] { return engineProtocol; },
                              .CloseSplash =
                                  [&] {
                                      ++closed;
                                  }});
    // While the engine protocol is supported, the end of the splash is ignored entirely: neither
    // the flag nor the close hook reacts.
    Java::Bridge::Deliver("NativePluginEventHandler", "END_SPLASH", std::nullopt);
    EXPECT_FALSE(NativePluginEventHandler::isRemoveSplash);
    EXPECT_EQ(closed, 0);

    engineProtocol = false;
    // The host answers this call with its own END_SPLASH after the two configured frames, so the
    // first Step must leave closed at 0 and the second must bring it to 1.
    NativeProtocol::StartSplash();
    Step();
    EXPECT_EQ(closed, 0);
    Step();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(NativePluginEventHandler::isRemoveSplash);
}

// The flag is set even with no close hook to call, and a server reply with no handler installed
// passes without an error or an exception in the log.
TEST_F(CallbackTest, WithoutHooksTheSplashEndIsOnlyNoted) {
    Java::Bridge::Deliver("NativePluginEventHandler", "END_SPLASH", std::nullopt);
    EXPECT_TRUE(NativePluginEventHandler::isRemoveSplash);
    Java::Bridge::Deliver("NativePluginEventHandler", "SERVER_DATA_EXCHANGE_CALLBACK", "{}");
    EXPECT_EQ(Harness().CountLog(Engine::LogType::Exception) + Harness().CountLog(Engine::LogType::Error), 0);
}

TEST_P(HostCallbackTest, TheVerificationAnswerReachesTheLatestCallback) {
    StartEitherHost(R"({"verifyAnswer": "0", "verifyDelayFrames": 2})");
    std::vector<std::string> answers;
    NativeProtocol::ShowVerify(R"({"kind":3})",
                               [&](const std::string& s) { answers.push_back("first:" + s); });
    // The second call replaces the callback of the first while both requests are still pending.
    // Both answers therefore go to the second one, which is why second:0 is expected twice and
    // first: not at all.
    NativeProtocol::ShowVerify(R"({"kind":4})", [&](const std::string& s) {
        answers.push_back("second:" + s + (Runtime::MainThread::IsMainThread() ? "" : "!"));
    });
    EXPECT_THAT(Urls(), ElementsAre(R"(orbina://business/showVerify?{"kind":3})",
                                    R"(orbina://business/showVerify?{"kind":4})"));
    // Three frames cover the delay of two with one to spare, so a late or additional answer in
    // that frame would be seen too.
    StepFrames(3);
    EXPECT_THAT(answers, ElementsAre("second:0", "second:0"));
}

TEST_P(HostCallbackTest, ServerRepliesGoToTheInstalledHandler) {
    std::vector<std::string> replies;
    // The handler receives the reply text unchanged, with the key and status still inside it.
    HostBridgeHooks::Install({.HandleServerMessage = [&](const std::string& s) {
        replies.push_back(s);
    }});
    StartEitherHost();
    ScheduleCallback("SERVER_DATA_EXCHANGE_CALLBACK", R"({"k1":{"status":0}})", 1);
    StepFrames(2);
    EXPECT_THAT(replies, ElementsAre(R"({"k1":{"status":0}})"));
}

TEST_F(CallbackTest, AThrowingBusHandlerIsLoggedByTheDeliveryAndTheFrameGoesOn) {
    CustomEventListener::AddEventListener("BANNER_SHOW_STATE", [](const std::optional<std::string>&) {
        throw std::runtime_error("listener broke");
    });
    Listen("PLAY_MOVIE_CALLBACK");
    // Both messages wait in the queue for the same frame, the failing one first. The second
    // arrives only if the delivery catches the exception for each message separately instead of
    // abandoning the rest of the queue.
    Java::Bridge::SendMessage("NativePluginEventHandler", "BANNER_SHOW_STATE", "1");
    Java::Bridge::SendMessage("NativePluginEventHandler", "PLAY_MOVIE_CALLBACK", "x");
    Step();
    EXPECT_TRUE(HasLog("listener broke", Engine::LogType::Exception));
    EXPECT_THAT(got, ElementsAre("PLAY_MOVIE_CALLBACK:x"));
}

} // namespace
} // namespace HostBridgeTests
