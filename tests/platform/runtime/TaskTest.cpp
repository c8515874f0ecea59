/*
 * Exercises the coroutine task type: when a body starts and suspends, on which thread it resumes,
 * how exceptions and cancellation reach awaiters, and how joins and races settle. Many tests hold
 * a coroutine at a completion source used as a gate, check that it is pending, then complete the
 * gate and check the outcome. Where the continuation runs inside the completing call, the result
 * can be asserted right after it without waiting. Tests that install a main thread also count the
 * posts to its queue, which tells inline resumption from queued resumption.
 */
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "AsyncTestSupport.h"
#include "platform/runtime/Cancellation.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/MainThread.h"
#include "platform/runtime/Task.h"
#include "platform/runtime/TaskCompletionSource.h"
#include "platform/runtime/ThreadPool.h"

using namespace Runtime;
using AsyncTest::ManualMainThread;

namespace {

class TaskTest : public AsyncTest::AsyncFixture {};

// Coroutines are free functions with by-value parameters, so their frames own what they use.
Task<int> DoubleAfter(Task<int> gate, std::shared_ptr<std::vector<std::string>> steps) {
    // Runs during the call itself, before the await, so the caller finds "start" in the list as
    // soon as it has the task.
    steps->push_back("start");
    int value = co_await gate;
    steps->push_back("resumed");
    co_return value * 2;
}

Task<int> NoSuspension() {
    co_return 5;
}

// The exception is stored in the returned task and does not reach whoever opens the gate. With an
// already completed gate the body runs to its throw within the call, which the "unread" case below
// relies on.
Task<> ThrowAfter(Task<> gate, std::string message) {
    co_await gate;
    throw IOException(message);
}

// Turns the inner outcome into text, so a test can see that the exception crossed the await with
// its type and message intact. An exception of another type would pass into this coroutine's own
// task.
Task<std::string> CatchFrom(Task<> inner) {
    try {
        co_await inner;
        co_return "no exception";
    } catch (const IOException& e) {
        co_return "caught: " + e.Message();
    }
}

Task<> CancelAfterGate(Task<> gate) {
    co_await gate;
    throw OperationCanceledException("stopped");
}

// Records the thread that runs the code after the await, which is the one the resumption rules
// picked.
Task<> RecordResumingThread(Task<> gate, std::shared_ptr<std::thread::id> resumedOn) {
    co_await gate;
    *resumedOn = std::this_thread::get_id();
}

TEST_F(TaskTest, StartsEagerlyAndRunsUntilFirstSuspension) {
    auto steps = std::make_shared<std::vector<std::string>>();
    TaskCompletionSource<int> gate;
    auto task = DoubleAfter(gate.Task(), steps);
    EXPECT_EQ(*steps, std::vector<std::string>{"start"});
    EXPECT_FALSE(task.IsCompleted());

    gate.SetResult(21); // off the main thread: the awaiter resumes inline, inside SetResult
    EXPECT_EQ(*steps, (std::vector<std::string>{"start", "resumed"}));
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    // The gate delivers 21 and the resumed body doubles it.
    EXPECT_EQ(task.Result(), 42);

    auto immediate = NoSuspension();
    ASSERT_TRUE(immediate.IsCompletedSuccessfully()) << "a body that never suspends is done on return";
    EXPECT_EQ(immediate.Result(), 5);
}

TEST_F(TaskTest, AwaitOnMainThreadResumesThereAfterPoolWorkFinishes) {
    auto main = std::make_shared<ManualMainThread>();
    MainThread::Set(main);
    const auto mainId = std::this_thread::get_id();

    std::promise<void> release;
    // A shared_future can be copied, first into the coroutine's parameter and from there into the
    // work lambda.
    auto released = release.get_future().share();
    struct Seen {
        std::thread::id work, resumed;
        bool workOnPool = false, resumedOnMain = false;
    };
    auto seen = std::make_shared<Seen>();
    // The lambda captures nothing on purpose: a coroutine lambda's captures live in the closure
    // object, while its parameters are copied into the frame and last as long as the coroutine.
    auto flow = [](std::shared_future<void> released, std::shared_ptr<Seen> seen) -> Task<int> {
        auto work = [released, seen] {
            released.wait(); // finish only after the await below has suspended
            seen->work = std::this_thread::get_id();
            seen->workOnPool = ThreadPool::IsPoolThread();
            return 7;
        };
        int value = co_await Task<>::Run(work);
        seen->resumed = std::this_thread::get_id();
        seen->resumedOnMain = MainThread::IsMainThread();
        co_return value + 1;
    };
    auto task = flow(released, seen);
    EXPECT_FALSE(task.IsCompleted());
    // Until this call the pool work cannot finish, so the pending check above does not race with
    // it.
    release.set_value();

    // The continuation is meant for this thread, so the test drives the main-thread queue here
    // until the task is done. The pool's 7 then passes through the await and becomes 8.
    ASSERT_TRUE(main->RunUntil([&] { return task.IsCompleted(); }));
    EXPECT_EQ(task.Result(), 8);
    EXPECT_TRUE(seen->workOnPool);
    EXPECT_NE(seen->work, mainId);
    EXPECT_EQ(seen->resumed, mainId);
    EXPECT_TRUE(seen->resumedOnMain);
    EXPECT_EQ(main->Posted(), 1) << "the continuation came through the main-thread queue";
}

TEST_F(TaskTest, CompletionOnMainThreadResumesMainThreadAwaiterInline) {
    auto main = std::make_shared<ManualMainThread>();
    MainThread::Set(main);
    TaskCompletionSource<> gate;
    auto resumedOn = std::make_shared<std::thread::id>();
    auto task = RecordResumingThread(gate.Task(), resumedOn);
    // Awaiter and completer are both on the main thread, so the coroutine goes on inside this call
    // and nothing is posted.
    gate.SetResult();
    EXPECT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_EQ(*resumedOn, std::this_thread::get_id());
    EXPECT_EQ(main->Posted(), 0);
}

TEST_F(TaskTest, AwaitOffMainThreadResumesOnTheCompletingThread) {
    auto main = std::make_shared<ManualMainThread>();
    MainThread::Set(main); // the test thread is main; the await below happens elsewhere
    TaskCompletionSource<> gate;
    auto resumedOn = std::make_shared<std::thread::id>();
    Task<> task;
    // The join orders the write to task before the reads below. The suspended coroutine outlives
    // the thread that started it.
    std::thread([&] { task = RecordResumingThread(gate.Task(), resumedOn); }).join();
    ASSERT_FALSE(task.IsCompleted());

    std::thread::id completer;
    std::thread([&] {
        completer = std::this_thread::get_id();
        gate.SetResult();
    }).join();
    EXPECT_TRUE(task.IsCompletedSuccessfully());
    // A main thread is installed, but the await took place off it, so the body continues on the
    // completer and the queue stays unused.
    EXPECT_EQ(*resumedOn, completer);
    EXPECT_EQ(main->Posted(), 0);
}

TEST_F(TaskTest, ExceptionsPropagateToTheAwaiterAndToResultAndWait) {
    TaskCompletionSource<> gate;
    auto failing = ThrowAfter(gate.Task(), "disk gone");
    // Both coroutines are now suspended in a chain. SetResult below resumes ThrowAfter, whose
    // fault completes failing, which in turn resumes CatchFrom, all before SetResult returns.
    auto outer = CatchFrom(failing);
    EXPECT_FALSE(outer.IsCompleted());
    gate.SetResult();

    ASSERT_TRUE(outer.IsCompletedSuccessfully());
    EXPECT_EQ(outer.Result(), "caught: disk gone");
    EXPECT_TRUE(failing.IsFaulted());
    EXPECT_FALSE(failing.IsCanceled());
    EXPECT_FALSE(failing.IsCompletedSuccessfully());
    EXPECT_THROW(failing.Wait(), IOException);
    auto valued = Task<>::Run([]() -> int { throw FormatException("bad number"); });
    try {
        (void)valued.Result();
        FAIL() << "Result() must rethrow";
    } catch (const FormatException& e) {
        EXPECT_EQ(e.Message(), "bad number");
    }
}

TEST_F(TaskTest, OperationCanceledMarksTheTaskCanceledNotFaulted) {
    TaskCompletionSource<> gate;
    auto task = CancelAfterGate(gate.Task());
    gate.SetResult();
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_TRUE(task.IsCanceled());
    EXPECT_FALSE(task.IsFaulted());
    // The canceled state does not discard the exception: it can still be read here, and Wait()
    // throws it.
    EXPECT_NE(task.Exception(), nullptr);
    EXPECT_THROW(task.Wait(), OperationCanceledException);
}

TEST_F(TaskTest, UnobservedFaultOfAFireAndForgetTaskGoesToTheHandler) {
    std::vector<std::string> reported;
    std::mutex m;
    SetUnobservedTaskExceptionHandler([&](std::exception_ptr e) {
        std::lock_guard lock(m);
        reported.push_back(ExceptionMessage(e));
    });
    TaskCompletionSource<> gate;
    (void)ThrowAfter(gate.Task(), "fire and forget"); // handle dropped while it runs
    auto awaited = CatchFrom(ThrowAfter(gate.Task(), "awaited"));
    auto kept = ThrowAfter(gate.Task(), "kept and read");
    (void)CancelAfterGate(gate.Task()); // a cancellation is not a fault worth reporting
    // Opening this one gate settles four tasks: the dropped fault is reported, the one caught by
    // CatchFrom counts as observed, the kept one stays silent while its handle lives, and the
    // cancellation is not reported.
    gate.SetResult();

    EXPECT_EQ(reported, std::vector<std::string>{"fire and forget"});
    EXPECT_NE(kept.Exception(), nullptr);
    // A report is due when the last handle goes, so clearing the handle is the step under test,
    // both here after a read and below without one.
    kept = {};
    EXPECT_EQ(reported.size(), 1u) << "a fault that was read is observed";

    auto unread = ThrowAfter(Task<>::CompletedTask(), "unread");
    EXPECT_EQ(reported.size(), 1u) << "still held: not reported yet";
    unread = {};
    EXPECT_EQ(reported, (std::vector<std::string>{"fire and forget", "unread"}));
}

TEST_F(TaskTest, FactoriesCompleteAtOnce) {
    struct Row {
        const char* name;
        Task<> task;
        bool success, faulted, canceled;
    };
    std::vector<Row> rows = {
        {"CompletedTask", Task<>::CompletedTask(), true, false, false},
        {"FromException", Task<>::FromException(std::make_exception_ptr(IOException("x"))), false, true,
         false},
        {"FromCanceled", Task<>::FromCanceled(), false, false, true},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(row.task.IsCompleted());
        EXPECT_EQ(row.task.IsCompletedSuccessfully(), row.success);
        EXPECT_EQ(row.task.IsFaulted(), row.faulted);
        EXPECT_EQ(row.task.IsCanceled(), row.canceled);
        (void)row.task.Exception();
    }
    EXPECT_EQ(Task<>::FromResult(std::string("v")).Result(), "v");
    EXPECT_THROW((void)Task<>::FromCanceled<int>().Result(), TaskCanceledException);
    EXPECT_THROW((void)Task<int>::FromException(std::make_exception_ptr(IOException("io"))).Result(),
                 IOException);
    EXPECT_THROW(Task<>::FromException(nullptr), ArgumentNullException);
    EXPECT_THROW((void)Task<>().IsCompleted(), InvalidOperationException) << "an empty handle";
}

// The delay normally leaves the returned task pending, so Run has to follow it to its end and
// cannot just take a finished value.
Task<int> AddOneLater(int value) {
    co_await Task<>::Delay(1);
    co_return value + 1;
}

TEST_F(TaskTest, RunUnwrapsTaskReturningCallables) {
    // The callable returns a Task<int>, yet Result() is the int itself, 41 + 1, and not a task
    // inside a task.
    EXPECT_EQ(Task<>::Run([] { return AddOneLater(41); }).Result(), 42);
    std::atomic<bool> ran{false};
    // Waiting here keeps ran alive until the lambda that captured it by reference has finished.
    Task<>::Run([&] { ran = ThreadPool::IsPoolThread(); }).Wait();
    EXPECT_TRUE(ran);
    auto failing = Task<>::Run(
        []() -> Task<> { return Task<>::FromException(std::make_exception_ptr(IOException("inner"))); });
    EXPECT_THROW(failing.Wait(), IOException);
}

TEST_F(TaskTest, OnCompletedRunsAtOnceOrOnTheCompletingThread) {
    bool atOnce = false;
    Task<>::CompletedTask().OnCompleted([&] { atOnce = true; });
    EXPECT_TRUE(atOnce);

    TaskCompletionSource<int> source;
    std::thread::id ranOn;
    // On a pending task the callback is stored and later runs inside SetResult, so it is done
    // before join returns and ranOn can be read without a lock.
    source.Task().OnCompleted([&] { ranOn = std::this_thread::get_id(); });
    std::thread::id completer;
    std::thread([&] {
        completer = std::this_thread::get_id();
        source.SetResult(1);
    }).join();
    EXPECT_EQ(ranOn, completer);
}

TEST_F(TaskTest, WhenAllGathersValuesInListOrder) {
    // The sized constructor builds each element by itself, so the three sources own separate tasks
    // and are not copies sharing one.
    std::vector<TaskCompletionSource<int>> sources(3);
    std::vector<Task<int>> tasks;
    for (auto& s : sources) {
        tasks.push_back(s.Task());
    }
    auto all = Task<>::WhenAll(tasks);
    // The values arrive as 30, 10, 20, the last from another thread, while the result must follow
    // the list: 10, 20, 30.
    sources[2].SetResult(30);
    sources[0].SetResult(10);
    EXPECT_FALSE(all.IsCompleted());
    std::thread([&] { sources[1].SetResult(20); }).join();
    ASSERT_TRUE(all.IsCompletedSuccessfully());
    EXPECT_EQ(all.Result(), (std::vector<int>{10, 20, 30}));

    // An empty list leaves nothing that could complete the join later, so it must be complete on
    // return.
    EXPECT_TRUE(Task<>::WhenAll(std::vector<Task<int>>{}).Result().empty());
    EXPECT_TRUE(Task<>::WhenAll(std::vector<Task<>>{}).IsCompletedSuccessfully());
}

TEST_F(TaskTest, WhenAllFaultsWithTheFirstFaultInListOrderAndObservesTheRest) {
    int reported = 0;
    SetUnobservedTaskExceptionHandler([&](std::exception_ptr) { ++reported; });
    struct Case {
        const char* name;
        std::vector<int> outcomes; // 0 success, 1 I/O fault, 2 format fault, 3 cancelled
        bool faulted, canceled;
    };
    // A fault outranks a cancellation wherever the two stand. In {3, 1, 2} the format fault comes
    // first in time and the cancellation first in the list, yet the join faults with the I/O error
    // at index 1.
    for (const auto& c : std::vector<Case>{{"cancel then fault", {3, 1, 2}, true, false},
                                           {"two faults", {0, 2, 1}, true, false},
                                           {"cancel only", {0, 3}, false, true}}) {
        SCOPED_TRACE(c.name);
        std::vector<TaskCompletionSource<>> sources(c.outcomes.size());
        std::vector<Task<>> tasks;
        for (auto& s : sources) {
            tasks.push_back(s.Task());
        }
        auto all = Task<>::WhenAll(tasks);
        // The test reads i before the decrement, so the body sees size - 1 down to 0 although the
        // index is unsigned. Going backwards makes list order and time order differ.
        for (std::size_t i = c.outcomes.size(); i-- > 0;) { // complete in reverse
            switch (c.outcomes[i]) {
            case 0:
                sources[i].SetResult();
                break;
            case 1:
                sources[i].SetException(std::make_exception_ptr(IOException("io")));
                break;
            case 2:
                sources[i].SetException(std::make_exception_ptr(FormatException("format")));
                break;
            default:
                sources[i].SetCanceled();
                break;
            }
        }
        EXPECT_EQ(all.IsFaulted(), c.faulted);
        EXPECT_EQ(all.IsCanceled(), c.canceled);
        // Derives the expected exception from the table: {0, 2, 1} has its first fault at index 1,
        // so FormatException is due even though the I/O fault at index 2 happened earlier.
        const auto firstFault =
            std::find_if(c.outcomes.begin(), c.outcomes.end(), [](int o) { return o == 1 || o == 2; });
        if (firstFault != c.outcomes.end() && *firstFault == 2) {
            EXPECT_THROW(all.Wait(), FormatException);
        } else if (firstFault != c.outcomes.end()) {
            EXPECT_THROW(all.Wait(), IOException);
        } else {
            EXPECT_THROW(all.Wait(), OperationCanceledException);
        }
    }
    EXPECT_EQ(reported, 0) << "the joined tasks' faults were observed by WhenAll";
}

TEST_F(TaskTest, WhenAnyCompletesWithTheFirstTaskToFinish) {
    std::vector<TaskCompletionSource<int>> sources(3);
    std::vector<Task<int>> tasks;
    for (auto& s : sources) {
        tasks.push_back(s.Task());
    }
    auto any = Task<>::WhenAny(tasks);
    EXPECT_FALSE(any.IsCompleted());
    // Source 1 wins with a fault, and the later success of source 0 must not replace it.
    sources[1].SetException(std::make_exception_ptr(IOException("first, and faulted")));
    sources[0].SetResult(1);
    ASSERT_TRUE(any.IsCompletedSuccessfully()) << "WhenAny succeeds whatever the winner's outcome";
    // The result is the winning task itself, so its fault is found by asking that task and not by
    // a throw from the race.
    EXPECT_TRUE(any.Result() == tasks[1]);
    EXPECT_TRUE(any.Result().IsFaulted());
    (void)tasks[1].Exception();
    // A race over no tasks could never have a winner, so the empty list is refused, unlike in
    // WhenAll. An empty handle in a list is refused as well.
    EXPECT_THROW(Task<>::WhenAny(std::vector<Task<>>{}), ArgumentException);
    EXPECT_THROW(Task<>::WhenAll(std::vector<Task<>>{Task<>()}), ArgumentException);
}

TEST_F(TaskTest, CompletionFromManyThreadsWhileAwaitingFromOthers) {
    // Each pool coroutine awaits a source completed from another thread; nothing is lost or doubled.
    constexpr int kCount = 64;
    std::vector<TaskCompletionSource<int>> sources(kCount);
    std::vector<Task<int>> waits;
    for (int i = 0; i < kCount; ++i) {
        // A pool thread may reach the await before or after its source is completed, so both the
        // suspending path and the already finished path can occur.
        waits.push_back(
            Task<>::Run([gate = sources[i].Task()]() -> Task<int> { co_return 1 + co_await gate; }));
    }
    std::vector<std::thread> completers;
    for (int t = 0; t < 4; ++t) {
        completers.emplace_back([&, t] {
            // Thread t takes t, t + 4, t + 8 and so on; thread 1 ends at 61. The four threads thus
            // share out the 64 sources without overlap, as a second SetResult on one would throw.
            for (int i = t; i < kCount; i += 4) {
                sources[i].SetResult(i);
            }
        });
    }
    for (auto& c : completers) {
        c.join();
    }
    auto all = Task<>::WhenAll(waits).Result();
    // Source i delivers i and its waiter adds one, so slot 0 holds 1 and slot 63 holds 64. A value
    // handed to the wrong waiter would show here.
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(all[i], i + 1);
    }
}

} // namespace
