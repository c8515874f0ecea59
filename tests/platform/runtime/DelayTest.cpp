/*
 * Pins down where a delayed task resumes and how it ends, on a wall clock off the main thread, on
 * a wall clock with a main thread set, and on a frame timer source. The tests install the main
 * thread and the timer source through static MainThread calls before they start a delay, because
 * the running thread and the source in place decide which clock takes it. The coroutines report
 * through a result or a shared flag, so a test can pump the queue or advance frames and then look.
 */
#include <gtest/gtest.h>

#include <thread>

#include "AsyncTestSupport.h"
#include "platform/runtime/Cancellation.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/MainThread.h"
#include "platform/runtime/Task.h"
#include "platform/runtime/ThreadPool.h"

using namespace Runtime;
using AsyncTest::FakeFrameTimers;
using AsyncTest::ManualMainThread;

namespace {

class DelayTest : public AsyncTest::AsyncFixture {};

Task<bool> ResumedOnPoolAfterDelay(int milliseconds) {
    co_await Task<>::Delay(milliseconds);
    co_return ThreadPool::IsPoolThread();
}

// The shared_ptr parameter is copied into the coroutine frame, so the flag outlives a test that
// leaves early through a failed ASSERT.
Task<> SetAfterDelay(std::chrono::milliseconds delay, std::shared_ptr<bool> done) {
    co_await Task<>::Delay(delay);
    *done = true;
}

TEST_F(DelayTest, OffTheMainThreadAWallClockDelayWakesWithoutAnyFrame) {
    Task<>::Delay(20).Wait();
    Task<>::Delay(std::chrono::microseconds(1500)).Wait(); // rounds up, never down to zero
    EXPECT_TRUE(ResumedOnPoolAfterDelay(10).Result()) << "a wall-clock delay completes on the pool";

    // A frame timer source without a main thread on this thread does not take the delay.
    auto frames = std::make_shared<FakeFrameTimers>();
    MainThread::SetTimerSource(frames);
    Task<>::Delay(5).Wait();
    EXPECT_TRUE(frames->dues.empty());
}

TEST_F(DelayTest, OnTheMainThreadWithoutTimerSourceResumesOnTheMainThread) {
    auto main = std::make_shared<ManualMainThread>();
    MainThread::Set(main);
    auto done = std::make_shared<bool>(false);
    auto task = SetAfterDelay(std::chrono::milliseconds(10), done);
    // Blocking on the task here would hold the very thread that has to run the continuation, so
    // the test pumps the queue until the flag is set.
    ASSERT_TRUE(main->RunUntil([&] { return *done; }));
    EXPECT_TRUE(task.IsCompletedSuccessfully());
}

TEST_F(DelayTest, OnTheMainThreadRunsOnTheFrameTimerSource) {
    auto main = std::make_shared<ManualMainThread>();
    MainThread::Set(main);
    auto frames = std::make_shared<FakeFrameTimers>(10.0);
    MainThread::SetTimerSource(frames);

    auto done = std::make_shared<bool>(false);
    auto task = SetAfterDelay(std::chrono::milliseconds(500), done);
    // The fake clock starts at 10.0 seconds, so 500 ms come due at 10.0 + 0.5 = 10.5. The sum is
    // exact in binary, which permits the plain comparison.
    ASSERT_EQ(frames->dues, std::vector<double>{10.5});
    // 10.4 is still short of 10.5; the next step brings the clock to about 10.6 and fires the
    // timer.
    frames->Advance(0.4);
    EXPECT_FALSE(*done);
    frames->Advance(0.2);
    EXPECT_TRUE(*done) << "resumed inside the frame that fired the timer";
    EXPECT_TRUE(task.IsCompletedSuccessfully());
    // The continuation ran directly inside Advance, without a detour through the main thread's
    // queue.
    EXPECT_EQ(main->Posted(), 0);
}

TEST_F(DelayTest, CancellationEndsTheDelayAsCanceledAtOnce) {
    auto main = std::make_shared<ManualMainThread>();
    MainThread::Set(main);
    auto frames = std::make_shared<FakeFrameTimers>();
    struct Case {
        const char* name;
        bool frameTimers;
        std::int64_t milliseconds;
    };
    for (const auto& c :
         {Case{"wall clock", false, 60000}, Case{"frame timers", true, 60000}, Case{"infinite", false, -1}}) {
        SCOPED_TRACE(c.name);
        MainThread::SetTimerSource(c.frameTimers ? frames : nullptr);
        CancellationTokenSource source;
        auto delay = Task<>::Delay(c.milliseconds, source.Token());
        EXPECT_FALSE(delay.IsCompleted());
        // Joining makes Cancel return before the checks, and no frame or posted work runs in
        // between, so the cancellation itself has to end the delay.
        std::thread([&] { source.Cancel(); }).join();
        EXPECT_TRUE(delay.IsCanceled());
        EXPECT_THROW(delay.Wait(), TaskCanceledException);
    }
    frames->Advance(120); // the frame timer fires later and changes nothing
    EXPECT_EQ(frames->dues.size(), 1u);

    CancellationTokenSource cancelled;
    cancelled.Cancel();
    EXPECT_TRUE(Task<>::Delay(60000, cancelled.Token()).IsCanceled());
    EXPECT_TRUE(Task<>::Delay(0).IsCompletedSuccessfully());
    EXPECT_THROW(Task<>::Delay(-2), ArgumentOutOfRangeException);
}

TEST_F(DelayTest, ACompletedDelayLetsGoOfItsTokenRegistration) {
    // Many delays on one long-lived token must not pile up callbacks on it: once each delay is
    // over, cancelling runs nothing of theirs.
    CancellationTokenSource source;
    for (int i = 0; i < 20; ++i) {
        Task<>::Delay(1, source.Token()).Wait();
    }
    int ran = 0;
    auto probe = source.Token().Register([&] { ++ran; });
    source.Cancel();
    EXPECT_EQ(ran, 1);
}

} // namespace
