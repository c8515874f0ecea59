/*
 * Checks cancellation sources, their tokens and registered callbacks: order and thread of
 * callbacks, exceptions, linked sources, disposal and timed cancelling. A source hands out tokens,
 * code registers callbacks on a token, and Cancel runs them in reverse order on the calling
 * thread, or on a pool thread when a deadline set by CancelAfter passes. A registration
 * unregisters its callback when it goes out of scope, so the tests keep each one in a variable for
 * as long as it should count.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "AsyncTestSupport.h"
#include "platform/runtime/Cancellation.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Task.h"
#include "platform/runtime/ThreadPool.h"

using namespace Runtime;
using namespace std::chrono_literals;

namespace {

class CancellationTest : public AsyncTest::AsyncFixture {};

// Waits (with a generous limit that only guards against hangs) until `token` is cancelled.
bool WaitForCancel(const CancellationToken& token, std::chrono::seconds limit = 30s) {
    // The callback holds its own share of the promise, so the promise does not depend on this
    // frame alone.
    auto fired = std::make_shared<std::promise<void>>();
    auto future = fired->get_future();
    // On a token cancelled already the callback runs inside Register, and the wait then ends at
    // once. The registration must stay in a variable; dropped, it would unregister before the
    // wait.
    auto registration = token.Register([fired] { fired->set_value(); });
    return future.wait_for(limit) == std::future_status::ready;
}

int ThreadCount() {
    int count = 0;
    // On Linux this directory has one entry for each thread of the process.
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) {
            // Leaves out the entries for the directory itself and its parent; the others are named
            // by thread number.
            count += entry->d_name[0] != '.';
        }
        closedir(dir);
    }
    return count;
}

TEST_F(CancellationTest, CallbacksRunLastRegisteredFirstAndUnregisteredOnesNever) {
    CancellationTokenSource source;
    auto token = source.Token();
    std::vector<std::string> ran;
    auto a = token.Register([&] { ran.push_back("a"); });
    auto b = token.Register([&] { ran.push_back("b"); });
    {
        // The end of the block destroys this registration, which removes the callback before the
        // cancel.
        auto scoped = token.Register([&] { ran.push_back("scoped"); });
    }
    auto c = token.Register([&] { ran.push_back("c"); });
    auto d = token.Register([&] { ran.push_back("d"); });
    b.Dispose();
    // Moving hands over the registration without ending it, so d still runs, once and in its own
    // place.
    auto moved = std::move(d);
    source.Cancel();
    EXPECT_EQ(ran, (std::vector<std::string>{"d", "c", "a"}));
    EXPECT_TRUE(token.IsCancellationRequested());

    auto late = token.Register([&] { ran.push_back("late"); });
    EXPECT_EQ(ran.back(), "late") << "registered after the cancel: runs at once";
    source.Cancel();
    // The four are d, c, a and late.
    EXPECT_EQ(ran.size(), 4u) << "a second Cancel runs nothing";
}

TEST_F(CancellationTest, CallbacksRunOnTheCancellingThreadAndAllRunDespiteAThrow) {
    CancellationTokenSource source;
    std::vector<std::thread::id> ranOn;
    auto first = source.Token().Register([&] { ranOn.push_back(std::this_thread::get_id()); });
    auto throwsLater = source.Token().Register([&] { throw IOException("second thrown"); });
    // Registered last, so it runs first. Its exception is the one that leaves Cancel; the later
    // IOException does not replace it, and the callback registered first still runs.
    auto throwsFirst = source.Token().Register([&] { throw FormatException("first thrown"); });
    std::thread::id canceller;
    bool threwFirst = false;
    // Cancelling on a thread of its own makes the thread id differ from the test's, and the join
    // completes the writes before the checks read them.
    std::thread([&] {
        canceller = std::this_thread::get_id();
        try {
            source.Cancel();
        } catch (const FormatException&) {
            threwFirst = true;
        }
    }).join();
    ASSERT_EQ(ranOn.size(), 1u);
    EXPECT_EQ(ranOn[0], canceller);
    EXPECT_TRUE(threwFirst);
}

TEST_F(CancellationTest, ThrowIfCancellationRequestedCarriesTheToken) {
    CancellationTokenSource source;
    auto token = source.Token();
    EXPECT_NO_THROW(token.ThrowIfCancellationRequested());
    source.Cancel();
    try {
        token.ThrowIfCancellationRequested();
        FAIL() << "expected a cancellation";
    } catch (const OperationCanceledException& e) {
        EXPECT_EQ(e.Message(), "Operation cancelled.");
        EXPECT_STREQ(e.TypeName(), "Orbina.Runtime.OperationCanceledException");
        // The token is recovered from the exception pointer, so a handler can tell whose
        // cancellation it caught.
        EXPECT_TRUE(CancellationTokenOf(std::current_exception()) == token);
    }
    // An exception made from a message alone has no source behind it.
    EXPECT_FALSE(
        CancellationTokenOf(std::make_exception_ptr(OperationCanceledException("x"))).CanBeCanceled());

    auto none = CancellationToken::None();
    EXPECT_FALSE(none.CanBeCanceled());
    EXPECT_FALSE(none.IsCancellationRequested());
    bool ran = false;
    auto registration = none.Register([&] { ran = true; });
    EXPECT_FALSE(ran);
}

TEST_F(CancellationTest, LinkedSourcesFollowAnyParentButNotTheOtherWay) {
    CancellationTokenSource a, b;
    auto linked = CancellationTokenSource::CreateLinkedTokenSource(a.Token(), b.Token());
    auto child = linked.Token();
    linked.Cancel();
    EXPECT_FALSE(a.IsCancellationRequested()) << "cancelling the linked source leaves its parents alone";

    auto linked2 = CancellationTokenSource::CreateLinkedTokenSource(std::vector{a.Token(), b.Token()});
    // The link works inside b.Cancel on that thread, so linked2 is cancelled by the time the join
    // returns.
    std::thread([&] { b.Cancel(); }).join();
    EXPECT_TRUE(linked2.IsCancellationRequested());
    EXPECT_FALSE(a.IsCancellationRequested());

    auto fromCancelled = CancellationTokenSource::CreateLinkedTokenSource(b.Token());
    EXPECT_TRUE(fromCancelled.IsCancellationRequested()) << "a parent already cancelled cancels it at once";

    CancellationTokenSource parent;
    // The None token is accepted as a parent and adds no link.
    auto disposed =
        CancellationTokenSource::CreateLinkedTokenSource(parent.Token(), CancellationToken::None());
    // Taken before Dispose, since a disposed source refuses to give out its token.
    auto disposedToken = disposed.Token();
    disposed.Dispose();
    parent.Cancel();
    EXPECT_FALSE(disposedToken.IsCancellationRequested()) << "disposing unlinks it";
}

TEST_F(CancellationTest, TokensOutliveTheirSourceAndADisposedSourceRefusesWork) {
    CancellationToken cancelledToken, liveToken;
    bool ran = false;
    {
        CancellationTokenSource cancelled, live;
        cancelledToken = cancelled.Token();
        liveToken = live.Token();
        auto registration = liveToken.Register([&] { ran = true; });
        // Assigning an empty registration drops the old one, and its callback with it.
        registration = {}; // moved-over registrations unregister
        cancelled.Cancel();
    }
    EXPECT_TRUE(cancelledToken.IsCancellationRequested());
    EXPECT_FALSE(liveToken.IsCancellationRequested());
    // With the source gone the token can still be registered on, but nothing is left to cancel it.
    auto afterwards = liveToken.Register([&] { ran = true; });
    EXPECT_FALSE(ran);

    CancellationTokenSource source;
    source.Dispose();
    // Disposing twice is allowed; other calls on the disposed source throw.
    source.Dispose();
    EXPECT_THROW(source.Cancel(), ObjectDisposedException);
    EXPECT_THROW(source.CancelAfter(10), ObjectDisposedException);
    EXPECT_THROW((void)source.Token(), ObjectDisposedException);
    CancellationTokenSource armed;
    // -1 means no deadline, so -2 is the first value refused.
    EXPECT_THROW(armed.CancelAfter(-2), ArgumentOutOfRangeException);
}

TEST_F(CancellationTest, DisposingARegistrationWaitsForItsRunningCallback) {
    CancellationTokenSource source;
    std::promise<void> entered;
    std::atomic<bool> release{false}, finished{false};
    auto registration = source.Token().Register([&] {
        entered.set_value();
        while (!release) {
            std::this_thread::sleep_for(1ms);
        }
        finished = true;
    });
    std::thread canceller([&] { source.Cancel(); });
    // Dispose has to start while the callback is running. Any earlier and it would just remove the
    // callback, and finished would never be set.
    entered.get_future().wait();
    bool finishedWhenDisposed = false;
    std::thread disposer([&] {
        registration.Dispose();
        // Read right after Dispose returns, so it is true only if Dispose waited for the
        // callback's last step.
        finishedWhenDisposed = finished;
    });
    std::this_thread::sleep_for(50ms); // lets a Dispose that does not wait return early
    release = true;
    disposer.join();
    canceller.join();
    EXPECT_TRUE(finishedWhenDisposed);
}

TEST_F(CancellationTest, CancelAfterFiresOnAPoolThread) {
    CancellationTokenSource source;
    std::promise<bool> onPool;
    auto registration = source.Token().Register([&] { onPool.set_value(ThreadPool::IsPoolThread()); });
    source.CancelAfter(20);
    auto future = onPool.get_future();
    ASSERT_EQ(future.wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(future.get());

    CancellationTokenSource shortened;
    shortened.CancelAfter(600000);
    shortened.CancelAfter(10); // an earlier deadline replaces a later one
    // If the ten minutes still held, the wait of 30 seconds would run out and return false.
    EXPECT_TRUE(WaitForCancel(shortened.Token()));

    CancellationTokenSource disarmed;
    disarmed.CancelAfter(10);
    // -1 takes the deadline away; the sleep then lasts twenty times the old one, long enough for
    // it to have fired.
    disarmed.CancelAfter(-1);
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(disarmed.IsCancellationRequested());
}

TEST_F(CancellationTest, RearmingKeepsItAliveAndStoppingLetsItFire) {
    // A download's time-out: every chunk, from any of several threads, pushes the deadline back.
    CancellationTokenSource timeout;
    timeout.CancelAfter(1000);
    // The loop outlasts the first deadline by half a second, so the source survives only because
    // each call starts a new full second.
    const auto until = std::chrono::steady_clock::now() + 1500ms;
    std::vector<std::thread> connections;
    for (int c = 0; c < 3; ++c) {
        connections.emplace_back([&] {
            while (std::chrono::steady_clock::now() < until) {
                timeout.CancelAfter(1000);
                std::this_thread::sleep_for(10ms);
            }
        });
    }
    for (auto& c : connections) {
        c.join();
    }
    EXPECT_FALSE(timeout.IsCancellationRequested()) << "re-armed well within its time-out throughout";
    EXPECT_TRUE(WaitForCancel(timeout.Token())) << "no more chunks: it fires";
}

TEST_F(CancellationTest, ArmedSourcesShareOneTimerThread) {
    CancellationTokenSource warmUp;
    // The first timed cancel brings up the timer thread and a pool thread, so they are in the
    // count taken before the 200 sources are armed.
    warmUp.CancelAfter(1);
    ASSERT_TRUE(WaitForCancel(warmUp.Token()));
    const int before = ThreadCount();
    std::vector<CancellationTokenSource> sources(200);
    for (auto& s : sources) {
        // Ten minutes is far beyond the test's length, so none fires and starts pool work that
        // could alter the count.
        s.CancelAfter(600000);
    }
    EXPECT_EQ(ThreadCount(), before);
}

} // namespace
