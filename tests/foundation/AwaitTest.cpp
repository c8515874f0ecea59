/*
 * Checks that code awaiting an operation or a coroutine goes on exactly once, on the expected
 * thread, with the right value or error. Operation is a hand-driven awaitable whose hooks place
 * the completion at a chosen point of the subscription, and GeneralAwaiter is tested against it
 * both step by step and in races with a pool thread. The later tests run routines through
 * IEnumeratorWrapper, which passes the last yielded value or the error to an IEnumatorAwaiter.
 * That awaiter resumes on the main thread, so those tests have to step the engine before they look
 * at the result.
 */
#include "foundation/scheduler/IEnumatorAwaiter.h"
#include "foundation/scheduler/IEnumeratorWrapper.h"
#include "foundation/scheduler/IYieldableAndAwaitable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

#include "foundation/singletons/CoroutineTool.h"
#include "platform/engine/Time.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/Task.h"
#include "platform/runtime/ThreadPool.h"
#include "support/EngineHarness.h"

using Orbina::App::Util::GeneralAwaiter;
using Orbina::App::Util::IYieldableAndAwaitable;
using Orbina::Testing::EngineTest;

namespace Probe {

// An operation as downloads implement one: done is set, then Complete is raised.
class Operation : public IYieldableAndAwaitable {
public:
    // The hooks run on either side of the registration, so a test can complete the operation just
    // before or just after the handler is in place without needing a second thread.
    void AddComplete(Handler handler) override {
        if (beforeAdd) {
            beforeAdd();
        }
        complete.Add(std::move(handler));
        if (afterAdd) {
            afterAdd();
        }
    }
    // With ignoreRemove set the handler stays registered and a later raise still calls it, so the
    // awaiter itself has to drop the second call.
    void RemoveComplete(const Handler& handler) override {
        if (!ignoreRemove) {
            complete.Remove(handler);
        }
    }
    bool IsDone() const override { return done.load(); }

    void MarkDone() { done.store(true); }
    // The thread id is stored before the handlers run. It is a plain field, so another thread may
    // read it only once it knows that the raise is over.
    void Raise() {
        raiser = std::this_thread::get_id();
        complete.Raise();
    }
    // The flag has to be set before the raise: a subscriber that comes too late for the event then
    // still finds the operation done when it looks again.
    void Finish() {
        MarkDone();
        Raise();
    }

    std::atomic<bool> done{false};
    Runtime::Event<> complete;
    std::function<void()> beforeAdd;
    std::function<void()> afterAdd;
    bool ignoreRemove = false;
    std::thread::id raiser;
};

// Gives the result cast a sibling type to fail on, since an Operation is not an OtherOperation.
class OtherOperation : public Operation {};

} // namespace Probe

namespace Probe {

// Routines made by member functions carry their object's type into the trace.
class Level {
public:
    virtual ~Level() = default;
    IEnumeratorRoutine Load(bool fail);
};
class Chunk {
public:
    IEnumeratorRoutine Read(bool fail);
};

// Ends with 7 or with an exception, after one yield, so the failure happens when the routine is
// resumed and not when it is created.
IEnumeratorRoutine Chunk::Read(bool fail) {
    co_yield nullptr;
    if (fail) {
        throw Runtime::IOException("chunk broken");
    }
    co_yield 7;
}

IEnumeratorRoutine Level::Load(bool fail) {
    Engine::WaitForSeconds wait(0.1);
    co_yield wait;
    // The chunk lives in this coroutine's frame, so it stays alive while the nested routine that
    // belongs to it runs.
    Chunk chunk;
    co_yield chunk.Read(fail);
    // This later yield replaces the nested routine's 7 as the last value, so the awaiter receives
    // 42.
    co_yield 42;
}

} // namespace Probe

namespace {

using Probe::Operation;

// Where the completion falls while OnCompleted subscribes.
enum class Interleaving {
    DoneBeforeTheFirstLook,       // no subscription at all
    RaisedBeforeTheSubscription,  // the raise misses the handler: the second look resumes
    RaisedAfterTheSubscription,   // the handler resumes (inside the subscription)
    DoneBeforeAndRaisedAfterLook, // both paths see it: the second look wins, the late raise is a no-op
    NeverDone,
};

// One row of the table: where the completion falls, whether removal is ignored, and how often the
// continuation must have run at the end.
struct InterleavingCase {
    const char* what;
    Interleaving when;
    bool ignoreRemove;
    int runs;
};

const InterleavingCase kInterleavings[] = {
    {"done before the first look", Interleaving::DoneBeforeTheFirstLook, false, 1},
    {"raised before the subscription", Interleaving::RaisedBeforeTheSubscription, false, 1},
    {"raised right after the subscription", Interleaving::RaisedAfterTheSubscription, false, 1},
    {"done before, raised after the second look", Interleaving::DoneBeforeAndRaisedAfterLook, false, 1},
    {"the same, the operation keeping the removed handler", Interleaving::DoneBeforeAndRaisedAfterLook, true,
     1},
    {"never done", Interleaving::NeverDone, false, 0},
};

// Trace for the row that keeps the removed handler: beforeAdd sets done, the handler is added, the
// second look finds done and runs becomes 1. The removal does nothing, so the raise further down
// calls the handler again, and runs must still be 1.
TEST(GeneralAwaiterTest, TheContinuationRunsExactlyOnceWhereverTheCompletionFalls) {
    for (const auto& c : kInterleavings) {
        SCOPED_TRACE(c.what);
        auto op = std::make_shared<Operation>();
        op->ignoreRemove = c.ignoreRemove;
        switch (c.when) {
        case Interleaving::DoneBeforeTheFirstLook:
            op->Finish();
            break;
        case Interleaving::RaisedBeforeTheSubscription:
            // The hook captures op by reference. A copy of the shared pointer stored inside the
            // operation would make it own itself.
            op->beforeAdd = [&op] {
                op->Finish();
            };
            break;
        case Interleaving::RaisedAfterTheSubscription:
            op->afterAdd = [&op] {
                op->Finish();
            };
            break;
        case Interleaving::DoneBeforeAndRaisedAfterLook:
            // Sets the flag without raising, so the continuation has to come from the second look,
            // and the raise after the subscription is the late one.
            op->beforeAdd = [&op] {
                op->MarkDone();
            };
            break;
        case Interleaving::NeverDone:
            break;
        }
        int runs = 0;
        GeneralAwaiter awaiter(op);
        awaiter.OnCompleted([&runs] { ++runs; });
        op->beforeAdd = nullptr;
        op->afterAdd = nullptr;
        // The row that is never done skips the raise, so its handler stays uncalled and runs
        // remains 0.
        if (op->IsDone()) {
            op->Raise(); // a late (or repeated) raise changes nothing
        }
        EXPECT_EQ(runs, c.runs);
    }
}

TEST(GeneralAwaiterTest, ResultIsTheOperation) {
    auto op = std::make_shared<Operation>();
    // The same awaiter first reports false and then true, so it asks the operation each time and
    // keeps no early answer.
    GeneralAwaiter awaiter(op);
    EXPECT_FALSE(awaiter.IsCompleted());
    op->Finish();
    EXPECT_TRUE(awaiter.IsCompleted());
    EXPECT_EQ(awaiter.GetResult(), op);
    EXPECT_EQ(awaiter.GetResultT<Operation>(), op);
    EXPECT_THROW(awaiter.GetResultT<Probe::OtherOperation>(), Runtime::InvalidCastException);
    // An awaiter without an operation gives a null result and no cast error.
    EXPECT_EQ(GeneralAwaiter(nullptr).GetResultT<Operation>(), nullptr);
}

// Reports the thread it was resumed on and counts the resumption. The counter is taken by
// reference, so it has to outlive the task.
Runtime::Task<std::thread::id> AwaitOperation(std::shared_ptr<Operation> op, std::atomic<int>& resumed) {
    auto result = co_await op;
    resumed.fetch_add(1);
    EXPECT_EQ(result, op);
    co_return std::this_thread::get_id();
}

TEST(GeneralAwaiterTest, AwaitingResumesOnTheThreadThatRaisesComplete) {
    auto op = std::make_shared<Operation>();
    std::atomic<int> resumed{0};
    auto task = AwaitOperation(op, resumed);
    EXPECT_FALSE(task.IsCompleted());
    std::thread raiser([&op] { op->Finish(); });
    // The id must be taken before the join, because a joined std::thread reports an empty id.
    const auto raiserId = raiser.get_id();
    raiser.join();
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), raiserId);
    EXPECT_EQ(resumed.load(), 1);
}

// Each round: a pool thread completes the operation at the moment the test thread starts to await
// it, so the completion lands before, inside or after the subscription.
TEST(GeneralAwaiterTest, CompletionFromAPoolThreadRacingTheAwaitIsNeverLostOrDoubled) {
    constexpr int kRounds = 3000;
    // These count whether the awaiting code went on in the raising thread or elsewhere. The split
    // depends on timing, so no share is demanded of either.
    int resumedInline = 0;
    int resumedByRaise = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto op = std::make_shared<Operation>();
        std::atomic<bool> go{false};
        std::atomic<bool> raised{false};
        // Delays of 0 to 63 turns shift the completion against the start of the await from round
        // to round.
        const int spin = round % 64;
        // The flags are captured by reference and belong to this round, so the round may not end
        // before the pool thread has set raised. The operation is shared by copy.
        Runtime::ThreadPool::Instance().Post([op, &go, &raised, spin] {
            while (!go.load(std::memory_order_acquire)) {
            }
            for (int i = 0; i < spin; ++i) {
                // The fence keeps the compiler from removing an otherwise empty loop.
                std::atomic_signal_fence(std::memory_order_seq_cst);
            }
            op->Finish();
            raised.store(true, std::memory_order_release);
        });
        std::atomic<int> resumed{0};
        std::atomic<int> callbacks{0};
        go.store(true, std::memory_order_release);
        auto task = AwaitOperation(op, resumed);
        // A second, independent subscriber on the same operation, which must be called once as
        // well.
        GeneralAwaiter(op).OnCompleted([&callbacks] { callbacks.fetch_add(1); });
        task.Wait();
        // The finished task says nothing about the other callback. Once raised is set, Finish has
        // returned, so both handlers have had their turn and raiser can be read.
        while (!raised.load(std::memory_order_acquire)) {
        }
        ASSERT_EQ(resumed.load(), 1) << "round " << round;
        ASSERT_EQ(callbacks.load(), 1) << "round " << round;
        (task.Result() == op->raiser ? resumedByRaise : resumedInline) += 1;
    }
    EXPECT_EQ(resumedInline + resumedByRaise, kRounds);
}

class YielderTest : public EngineTest {};

// Stores the frame in which the routine went on. The int is taken by reference, and 0 stands for
// not yet.
Engine::Coroutine WaitFor(std::shared_ptr<IYieldableAndAwaitable> op, int& wentOnAt) {
    co_yield Orbina::App::Util::Yield(op);
    wentOnAt = Engine::Time::FrameCount();
}

// The frames add up as 1 step before the start, 3 while the operation is pending and 1 after it is
// marked done, so the routine must go on in frame 5.
TEST_F(YielderTest, ARoutineGoesOnInTheFirstFrameTheOperationIsDone) {
    using Orbina::Framework::Base::Tools::CoroutineTool;
    auto op = std::make_shared<Operation>();
    int wentOnAt = 0;
    Step();
    CoroutineTool::Instance()->StartCoroutine(WaitFor(op, wentOnAt));
    StepFrames(3);
    EXPECT_EQ(wentOnAt, 0);
    op->MarkDone(); // polled: Complete need not be raised
    Step();
    EXPECT_EQ(wentOnAt, 5);
}

class EnumeratorAwaitTest : public EngineTest {};

// Holds the awaiter in its own frame through the shared pointer, and notes whether the resumption
// happened on the main thread.
Runtime::Task<int> AwaitResult(std::shared_ptr<IEnumatorAwaiter<int>> awaiter, std::atomic<int>& resumed,
                               std::atomic<bool>& onMain) {
    int value = co_await *awaiter;
    resumed.fetch_add(1);
    onMain.store(Runtime::MainThread::IsMainThread());
    co_return value;
}

TEST_F(EnumeratorAwaitTest, CompletionFromAPoolThreadResumesOnTheMainThreadExactlyOnce) {
    constexpr int kRounds = 500;
    for (int round = 0; round < kRounds; ++round) {
        auto awaiter = std::make_shared<IEnumatorAwaiter<int>>();
        std::atomic<bool> go{false};
        std::atomic<bool> completed{false};
        const int spin = round % 64;
        Runtime::ThreadPool::Instance().Post([awaiter, &go, &completed, spin, round] {
            while (!go.load(std::memory_order_acquire)) {
            }
            for (int i = 0; i < spin; ++i) {
                std::atomic_signal_fence(std::memory_order_seq_cst);
            }
            awaiter->Complete(round, nullptr);
            completed.store(true, std::memory_order_release);
        });
        std::atomic<int> resumed{0};
        std::atomic<bool> onMain{false};
        go.store(true, std::memory_order_release);
        auto task = AwaitResult(awaiter, resumed, onMain);
        // Waits for the pool thread's flag and not for the task: the continuation needs a step of
        // the engine, which this thread could not give while blocked on the task.
        while (!completed.load(std::memory_order_acquire)) {
        }
        Step(); // the main-thread queue runs at the end of the frame
        ASSERT_EQ(resumed.load(), 1) << "round " << round;
        ASSERT_TRUE(onMain.load());
        ASSERT_TRUE(task.IsCompleted());
        EXPECT_EQ(task.Result(), round);
        // The value -1 differs from that of every round, and the resumption count must stay at 1
        // even after another step.
        awaiter->Complete(-1, nullptr); // a second completion changes nothing
        Step();
        ASSERT_EQ(resumed.load(), 1);
    }
}

TEST_F(EnumeratorAwaitTest, ErrorsAreRaisedToTheAwaitingCode) {
    IEnumatorAwaiter<int> awaiter;
    int runs = 0;
    // The error is stored with the completion and thrown by GetResult. The continuation takes no
    // error argument and runs as it would after a success.
    awaiter.Complete(0, std::make_exception_ptr(std::runtime_error("load failed")));
    awaiter.OnCompleted([&runs] { ++runs; }); // already done: at once, on the main thread
    EXPECT_EQ(runs, 1);
    EXPECT_THROW(awaiter.GetResult(), std::runtime_error);
}

// A free function has no object, so an error from here has no creator to put into a trace.
IEnumeratorRoutine FreeRoutine() {
    co_yield nullptr;
    throw Runtime::IOException("free broken");
}

// Its last value is an int, which the test below hands to an awaiter for text.
IEnumeratorRoutine JustYields(int value) {
    co_yield value;
}

// The routine passes through a timed wait and a nested routine before its last yield, so this also
// shows that neither of them ends the run early.
TEST_F(EnumeratorAwaitTest, AWrappedRoutineHandsItsLastValueToTheAwaiter) {
    using Orbina::Framework::Base::Tools::CoroutineTool;
    Probe::Level level;
    auto awaiter = std::make_shared<IEnumatorAwaiter<int>>();
    IEnumeratorWrapper<int> wrapper(level.Load(false), awaiter);
    CoroutineTool::Instance()->StartCoroutine(wrapper.Run());
    Harness().StepUntil([&] { return awaiter->IsCompleted(); }, 100, 0.05f);
    ASSERT_TRUE(awaiter->IsCompleted());
    EXPECT_EQ(awaiter->GetResult(), 42);
}

// The awaiter receives a new exception whose message lists the objects from the outer routine to
// the inner one, with the original error kept as its inner exception.
TEST_F(EnumeratorAwaitTest, AnErrorInANestedRoutineEndsTheRunWithTheObjectTrace) {
    using Orbina::Framework::Base::Tools::CoroutineTool;
    Probe::Level level;
    auto awaiter = std::make_shared<IEnumatorAwaiter<int>>();
    IEnumeratorWrapper<int> wrapper(level.Load(true), awaiter);
    CoroutineTool::Instance()->StartCoroutine(wrapper.Run());
    Harness().StepUntil([&] { return awaiter->IsCompleted(); }, 100, 0.05f);
    ASSERT_TRUE(awaiter->IsCompleted());
    try {
        awaiter->GetResult();
        FAIL() << "no error";
    } catch (const Runtime::Exception& e) {
        EXPECT_EQ(e.Message(), "Vireo Coroutine Object Trace: Probe::Level -> Probe::Chunk\n");
        ASSERT_TRUE(e.InnerException());
        EXPECT_EQ(Runtime::ExceptionMessage(e.InnerException()), "chunk broken");
    }
}

// With no objects to name, the error is not wrapped, so the awaiting code can catch it by its own
// type.
TEST_F(EnumeratorAwaitTest, AnErrorWithoutCreatorsReachesTheAwaiterAsItIs) {
    using Orbina::Framework::Base::Tools::CoroutineTool;
    auto awaiter = std::make_shared<IEnumatorAwaiter<int>>();
    IEnumeratorWrapper<int> wrapper(FreeRoutine(), awaiter);
    CoroutineTool::Instance()->StartCoroutine(wrapper.Run());
    Harness().StepUntil([&] { return awaiter->IsCompleted(); }, 10);
    EXPECT_THROW(awaiter->GetResult(), Runtime::IOException);

    // A last value that is no T is a cast error for the awaiter, not a run that never ends.
    auto texts = std::make_shared<IEnumatorAwaiter<std::string>>();
    IEnumeratorWrapper<std::string> wrong(JustYields(3), texts);
    CoroutineTool::Instance()->StartCoroutine(wrong.Run());
    Harness().StepUntil([&] { return texts->IsCompleted(); }, 10);
    EXPECT_THROW(texts->GetResult(), Runtime::InvalidCastException);
}

// Builds the trace text directly from a list of types. An empty list still gives the heading and
// the line break.
TEST(ObjectTraceTest, NeighboursOfOneTypeShowOnceOutermostFirst) {
    const std::vector<const std::type_info*> types = {&typeid(Probe::Level), &typeid(Probe::Chunk)};
    EXPECT_EQ(IEnumeratorWrapper<int>::GenerateObjectTraceMessage(types),
              "Vireo Coroutine Object Trace: Probe::Level -> Probe::Chunk\n");
    EXPECT_EQ(IEnumeratorWrapper<int>::GenerateObjectTraceMessage({}), "Vireo Coroutine Object Trace: \n");
}

} // namespace
