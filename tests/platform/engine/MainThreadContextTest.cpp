/*
 * Checks a queue that carries work to the main thread together with its timer list. Callbacks are
 * posted from test code or other threads and run when the test calls Drain, while scheduled
 * callbacks run when FireTimers is given a time that has reached their due time. The clock is a
 * function passed to the constructor, so time is fixed or moved by hand and no test sleeps. An
 * exception thrown by a callback has to end up in the application log instead of escaping, which a
 * small capture helper observes. The last test installs a context as the global main thread and
 * timer source, then removes it.
 */
#include "platform/engine/MainThreadContext.h"

#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/runtime/Exceptions.h"

namespace Engine {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Records messages logged as exceptions while the object lives. The handler captures this, so a
// copied or moved instance would still write into the original one.
class LogCapture {
public:
    LogCapture() {
        handler_ = [this](const std::string& message, const std::string&, LogType type) {
            if (type == LogType::Exception) {
                exceptions.push_back(message);
            }
        };
        Application::LogMessageReceived().Add(handler_);
    }
    // The log event outlives this object, so a handler left subscribed would write through a
    // dangling pointer at the next message.
    ~LogCapture() { Application::LogMessageReceived().Remove(handler_); }
    std::vector<std::string> exceptions;

private:
    // Kept as a member so that Remove receives the same delegate that Add was given.
    Runtime::Delegate<void(const std::string&, const std::string&, LogType)> handler_;
};

TEST(MainThreadContextTest, DrainRunsWorkFromManyThreadsInPostingOrderPerThread) {
    MainThreadContext context([] { return 0.0; });
    constexpr int kThreads = 8;
    constexpr int kItems = 2000;
    // One list per poster. The lists are written by callbacks that Drain runs on the test thread,
    // not by the posters themselves, so they need no lock.
    std::vector<std::vector<int>> seen(kThreads);
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the new thread may still be
        // starting.
        posters.emplace_back([&, t] {
            for (int i = 0; i < kItems; ++i) {
                context.Post([&seen, t, i] { seen[t].push_back(i); });
            }
        });
    }
    // Drain while they post: nothing is lost or reordered either way.
    for (int round = 0; round < 50; ++round) {
        context.Drain();
    }
    for (auto& p : posters) {
        p.join();
    }
    // After the joins no further posts can arrive, so this single call has to run whatever the
    // earlier rounds left of the 16000 items.
    context.Drain();
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        // A fatal check, so the loop below cannot index past the end of a short list.
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kItems));
        for (int i = 0; i < kItems; ++i) {
            ASSERT_EQ(seen[t][i], i);
        }
    }
}

TEST(MainThreadContextTest, WorkPostedWhileDrainingRunsInTheNextDrain) {
    MainThreadContext context([] { return 0.0; });
    std::vector<std::string> ran;
    context.Post([&] {
        ran.push_back("first");
        // Posted during the first drain but held for the second. This keeps work that reposts
        // itself from making one drain endless.
        context.Post([&] { ran.push_back("posted while draining"); });
    });
    context.Post([&] { ran.push_back("second"); });
    context.Drain();
    EXPECT_THAT(ran, ElementsAre("first", "second"));
    context.Drain();
    EXPECT_THAT(ran, ElementsAre("first", "second", "posted while draining"));
}

TEST(MainThreadContextTest, ThrowingWorkIsLoggedAndTheRestStillRuns) {
    LogCapture logs;
    MainThreadContext context([] { return 0.0; });
    std::vector<int> ran;
    context.Post([&] { ran.push_back(1); });
    // Placed between two good items, so that 1 and 3 both running shows the drain goes on after
    // the throw.
    context.Post([] { throw Runtime::InvalidOperationException("work failed"); });
    context.Post([&] { ran.push_back(3); });
    EXPECT_NO_THROW(context.Drain());
    EXPECT_THAT(ran, ElementsAre(1, 3));
    ASSERT_EQ(logs.exceptions.size(), 1u);
    EXPECT_THAT(logs.exceptions[0], HasSubstr("work failed"));
}

TEST(MainThreadContextTest, EmptyArgumentsAreRefused) {
    EXPECT_THROW(MainThreadContext(nullptr), Runtime::ArgumentNullException);
    MainThreadContext context([] { return 0.0; });
    EXPECT_THROW(context.Post(nullptr), Runtime::ArgumentNullException);
    EXPECT_THROW(context.Schedule(1.0, nullptr), Runtime::ArgumentNullException);
    // NaN compares false with every time, so such a timer could be neither ordered nor found due.
    EXPECT_THROW(context.Schedule(std::nan(""), [] {}), Runtime::ArgumentException);
}

TEST(MainThreadContextTest, NowReadsTheClock) {
    double now = 1.5;
    // The clock reads the local by reference, so each change to now shows up in the next Now call.
    MainThreadContext context([&] { return now; });
    EXPECT_EQ(context.Now(), 1.5);
    now = 2.25;
    EXPECT_EQ(context.Now(), 2.25);
}

TEST(MainThreadContextTest, TimersFireWhenDueInDueOrder) {
    MainThreadContext context([] { return 0.0; });
    std::vector<std::string> fired;
    context.Schedule(2.0, [&] { fired.push_back("2.0"); });
    context.Schedule(1.0, [&] { fired.push_back("1.0 first"); });
    context.Schedule(3.0, [&] { fired.push_back("3.0"); });
    // Shares its due time with the second timer, which was scheduled earlier and must therefore
    // fire earlier.
    context.Schedule(1.0, [&] { fired.push_back("1.0 second"); });

    context.FireTimers(0.5);
    EXPECT_TRUE(fired.empty());
    // A due time equal to the given time counts as due: 2.0 fires here and 3.0 stays.
    context.FireTimers(2.0);
    EXPECT_THAT(fired, ElementsAre("1.0 first", "1.0 second", "2.0"));
    context.FireTimers(2.5);
    EXPECT_EQ(fired.size(), 3u);
    context.FireTimers(10.0);
    // A second call past every due time shows that a fired timer does not fire again.
    context.FireTimers(11.0);
    EXPECT_THAT(fired, ElementsAre("1.0 first", "1.0 second", "2.0", "3.0"));
}

TEST(MainThreadContextTest, TimerScheduledWhileFiringWaitsForTheNextCall) {
    MainThreadContext context([] { return 0.0; });
    std::vector<std::string> fired;
    context.Schedule(1.0, [&] {
        fired.push_back("outer");
        // Due time 0.0 has already passed at 1.0, yet the timer waits for the next call, even one
        // with the same time.
        context.Schedule(0.0, [&] { fired.push_back("already due"); });
    });
    context.FireTimers(1.0);
    EXPECT_THAT(fired, ElementsAre("outer"));
    context.FireTimers(1.0);
    EXPECT_THAT(fired, ElementsAre("outer", "already due"));
}

TEST(MainThreadContextTest, ThrowingTimerIsLoggedAndTheOthersStillFire) {
    LogCapture logs;
    MainThreadContext context([] { return 0.0; });
    std::vector<int> fired;
    context.Schedule(1.0, [] { throw Runtime::TimeoutException("timer failed"); });
    context.Schedule(1.0, [&] { fired.push_back(2); });
    EXPECT_NO_THROW(context.FireTimers(1.0));
    EXPECT_THAT(fired, ElementsAre(2));
    ASSERT_EQ(logs.exceptions.size(), 1u);
    EXPECT_THAT(logs.exceptions[0], HasSubstr("timer failed"));
}

TEST(MainThreadContextTest, InstalledContextCarriesMainThreadPostsAndDelays) {
    double now = 0.0;
    auto context = std::make_shared<MainThreadContext>([&] { return now; });
    Runtime::MainThread::Set(context);
    Runtime::MainThread::SetTimerSource(context);
    std::vector<std::string> ran;
    // Joined at once, so the post is complete before Drain, and the empty check below shows that
    // posting alone runs nothing.
    std::thread([&] { Runtime::MainThread::Post([&] { ran.push_back("posted"); }); }).join();
    auto timers = Runtime::MainThread::TimerSource();
    timers->Schedule(timers->Now() + 0.5, [&] { ran.push_back("timer"); });
    EXPECT_TRUE(ran.empty());
    context->Drain();
    // The timer was set for 0.0 + 0.5, so moving the clock to 0.5 makes it exactly due.
    now = 0.5;
    context->FireTimers(context->Now());
    EXPECT_THAT(ran, ElementsAre("posted", "timer"));
    // The registration is global, and the context's clock refers to a local of this test, so it
    // must not stay installed after the test returns.
    Runtime::MainThread::Set(nullptr);
    Runtime::MainThread::SetTimerSource(nullptr);
}

} // namespace
} // namespace Engine
