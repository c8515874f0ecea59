/*
 * Steps a simulated engine frame by frame and checks in which frames the scheduler's timers fire,
 * how much time they have left and how the walk over the timer list copes with changes made by the
 * tasks themselves. Tasks built by Record write the current frame number into a shared map, which
 * the tests compare with expected frames. Table-driven tests reuse one scheduler for all their
 * rows, so they count frames relative to the row's start and stop their timers before the next
 * row. The remaining tests cover errors in tasks, update handlers, threads and the scheduler's
 * place in the scene.
 */
#include "foundation/scheduler/Scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/Time.h"
#include "support/EngineHarness.h"

using Orbina::Framework::Schedulers::Scheduler;
using Orbina::Framework::Schedulers::Timer;
using Orbina::Testing::EngineTest;

namespace {

class SchedulerTest : public EngineTest {
protected:
    // Made before the first frame, so that its first step runs in frame 1.
    void SetUp() override { scheduler = Scheduler::Instance(); }

    // A task that records the frame numbers at which it runs under `name`.
    Timer::Task Record(const std::string& name) {
        // The name is copied, but the map is reached through the fixture pointer, so the task must
        // not run after the fixture is gone. The map entry appears on the first run; a timer that
        // never fires leaves no key.
        return [this, name] {
            fired[name].push_back(Engine::Time::FrameCount());
        };
    }

    Engine::Ref<Scheduler> scheduler;
    // Reading with operator[] creates an empty entry for a name that has not fired, so checks on
    // such names see an empty list.
    std::map<std::string, std::vector<int>> fired;
};

enum class Kind { Wait, WaitCounted, Repeat };

struct FiringCase {
    const char* what;
    Kind kind;
    // Seconds until the first firing. With 0.5 and a delta of 0.2 the time left goes 0.3, 0.1,
    // -0.1, so the timer is due in frame 3.
    float delay;
    // Number of firings. The delay applies to the first one only: 3 firings after 1 second at 0.25
    // come in frames 4, 5 and 6. Zero and negative counts still fire once.
    std::int16_t count; // for WaitCounted
    // Requested frame length. The engine caps it at a third of a second, so a request of 1.0 needs
    // three frames to use up a delay of 1.
    float delta;
    int frames;
    // Frames counted from the moment the timer was added, 1 being the first step after it. For
    // repeats the full delay starts again at each firing, with the overshoot lost: 1 at 0.3 fires
    // in frames 4, 8 and 12, not 4, 7 and 10.
    std::vector<int> expected;
};

// Remaining time is kept in single precision and compared with "above 0", so some delays that are
// whole multiples of the delta on paper fire one frame late; the rows say which.
const FiringCase kFiringCases[] = {
    {"one-shot 0.5 at 0.2", Kind::Wait, 0.5f, 1, 0.2f, 8, {3}},
    {"one-shot 0.5 at 0.25 (exact, 0 is due)", Kind::Wait, 0.5f, 1, 0.25f, 8, {2}},
    {"one-shot 0 fires in the first frame", Kind::Wait, 0.0f, 1, 0.1f, 5, {1}},
    {"one-shot 0.3 at 0.1 (float residue, late)", Kind::Wait, 0.3f, 1, 0.1f, 8, {4}},
    {"one-shot 0.7 at 0.1", Kind::Wait, 0.7f, 1, 0.1f, 10, {7}},
    {"one-shot 0.6 at 0.2 (float residue, late)", Kind::Wait, 0.6f, 1, 0.2f, 8, {4}},
    {"one-shot 1 at 0.05", Kind::Wait, 1.0f, 1, 0.05f, 30, {20}},
    {"one-shot 1 at 1.0 (delta capped to 1/3)", Kind::Wait, 1.0f, 1, 1.0f, 6, {3}},
    {"counted 3 x 1 at 0.25: then on consecutive frames", Kind::WaitCounted, 1.0f, 3, 0.25f, 10, {4, 5, 6}},
    {"counted 2 x 0.5 at 0.2", Kind::WaitCounted, 0.5f, 2, 0.2f, 10, {3, 4}},
    {"counted 0 fires once", Kind::WaitCounted, 0.5f, 0, 0.2f, 10, {3}},
    {"counted -5 fires once", Kind::WaitCounted, 0.5f, -5, 0.2f, 10, {3}},
    {"repeat 0 every frame", Kind::Repeat, 0.0f, -1, 0.2f, 5, {1, 2, 3, 4, 5}},
    {"repeat 1 at 0.25", Kind::Repeat, 1.0f, -1, 0.25f, 12, {4, 8, 12}},
    {"repeat 0.5 at 0.25", Kind::Repeat, 0.5f, -1, 0.25f, 8, {2, 4, 6, 8}},
    {"repeat 0.3 at 0.1 (float residue, every 4th)", Kind::Repeat, 0.3f, -1, 0.1f, 12, {4, 8, 12}},
    {"repeat 0.2 at 0.1", Kind::Repeat, 0.2f, -1, 0.1f, 10, {2, 4, 6, 8, 10}},
    {"repeat 0.1 at 0.3: at most once a frame", Kind::Repeat, 0.1f, -1, 0.3f, 4, {1, 2, 3, 4}},
    {"repeat 1 at 0.3: overshoot dropped", Kind::Repeat, 1.0f, -1, 0.3f, 12, {4, 8, 12}},
    {"repeat not-a-number: due every frame",
     Kind::Repeat,
     std::numeric_limits<float>::quiet_NaN(),
     -1,
     0.2f,
     3,
     {1, 2, 3}},
    {"repeat infinite: never due", Kind::Repeat, std::numeric_limits<float>::infinity(), -1, 0.2f, 5, {}},
};

TEST_F(SchedulerTest, TimersFireOnTheFramesTheirDelaysGive) {
    for (const auto& c : kFiringCases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<Timer> timer;
        switch (c.kind) {
        case Kind::Wait:
            timer = scheduler->Wait(c.delay, Record(c.what));
            break;
        case Kind::WaitCounted:
            timer = scheduler->Wait(c.delay, c.count, Record(c.what));
            break;
        case Kind::Repeat:
            timer = scheduler->Repeat(c.delay, Record(c.what));
            break;
        }
        // The frame counter keeps rising from row to row, so each row notes where it starts. No
        // step may come between adding the timer and this line, or the relative numbers would
        // shift.
        const int first = Engine::Time::FrameCount();
        StepFrames(c.frames, c.delta);
        std::vector<int> relative;
        // The row's description serves as the key, so descriptions must differ; the map is not
        // cleared between rows.
        for (int frame : fired[c.what]) {
            relative.push_back(frame - first);
        }
        EXPECT_EQ(relative, c.expected);
        // The rows step far enough for every counted timer to finish, and a finished timer has
        // left the list. A repeating one stays, even when its infinite delay never comes due.
        EXPECT_EQ(timer->HasListNode(), c.kind == Kind::Repeat);
        scheduler->Stop(timer);
        EXPECT_EQ(scheduler->TimerCount(), 0u);
    }
}

TEST_F(SchedulerTest, TimersRunInTheOrderTheyWereAdded) {
    std::vector<std::string> order;
    for (const char* name : {"a", "b", "c"}) {
        // A zero delay makes all three due in the same step, so the order of the calls is the
        // order of the walk.
        scheduler->Wait(0.0f, [&order, name] { order.push_back(name); });
    }
    Step();
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(scheduler->TimerCount(), 0u);
}

// Stops and restarts from inside a task, during the walk. Every timer repeats every frame; in
// frame 1 the task of `actor` acts on `target`.
struct WalkCase {
    const char* what;
    const char* actor;
    const char* target;
    bool restart; // ReStart instead of Stop
    // Compared as a whole map, so a timer that must never fire is left out rather than given an
    // empty list, like "b" in the first row.
    std::map<std::string, std::vector<int>> expected;
};

const WalkCase kWalkCases[] = {
    {"stopping the next timer: it never fires, the walk goes on",
     "a",
     "b",
     false,
     {{"a", {1, 2, 3}}, {"c", {1, 2, 3}}, {"d", {1, 2, 3}}}},
    {"stopping a later timer", "a", "c", false, {{"a", {1, 2, 3}}, {"b", {1, 2, 3}}, {"d", {1, 2, 3}}}},
    {"stopping an earlier timer after it ran",
     "c",
     "a",
     false,
     {{"a", {1}}, {"b", {1, 2, 3}}, {"c", {1, 2, 3}}, {"d", {1, 2, 3}}}},
    {"stopping itself", "b", "b", false, {{"a", {1, 2, 3}}, {"b", {1}}, {"c", {1, 2, 3}}, {"d", {1, 2, 3}}}},
    {"stopping the last timer from the one before it",
     "c",
     "d",
     false,
     {{"a", {1, 2, 3}}, {"b", {1, 2, 3}}, {"c", {1, 2, 3}}}},
    {"restarting a running timer keeps its place",
     "a",
     "c",
     true,
     {{"a", {1, 2, 3}}, {"b", {1, 2, 3}}, {"c", {1, 2, 3}}, {"d", {1, 2, 3}}}},
};

TEST_F(SchedulerTest, StopAndReStartDuringTheWalk) {
    for (const auto& c : kWalkCases) {
        SCOPED_TRACE(c.what);
        // The names a to d recur in every row, so earlier recordings have to go first.
        fired.clear();
        std::map<std::string, std::shared_ptr<Timer>> timers;
        for (const char* name : {"a", "b", "c", "d"}) {
            timers[name] = scheduler->Repeat(0.0f, Record(name));
        }
        const int first = Engine::Time::FrameCount();
        bool acted = false;
        // Adds a second handler to the actor's task, next to the recording one. It refers to
        // locals of this loop pass, so the timer must be stopped before the pass ends. The flag
        // limits the action to frame 1, though the actor fires in all three.
        timers[c.actor]->task.Add([&, restart = c.restart, target = std::string(c.target)] {
            if (acted) {
                return;
            }
            acted = true;
            if (restart) {
                scheduler->ReStart(timers[target]);
            } else {
                scheduler->Stop(timers[target]);
            }
        });
        StepFrames(3, 0.1f);
        std::map<std::string, std::vector<int>> relative;
        for (const auto& [name, frames] : fired) {
            for (int frame : frames) {
                relative[name].push_back(frame - first);
            }
        }
        EXPECT_EQ(relative, c.expected);
        // A stop takes one of the four timers out; a restart of a scheduled timer must not add a
        // second entry for it.
        EXPECT_EQ(scheduler->TimerCount(), c.restart ? 4u : 3u);
        // Includes the timer the actor may already have stopped; stopping it again does nothing.
        for (auto& [name, timer] : timers) {
            scheduler->Stop(timer);
        }
    }
}

// What a task in the middle of the walk sees of and does to the timers around it: `x` (before the
// task's timer) and `y` (after it) have a delay of 1; the frames step 0.25.
struct NeighbourCase {
    const char* what;
    // Runs once, inside the middle task in frame 1. The references serve for direct writes to the
    // time left; the shared pointer is there because ReStart takes one.
    std::function<void(Timer& x, Timer& y, Scheduler& scheduler, const std::shared_ptr<Timer>& yTimer)> act;
    float xAfter; // times left after frame 1
    float yAfter;
    // A y that fires in frame 1 starts again from 1 second and is next due in frame 5, outside the
    // four frames watched, hence the single entry in that row.
    std::vector<int> yFired; // frames at which y fired, in the first four
};

// Each frame counts a timer down when the walk reaches it. Restarted in mid-walk, y goes back to 1
// and then loses 0.25, leaving 0.75. Set to 0.1, y drops below 0 and fires at once, whereas x has
// already been passed and stays at 0.1 until the next frame.
const NeighbourCase kNeighbourCases[] = {
    {"nothing: both counted down once", [](Timer&, Timer&, Scheduler&, const auto&) {}, 0.75f, 0.75f, {4}},
    {"a later timer restarted is still counted down in this frame",
     [](Timer&, Timer&, Scheduler& scheduler, const auto& y) { scheduler.ReStart(y); },
     0.75f,
     0.75f,
     {4}},
    {"a later timer set to almost nothing fires in this frame",
     [](Timer&, Timer& y, Scheduler&, const auto&) { y.residueTime = 0.1f; },
     0.75f,
     1.0f,
     {1}},
    {"an earlier timer set to almost nothing waits for the next frame",
     [](Timer& x, Timer&, Scheduler&, const auto&) { x.residueTime = 0.1f; },
     0.1f,
     0.75f,
     {4}},
};

TEST_F(SchedulerTest, ATaskSeesTheTimersBeforeItCountedDownAndThoseAfterItNot) {
    for (const auto& c : kNeighbourCases) {
        SCOPED_TRACE(c.what);
        fired.clear();
        auto x = scheduler->Repeat(1.0f, Record("x"));
        // A value no countdown here produces, so the checks below fail if the middle task did not
        // run.
        float xSeen = -1;
        float ySeen = -1;
        std::shared_ptr<Timer> y;
        bool acted = false;
        auto middle = scheduler->Repeat(0.0f, [&] {
            if (!acted) {
                acted = true;
                xSeen = x->residueTime;
                ySeen = y->residueTime;
                c.act(*x, *y, *scheduler, y);
            }
        });
        // Added after the middle timer so that the walk reaches it later. The middle task holds y
        // by reference and uses it in its first run, so y must be set before the first step.
        y = scheduler->Repeat(1.0f, Record("y"));
        const int first = Engine::Time::FrameCount();
        Step(0.25f);
        EXPECT_FLOAT_EQ(xSeen, 0.75f);
        EXPECT_FLOAT_EQ(ySeen, 1.0f);
        EXPECT_FLOAT_EQ(x->residueTime, c.xAfter);
        EXPECT_FLOAT_EQ(y->residueTime, c.yAfter);
        StepFrames(3, 0.25f);
        std::vector<int> relative;
        for (int frame : fired["y"]) {
            relative.push_back(frame - first);
        }
        EXPECT_EQ(relative, c.yFired);
        for (const auto& timer : {x, middle, y}) {
            scheduler->Stop(timer);
        }
    }
}

// Eight timers with delays 1..8; five are stopped after the first frame (from outside or from a task
// in the walk), which compacts the table. Every timer keeps its own time left.
TEST_F(SchedulerTest, TimesLeftFollowTheirTimersThroughStopsAndCompaction) {
    for (const bool fromATask : {false, true}) {
        SCOPED_TRACE(fromATask ? "stopped by a task" : "stopped between frames");
        std::vector<std::shared_ptr<Timer>> timers;
        for (int i = 1; i <= 8; ++i) {
            timers.push_back(scheduler->Repeat(static_cast<float>(i), [] {}));
        }
        // Leaves indices 1, 4 and 7, the timers with delays 2, 5 and 8. The gaps lie before and
        // between them, so a time left that failed to move with its timer would show up as a wrong
        // value.
        const std::vector<std::size_t> stopped = {0, 2, 3, 5, 6};
        auto stopThem = [&] {
            for (std::size_t i : stopped) {
                scheduler->Stop(timers[i]);
            }
        };
        Step(0.25f);
        std::shared_ptr<Timer> stopper;
        if (fromATask) {
            // Added last with no delay, so it runs in the second step after the eight others have
            // been counted down.
            stopper = scheduler->Wait(0.0f, stopThem);
        } else {
            stopThem();
        }
        Step(0.25f);
        // The one-shot stopper has finished by now as well, so only the three survivors count.
        EXPECT_EQ(scheduler->TimerCount(), 3u);
        auto isStopped = [&](std::size_t i) {
            return std::find(stopped.begin(), stopped.end(), i) != stopped.end();
        };
        for (std::size_t i = 0; i < timers.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(timers[i]->HasListNode(), !isStopped(i));
            // A timer stopped between frames missed the second frame's count-down; one stopped by
            // the task added last was counted down before it.
            const float counted = isStopped(i) && !fromATask ? 0.25f : 0.5f;
            // A stopped timer still reports the time it had left. Index 0 reads 0.75 when stopped
            // between the frames and 0.5 when stopped by the task.
            EXPECT_FLOAT_EQ(timers[i]->residueTime, static_cast<float>(i + 1) - counted);
        }
        // Written while scheduled, the time left is the one the next frame counts down.
        timers[1]->residueTime = 0.25f;
        Step(0.25f);
        // 0.25 minus 0.25 is 0, which is due: the timer fired and went back to its full delay of
        // 2. The others just lost a third quarter second, so 5 became 4.25 and 8 became 7.25.
        EXPECT_FLOAT_EQ(timers[1]->residueTime, 2.0f);
        EXPECT_FLOAT_EQ(timers[4]->residueTime, 4.25f);
        EXPECT_FLOAT_EQ(timers[7]->residueTime, 7.25f);
        // Restarting a stopped timer puts it back with its full delay, not with the time it had
        // left; the next step then takes 0.25 off.
        scheduler->ReStart(timers[0]);
        EXPECT_FLOAT_EQ(timers[0]->residueTime, 1.0f);
        Step(0.25f);
        EXPECT_FLOAT_EQ(timers[0]->residueTime, 0.75f);
        for (const auto& timer : timers) {
            scheduler->Stop(timer);
        }
    }
}

TEST_F(SchedulerTest, ATimerOutlivingItsSchedulerKeepsItsTimeLeft) {
    auto timer = scheduler->Repeat(1.0f, [] {});
    StepFrames(2, 0.25f);
    // Gives up the fixture's own reference before the restart, so the timer is what the test still
    // holds.
    scheduler = nullptr;
    Harness().RestartPlayer();
    EXPECT_FALSE(timer->HasListNode());
    EXPECT_FLOAT_EQ(timer->residueTime, 0.5f);
    // With no list entry behind it, the time left must still be writable and read back unchanged.
    timer->residueTime = 2.0f;
    EXPECT_FLOAT_EQ(timer->residueTime, 2.0f);
}

TEST_F(SchedulerTest, AStoppedTimerRestartedDuringTheWalkGoesToTheEnd) {
    auto b = scheduler->Repeat(0.0f, Record("b"));
    auto a = scheduler->Repeat(0.0f, Record("a"));
    auto c = scheduler->Repeat(0.0f, Record("c"));
    // Frame 1: a stops b (already run) and restarts it at once: b is appended after c and runs again
    // in this walk, since a was not the last node.
    bool acted = false;
    a->task.Add([&] {
        if (!acted) {
            acted = true;
            scheduler->Stop(b);
            scheduler->ReStart(b);
        }
    });
    Step(0.1f);
    EXPECT_EQ(fired["b"], (std::vector<int>{1, 1}));
    // Clears the recordings so that the next step shows the settled state: after running twice in
    // frame 1, b fires once per frame like the others.
    for (const char* name : {"a", "b", "c"}) {
        fired[name].clear();
    }
    Step(0.1f);
    EXPECT_EQ(fired["a"], std::vector<int>{2});
    EXPECT_EQ(fired["b"], std::vector<int>{2});
    EXPECT_EQ(fired["c"], std::vector<int>{2});
}

TEST_F(SchedulerTest, TimersAddedDuringTheWalkRunInItOnlyWhenTheRunningNodeWasNotLast) {
    scheduler->Wait(0.0f, [&] { scheduler->Wait(0.0f, Record("added by first")); });
    scheduler->Wait(0.0f, [&] { scheduler->Wait(0.0f, Record("added by last")); });
    Step();
    // The first node was not the last when it ran: what it added is reached. The second node was
    // then no longer last either (the first one's addition follows it), so its addition is reached
    // too.
    EXPECT_EQ(fired["added by first"], std::vector<int>{1});
    EXPECT_EQ(fired["added by last"], std::vector<int>{1});

    fired.clear();
    // Relies on the four one-shots above having finished, which makes this timer the sole entry
    // and therefore the last one when it runs. The walk ends with it in frame 2, and its addition
    // waits for frame 3.
    scheduler->Wait(0.0f, [&] { scheduler->Wait(0.0f, Record("added by the only node")); });
    Step();
    EXPECT_TRUE(fired["added by the only node"].empty());
    Step();
    EXPECT_EQ(fired["added by the only node"], std::vector<int>{3});
}

TEST_F(SchedulerTest, StopOfAFinishedTimerDoesNothingAndReStartSchedulesItAgain) {
    auto timer = scheduler->Wait(0.5f, 2, Record("t"));
    StepFrames(5, 0.25f);
    EXPECT_EQ(fired["t"], (std::vector<int>{2, 3}));
    EXPECT_FALSE(timer->HasListNode());
    scheduler->Stop(timer);
    scheduler->Stop(nullptr);
    EXPECT_EQ(scheduler->TimerCount(), 0u);

    // Restores both the delay and the number of firings. Five frames have passed, so 0.5 at 0.25
    // comes due in frame 7 and the second firing follows in frame 8.
    scheduler->ReStart(timer);
    EXPECT_TRUE(timer->HasListNode());
    EXPECT_FLOAT_EQ(timer->residueTime, 0.5f);
    EXPECT_EQ(timer->residueRepetTimes, 2);
    StepFrames(4, 0.25f);
    EXPECT_EQ(fired["t"], (std::vector<int>{2, 3, 7, 8}));
    // Unlike Stop, which ignores null, ReStart rejects it.
    EXPECT_THROW(scheduler->ReStart(nullptr), Runtime::ArgumentNullException);
}

TEST_F(SchedulerTest, ReStartOfARunningTimerStartsItsDelayAnew) {
    auto timer = scheduler->Wait(0.5f, Record("t"));
    StepFrames(1, 0.25f);
    // Without this the timer would fire in frame 2. With 0.25 left it goes back to 0.5 and needs
    // two more frames, so it fires in frame 3.
    scheduler->ReStart(timer);
    EXPECT_EQ(scheduler->TimerCount(), 1u);
    StepFrames(3, 0.25f);
    EXPECT_EQ(fired["t"], std::vector<int>{3});
}

TEST_F(SchedulerTest, AThrowingTaskIsLoggedAndTheTimerStillFinishes) {
    int runs = 0;
    auto timer = scheduler->Wait(0.0f, 2, [&runs] {
        ++runs;
        throw Runtime::InvalidOperationException("task broke");
    });
    // Two more frames than the count needs, to show that a run that throws uses up one of the
    // firings and is not tried again.
    StepFrames(4);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(Harness().CountLog(Engine::LogType::Error), 2);
    EXPECT_TRUE(HasLog("Orbina.Runtime.InvalidOperationException: task broke", Engine::LogType::Error));
    EXPECT_FALSE(timer->HasListNode());
}

TEST_F(SchedulerTest, ATimerWithoutATaskLogsANullReference) {
    // A missing task is accepted here and reported when the timer comes due; the timer still
    // leaves the list.
    auto timer = scheduler->Wait(0.0f, nullptr);
    Step();
    EXPECT_TRUE(HasLog("Orbina.Runtime.NullReferenceException", Engine::LogType::Error));
    EXPECT_FALSE(timer->HasListNode());
}

TEST_F(SchedulerTest, UpdateHandlersRunFirstInOrderAndAThrowingOneEndsTheStep) {
    std::vector<std::string> calls;
    bool fail = true;
    scheduler->UpdateEvent().Add([&] { calls.push_back("first"); });
    // An exception from an update handler gets past the scheduler's step, so the third handler and
    // the timers are skipped in that frame. It is logged as Exception, while one from a timer task
    // is logged as Error and does not stop the timer from finishing.
    scheduler->UpdateEvent().Add([&] {
        calls.push_back("second");
        if (fail) {
            throw std::runtime_error("handler broke");
        }
    });
    scheduler->UpdateEvent().Add([&] { calls.push_back("third"); });
    scheduler->Repeat(0.0f, [&] { calls.push_back("timer"); });

    Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(HasLog("handler broke", Engine::LogType::Exception));

    calls.clear();
    fail = false;
    Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "third", "timer"}));
}

TEST_F(SchedulerTest, UpdateHandlersMayBeAddedAndRemovedFromAnyThread) {
    std::atomic<int> calls{0};
    constexpr int kThreads = 8;
    constexpr int kPerThread = 200;
    std::vector<Runtime::Event<>::Handler> kept(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // Kept in a variable because Remove has to be given the same handler that was
                // added.
                Runtime::Event<>::Handler h([&calls] { calls.fetch_add(1); });
                scheduler->UpdateEvent().Add(h);
                if (i + 1 < kPerThread) {
                    EXPECT_TRUE(scheduler->UpdateEvent().Remove(h));
                } else {
                    // Each thread leaves its last handler in place and writes to its own slot of a
                    // vector sized beforehand, so the slots need no lock. Of 200 handlers per
                    // thread, 199 are removed.
                    kept[t] = h;
                }
            }
        });
    }
    // Frames run while the other threads add and remove.
    for (int i = 0; i < 20; ++i) {
        Step();
    }
    for (auto& th : threads) {
        th.join();
    }
    // Exact only after the joins: one handler is left for each of the 8 threads.
    EXPECT_EQ(scheduler->UpdateEvent().Count(), static_cast<std::size_t>(kThreads));
    // Steps taken while the threads were running may have raised the counter, so it restarts here
    // and the next step must add exactly one call per handler left.
    calls = 0;
    Step();
    EXPECT_EQ(calls.load(), kThreads);
}

TEST_F(SchedulerTest, TheSchedulerIsAPersistentSingletonUnderBoot) {
    EXPECT_EQ(scheduler->Name(), "Scheduler");
    auto parent = scheduler->Transform()->Parent();
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->Name(), "Boot");
    EXPECT_EQ(scheduler->GameObject()->Scene().Name(), "DontDestroyOnLoad");
    EXPECT_TRUE(Scheduler::Instance() == scheduler);
}

} // namespace
