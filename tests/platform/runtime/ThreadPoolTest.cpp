/*
 * Posts work to the shared thread pool and checks the outcome from the test thread through
 * promises and futures. Two items can overlap, an exception that leaves an item reaches the
 * unobserved-exception handler, and tasks still finish afterwards.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "AsyncTestSupport.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Task.h"
#include "platform/runtime/ThreadPool.h"

using namespace Runtime;

namespace {

class ThreadPoolTest : public AsyncTest::AsyncFixture {};

TEST_F(ThreadPoolTest, RunsWorkConcurrentlyOnPoolThreads) {
    EXPECT_FALSE(ThreadPool::IsPoolThread());
    // Two items that each wait for the other can only both finish on two threads at once.
    std::promise<void> firstHere, secondHere;
    auto first = firstHere.get_future().share();
    auto second = secondHere.get_future().share();
    std::promise<bool> firstDone, secondDone;
    ThreadPool::Instance().Post([&] {
        firstHere.set_value();
        // The time limit turns a pool that runs one item at a time into a false result instead of
        // a hang.
        firstDone.set_value(second.wait_for(std::chrono::seconds(30)) == std::future_status::ready &&
                            ThreadPool::IsPoolThread());
    });
    ThreadPool::Instance().Post([&] {
        secondHere.set_value();
        secondDone.set_value(first.wait_for(std::chrono::seconds(30)) == std::future_status::ready &&
                             ThreadPool::IsPoolThread());
    });
    // Both items capture locals by reference, so the test waits for both reports before it
    // returns.
    EXPECT_TRUE(firstDone.get_future().get());
    EXPECT_TRUE(secondDone.get_future().get());
}

TEST_F(ThreadPoolTest, AnEscapingExceptionGoesToTheHandlerAndTheWorkerSurvives) {
    std::promise<std::string> reported;
    // Installed before the post, because the item may throw as soon as it is queued.
    SetUnobservedTaskExceptionHandler([&](std::exception_ptr e) { reported.set_value(ExceptionText(e)); });
    ThreadPool::Instance().Post([] { throw IOException("pool work failed"); });
    EXPECT_EQ(reported.get_future().get(), "Orbina.Runtime.IOException: pool work failed");
    EXPECT_THROW(ThreadPool::Instance().Post(nullptr), ArgumentNullException);
    Task<>::Run([] {}).Wait();
}

} // namespace
