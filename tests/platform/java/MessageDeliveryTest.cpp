/*
 * Checks how a message addressed by object name and method name reaches the components of that
 * object. Two Receiver components sit on one game object and append what they get to their own
 * logs, which the cases then compare. SendMessage only queues, so its cases call Step() to run a
 * frame before they look; Deliver acts at once and returns how many components took the message.
 * Methods are found through the ORBINA_TYPE registrations, so a method left out of them cannot be
 * reached.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/java/Bridge.h"
#include "platform/runtime/MainThread.h"
#include "support/EngineHarness.h"

namespace JavaTests {

struct Delivered {
    std::string what;
    bool onMainThread;
};

// A receiver as the host's callback objects are: methods taking one string or nothing, found by
// name through its registered type.
class ReceiverBase : public Engine::Behaviour {
public:
    std::shared_ptr<std::vector<Delivered>> log = std::make_shared<std::vector<Delivered>>();
    void FromBase(const std::string& text) { Record("FromBase:" + text); }

protected:
    // The thread is sampled here, while the handler runs, because the test reads the entry later
    // and could not tell then.
    void Record(std::string what) { log->push_back({std::move(what), Runtime::MainThread::IsMainThread()}); }
};

class Receiver : public ReceiverBase {
public:
    void END_SPLASH() { Record("END_SPLASH"); }
    void VERIFY_CALLBACK(const std::string& text) { Record("VERIFY_CALLBACK:" + text); }
    void Both() { Record("Both()"); }
    void Both(const std::string& text) { Record("Both:" + text); }
    void Broken(const std::string&) { throw std::runtime_error("handler broke"); }
    int TakesInt(int) { return 0; }
};

ORBINA_TYPE(ReceiverBase, "Tests.ReceiverBase", "java_tests") {
    ORBINA_METHOD(FromBase);
}
ORBINA_TYPE(Receiver, "Tests.Receiver", "java_tests") {
    // Links the base's registration in; FromBase is registered on ReceiverBase alone and is
    // reached on a Receiver through this line.
    t.Base<ReceiverBase>();
    ORBINA_METHOD(END_SPLASH);
    ORBINA_METHOD(VERIFY_CALLBACK);
    // Both is overloaded, so its address is ambiguous until the cast picks one signature; the two
    // go under the same name.
    t.Method<static_cast<void (Receiver::*)()>(&Receiver::Both)>("Both");
    t.Method<static_cast<void (Receiver::*)(const std::string&)>(&Receiver::Both)>("Both");
    ORBINA_METHOD(Broken);
    ORBINA_METHOD(TakesInt);
}

namespace {

using ::testing::ElementsAre;
using ::testing::Field;

class MessageDeliveryTest : public Orbina::Testing::EngineTest {
protected:
    void SetUp() override {
        // Two components of the same type on one object make a successful delivery count 2 and
        // show that the first match does not end the search.
        auto go = Engine::GameObject::Create("NativePluginEventHandler");
        receiver = go->AddComponent<Receiver>().Lock();
        second = go->AddComponent<Receiver>().Lock();
    }
    std::vector<std::string> Received(const std::shared_ptr<Receiver>& r) const {
        std::vector<std::string> out;
        for (const auto& d : *r->log)
            out.push_back(d.what);
        return out;
    }
    std::shared_ptr<Receiver> receiver, second;
};

TEST_F(MessageDeliveryTest, AMessageFromAnotherThreadArrivesOnTheMainThreadInTheNextFrame) {
    std::thread host([] {
        Java::Bridge::SendMessage("NativePluginEventHandler", "VERIFY_CALLBACK", "1");
        Java::Bridge::SendMessage("NativePluginEventHandler", "END_SPLASH");
    });
    host.join();
    // The host thread has been joined, so both messages are already sent; an empty log shows that
    // sending runs no handler by itself.
    EXPECT_TRUE(receiver->log->empty());
    Step();
    EXPECT_THAT(Received(receiver), ElementsAre("VERIFY_CALLBACK:1", "END_SPLASH"));
    for (const auto& d : *receiver->log)
        EXPECT_TRUE(d.onMainThread) << d.what;
    // Every component of the object that has the method receives it.
    EXPECT_THAT(Received(second), ElementsAre("VERIFY_CALLBACK:1", "END_SPLASH"));
}

TEST_F(MessageDeliveryTest, OverloadsAreChosenByWhetherAnArgumentCame) {
    struct Case {
        const char* method;
        std::optional<std::string> argument;
        const char* received;
    };
    const Case cases[] = {
        {"Both", "x", "Both:x"},
        {"Both", std::nullopt, "Both()"},
        {"VERIFY_CALLBACK", std::nullopt, "VERIFY_CALLBACK:"}, // one-string method, no argument
        {"END_SPLASH", "ignored", "END_SPLASH"},               // parameterless method, argument dropped
        {"FromBase", "b", "FromBase:b"},                       // declared on a registered base
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // Only this receiver's log is emptied and compared, so each case must leave exactly one
        // entry; the second receiver shows up in the count of 2.
        receiver->log->clear();
        EXPECT_EQ(Java::Bridge::Deliver("NativePluginEventHandler", c.method, c.argument), 2);
        EXPECT_THAT(Received(receiver), ElementsAre(c.received));
    }
}

TEST_F(MessageDeliveryTest, AFailingDeliveryIsLoggedAndTheFrameGoesOn) {
    // Broken is queued first, so END_SPLASH arriving in the same Step() proves that the exception
    // did not stop the queue.
    Java::Bridge::SendMessage("NativePluginEventHandler", "Broken", "x");
    Java::Bridge::SendMessage("NativePluginEventHandler", "END_SPLASH");
    Step();
    EXPECT_TRUE(HasLog("handler broke", Engine::LogType::Exception));
    EXPECT_EQ(Harness().CountLog(Engine::LogType::Exception), 2); // once per receiving component
    EXPECT_THAT(Received(receiver), ElementsAre("END_SPLASH"));
}

TEST_F(MessageDeliveryTest, MissingObjectsAndMethodsAreLoggedAsErrors) {
    EXPECT_EQ(Java::Bridge::Deliver("Nobody", "END_SPLASH", std::nullopt), 0);
    EXPECT_TRUE(HasLog("SendMessage: object Nobody not found!", Engine::LogType::Error));
    // Unknown names, and methods of other signatures, receive nothing.
    for (const char* method : {"Unknown", "TakesInt"}) {
        // TakesInt is registered, but its one parameter is an int; the text "1" is not converted
        // to fit, so the result is 0 as for an unknown name.
        EXPECT_EQ(Java::Bridge::Deliver("NativePluginEventHandler", method, "1"), 0);
        EXPECT_TRUE(
            HasLog(std::string("SendMessage ") + method + " has no receiver!", Engine::LogType::Error));
    }
    EXPECT_TRUE(receiver->log->empty());
}

TEST_F(MessageDeliveryTest, ComponentsWithoutARegisteredTypeAreSkipped) {
    class Unregistered : public Engine::Behaviour {
    public:
        void END_SPLASH() {}
    };
    auto go = Engine::GameObject::Create("Plain");
    // The method exists in C++ but the class has no ORBINA_TYPE, so nothing maps the name to it
    // and the count stays 0.
    go->AddComponent<Unregistered>();
    EXPECT_EQ(Java::Bridge::Deliver("Plain", "END_SPLASH", std::nullopt), 0);
    EXPECT_TRUE(HasLog("SendMessage END_SPLASH has no receiver!"));
}

} // namespace
} // namespace JavaTests
