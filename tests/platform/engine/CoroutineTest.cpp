/*
 * Checks when coroutines resume and when they end. Most tests drive a bare runner through
 * hand-made frames, with fixed steps, then the update slot, the routines' pass and the end of the
 * frame; each routine writes marks tagged with frame and phase, and the test compares the whole
 * list. A routine does its first step inside Start, and each wait names the pass that may resume
 * it. Other tests cover stopping, lost owners and exceptions, and the last runs a behaviour under
 * the real player.
 */
#include "platform/engine/Coroutine.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/Application.h"
#include "platform/engine/AsyncOperation.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/CoroutineRunner.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/runtime/Exceptions.h"
#include "support/EngineHarness.h"

namespace Engine {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Drives a runner through frames the way the Player orders them, with its own clock, and records
// where each routine mark happened as "what@frame:phase".
class Frames {
public:
    Frames() {
        // The runner asks for the time through these lambdas, which read the members of this very
        // object. A Frames must therefore stay where it was made; a copy's runner would read the
        // old object's clocks.
        runner.SetClock([this] { return scaled; }, [this] { return unscaled; });
    }

    // One frame: the clocks advance by dt, then `fixedSteps` fixed steps, the Update slot (where
    // behaviours start routines), the routines' Update pass and the end of the frame.
    void Step(int fixedSteps = 1, double dt = 0.1, const std::function<void()>& update = {}) {
        // Counted up first, so the first frame is 1 and a mark tagged 0 would come from before any
        // frame.
        ++frame;
        unscaled += dt;
        scaled += dt * timeScale;
        for (int i = 1; i <= fixedSteps; ++i) {
            // A lone fixed step is tagged "fixed"; several are numbered, as "fixed1" and "fixed2",
            // so that a test can tell which of them resumed a routine.
            phase = Tag(fixedSteps == 1 ? "fixed" : "fixed" + std::to_string(i));
            runner.RunFixedUpdate();
        }
        phase = Tag("update");
        // An empty function would throw when called, and frames without update work pass one by
        // default.
        if (update) {
            update();
        }
        phase = Tag("routines");
        runner.RunUpdate();
        phase = Tag("eof");
        runner.RunEndOfFrame();
        // Work done between frames gets its own tag, so it can't pass for the end of the frame
        // before it.
        phase = Tag("after");
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            Step();
        }
    }
    // Starts in the Update slot of the next frame, as a behaviour's Start or Update would.
    CoroutineHandle StartInNextUpdate(std::function<Coroutine(Frames&)> make, int fixedSteps = 1) {
        CoroutineHandle handle;
        // The lambda runs within this call, so it may refer to the locals. Start runs the first
        // step before it returns, which is why first marks carry the update tag.
        Step(fixedSteps, 0.1, [&] { handle = runner.Start(owner, make(*this)); });
        return handle;
    }

    void Mark(const std::string& what) { log.push_back(what + "@" + phase); }

    CoroutineRunner runner;
    // Stands for the object a routine belongs to. Resetting this pointer is how a test makes the
    // owner disappear.
    std::shared_ptr<int> owner = std::make_shared<int>(0);
    double scaled = 0.0;
    double unscaled = 0.0;
    double timeScale = 1.0;
    int frame = 0;
    bool flag = false;
    std::string phase = "0:start";
    std::vector<std::string> log;
    // For a routine that stops itself. It is filled in after Start has returned, so the routine
    // can't use it during its first step.
    CoroutineHandle self;

private:
    std::string Tag(const std::string& name) const { return std::to_string(frame) + ":" + name; }
};

// Records the messages the engine log receives.
class LogCapture {
public:
    LogCapture() {
        // The handler is kept as a member because the destructor needs the same one to remove it.
        // It holds a pointer to this object, so it must not stay registered longer than the object
        // lives.
        handler_ = [this](const std::string& message, const std::string&, LogType type) {
            if (type == LogType::Exception) {
                exceptions.push_back(message);
            }
        };
        Application::LogMessageReceived().Add(handler_);
    }
    ~LogCapture() { Application::LogMessageReceived().Remove(handler_); }
    std::vector<std::string> exceptions;

private:
    Runtime::Delegate<void(const std::string&, const std::string&, LogType)> handler_;
};

// Sets a flag when the routine's frame (and with it this local) is destroyed.
struct Alive {
    // Keeps a reference, so the flag has to outlive the routine, including one that is still
    // running when its runner is destroyed.
    explicit Alive(bool& destroyed) : destroyed_(destroyed) {}
    ~Alive() { destroyed_ = true; }
    bool& destroyed_;
};

Coroutine NextFrames(Frames& t) {
    t.Mark("a");
    // Yielding nullptr and yielding WaitForNextFrame mean the same wait; the test expects both to
    // resume in the routines' pass.
    co_yield nullptr;
    t.Mark("b");
    co_yield WaitForNextFrame{};
    t.Mark("c");
}

Coroutine EndOfFrames(Frames& t) {
    t.Mark("a");
    co_yield WaitForEndOfFrame{};
    t.Mark("b");
    co_yield WaitForEndOfFrame{};
    t.Mark("c");
}

Coroutine FixedSteps(Frames& t) {
    t.Mark("a");
    co_yield WaitForFixedUpdate{};
    t.Mark("b");
    co_yield WaitForFixedUpdate{};
    t.Mark("c");
}

Coroutine Mixed(Frames& t) {
    t.Mark("a");
    co_yield WaitForEndOfFrame{};
    t.Mark("b");
    co_yield nullptr;
    t.Mark("c");
    co_yield WaitForFixedUpdate{};
    t.Mark("d");
}

Coroutine Inner(Frames& t) {
    t.Mark("inner1");
    co_yield nullptr;
    t.Mark("inner2");
}

Coroutine Outer(Frames& t) {
    t.Mark("a");
    // Yielding a coroutine makes this one wait until that one has ended. The inner first step runs
    // at once, within the same step as mark "a".
    co_yield Inner(t);
    t.Mark("b");
}

Coroutine Instant(Frames& t) {
    t.Mark("instant");
    // Without a co_return or co_yield this would be a plain function and not a coroutine.
    co_return;
}

Coroutine OuterOfInstant(Frames& t) {
    t.Mark("a");
    co_yield Instant(t);
    t.Mark("b");
}

Coroutine InnerAtEndOfFrame(Frames& t) {
    t.Mark("inner1");
    co_yield WaitForEndOfFrame{};
    t.Mark("inner2");
}

Coroutine Middle(Frames& t) {
    t.Mark("middle1");
    co_yield InnerAtEndOfFrame(t);
    t.Mark("middle2");
}

Coroutine ThreeLevels(Frames& t) {
    t.Mark("a");
    co_yield Middle(t);
    t.Mark("b");
}

Coroutine NullWaits(Frames& t) {
    t.Mark("a");
    // A null instruction and, below, an empty coroutine have nothing to wait for; they count as a
    // wait for the next frame and not as an error.
    co_yield std::shared_ptr<CustomYieldInstruction>{};
    t.Mark("b");
    co_yield Coroutine{};
    t.Mark("c");
}

struct PhaseCase {
    const char* name;
    Coroutine (*make)(Frames&);
    // The number of fixed steps in each frame, which also sets how many frames the case runs.
    std::vector<int> fixedStepsPerFrame; // frame 1 (start) first
    std::vector<std::string> expected;
};

TEST(CoroutineRunnerTest, YieldsResumeInTheirPhase) {
    // A routine waiting on a nested one resumes in the next pass after that ends, whatever its
    // phase. In "three levels" the innermost ends at the end of frame 1, the middle goes on in the
    // fixed step of frame 2 and the outer in the routines' pass of frame 2. In "fixed step" frame
    // 2 has no fixed step, so the wait lasts until frame 3, whose two steps serve the two waits.
    const std::vector<PhaseCase> cases = {
        {"next frame", NextFrames, {1, 1, 1, 1}, {"a@1:update", "b@2:routines", "c@3:routines"}},
        {"end of frame", EndOfFrames, {1, 1, 1}, {"a@1:update", "b@1:eof", "c@2:eof"}},
        {"fixed step", FixedSteps, {1, 0, 2, 1}, {"a@1:update", "b@3:fixed1", "c@3:fixed2"}},
        {"mixed", Mixed, {1, 1, 1, 1}, {"a@1:update", "b@1:eof", "c@2:routines", "d@3:fixed"}},
        {"nested", Outer, {1, 1, 1}, {"a@1:update", "inner1@1:update", "inner2@2:routines", "b@2:eof"}},
        {"nested ends at once", OuterOfInstant, {1, 1}, {"a@1:update", "instant@1:update", "b@1:routines"}},
        {"three levels",
         ThreeLevels,
         {1, 1, 1},
         {"a@1:update", "middle1@1:update", "inner1@1:update", "inner2@1:eof", "middle2@2:fixed",
          "b@2:routines"}},
        {"null waits are next frame",
         NullWaits,
         {1, 1, 1, 1},
         {"a@1:update", "b@2:routines", "c@3:routines"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Frames t;
        t.StartInNextUpdate(c.make, c.fixedStepsPerFrame.front());
        for (std::size_t i = 1; i < c.fixedStepsPerFrame.size(); ++i) {
            t.Step(c.fixedStepsPerFrame[i]);
        }
        EXPECT_THAT(t.log, ElementsAreArray(c.expected));
    }
}

Coroutine WaitSeconds(Frames& t, bool realtime, double seconds, bool frameFirst) {
    // A frame spent before the timed wait moves the yield away from the start, which shows that
    // the seconds count from the yield.
    if (frameFirst) {
        co_yield nullptr;
    }
    if (realtime) {
        co_yield WaitForSecondsRealtime{seconds};
    } else {
        co_yield WaitForSeconds{seconds};
    }
    t.Mark("done");
}

TEST(CoroutineRunnerTest, SecondsCountScaledOrRealTimeFromTheYield) {
    struct Case {
        const char* name;
        bool realtime;
        double seconds;
        bool frameFirst;
        int expectedFrame;
    };
    // Frames of 0.25 s at time scale 0.5: scaled time is 0.125 per frame, unscaled 0.25.
    const Case cases[] = {
        {"scaled", false, 1.0, false, 9},  // 0.125 + 1 = 1.125 at frame 9
        {"realtime", true, 1.0, false, 5}, // 0.25 + 1 = 1.25 at frame 5
        {"scaled from yield", false, 0.5, true, 6},
        {"realtime from yield", true, 0.5, true, 4},
        {"zero waits a frame", false, 0.0, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Frames t;
        t.timeScale = 0.5;
        t.Step(1, 0.25,
               [&] { t.runner.Start(t.owner, WaitSeconds(t, c.realtime, c.seconds, c.frameFirst)); });
        // Thirteen frames in all, past the latest expected one, so a routine that resumed twice or
        // too late would show.
        for (int i = 0; i < 12; ++i) {
            t.Step(1, 0.25);
        }
        EXPECT_THAT(t.log, ElementsAre("done@" + std::to_string(c.expectedFrame) + ":routines"));
    }
}

Coroutine WaitFlag(Frames& t, bool until, int& polls) {
    t.Mark("a");
    if (until) {
        co_yield WaitUntil{[&t, &polls] {
            ++polls;
            return t.flag;
        }};
    } else {
        co_yield WaitWhile{[&t, &polls] {
            // The same flag serves both waits: WaitWhile goes on while its predicate is true,
            // hence the negation.
            ++polls;
            return !t.flag;
        }};
    }
    t.Mark("b");
}

TEST(CoroutineRunnerTest, UntilAndWhilePollOnceAFrameAfterUpdate) {
    for (bool until : {true, false}) {
        SCOPED_TRACE(until ? "until" : "while");
        Frames t;
        int polls = 0;
        t.StartInNextUpdate([&](Frames& f) { return WaitFlag(f, until, polls); });
        // Frames 2 and 3 poll once each; the frame in which the wait began doesn't poll at all.
        t.Steps(2);
        EXPECT_EQ(polls, 2);
        // The flag is set in the update slot of frame 4, ahead of the routines' pass, so the poll
        // of that same frame already sees it.
        t.Step(1, 0.1, [&] { t.flag = true; });
        t.Steps(2);
        // The third poll ended the wait, and the two frames after it must not call the predicate
        // again.
        EXPECT_EQ(polls, 3);
        EXPECT_THAT(t.log, ElementsAre("a@1:update", "b@4:routines"));
    }
}

TEST(CoroutineRunnerTest, ConditionTrueAtTheYieldStillWaitsForTheNextFrame) {
    Frames t;
    t.flag = true;
    int polls = 0;
    t.StartInNextUpdate([&](Frames& f) { return WaitFlag(f, true, polls); });
    // The condition held from the start, but it is first asked in frame 2, so the yield costs one
    // frame anyway.
    t.Step();
    EXPECT_THAT(t.log, ElementsAre("a@1:update", "b@2:routines"));
    EXPECT_EQ(polls, 1);
}

class Countdown : public CustomYieldInstruction {
public:
    explicit Countdown(int n) : left_(n) {}
    bool KeepWaiting() override {
        ++polls;
        // Counted down before the comparison, so n polls end the wait: with 3 the answers are
        // true, true, false.
        return --left_ > 0;
    }
    int polls = 0;

private:
    int left_;
};

Coroutine WaitCustom(Frames& t, std::shared_ptr<Countdown> wait) {
    co_yield wait;
    t.Mark("done");
}

TEST(CoroutineRunnerTest, CustomInstructionIsPolledOnceAFrame) {
    Frames t;
    auto wait = std::make_shared<Countdown>(3);
    t.StartInNextUpdate([&](Frames& f) { return WaitCustom(f, wait); });
    // Polls in frames 2, 3 and 4 end the wait; two more frames show that the instruction is left
    // alone afterwards.
    t.Steps(5);
    EXPECT_EQ(wait->polls, 3);
    EXPECT_THAT(t.log, ElementsAre("done@4:routines"));
}

class TestOperation : public AsyncOperation {
public:
    // SetDone and SetProgress are called by the operation itself; these methods let a test play
    // that part.
    void Finish() { SetDone(); }
    void Report(float p) { SetProgress(p); }
};

// Shares no base class with the engine's operations: having an IsDone method is enough to be
// yielded.
struct Pollable {
    bool done = false;
    bool IsDone() const { return done; }
};

Coroutine WaitOperation(Frames& t, std::shared_ptr<TestOperation> op) {
    co_yield op;
    t.Mark("op");
}

Coroutine WaitPollable(Frames& t, std::shared_ptr<Pollable> p) {
    co_yield p;
    t.Mark("pollable");
}

TEST(CoroutineRunnerTest, AsyncOperationAndAnythingWithIsDoneResumeAfterTheyAreDone) {
    Frames t;
    auto op = std::make_shared<TestOperation>();
    auto pollable = std::make_shared<Pollable>();
    int completed = 0;
    op->Completed().Add([&](AsyncOperation& done) {
        // The handler is given the operation itself, which already counts as done while the
        // handler runs.
        EXPECT_EQ(&done, op.get());
        EXPECT_TRUE(done.IsDone());
        ++completed;
    });
    t.Step(1, 0.1, [&] {
        t.runner.Start(t.owner, WaitOperation(t, op));
        t.runner.Start(t.owner, WaitPollable(t, pollable));
    });
    t.Step(1, 0.1, [&] { op->Report(0.5f); });
    EXPECT_FLOAT_EQ(op->Progress(), 0.5f);
    t.Step(1, 0.1, [&] {
        op->Finish();
        // Finishing a second time must not raise Completed again, so completed stays at 1.
        op->Finish();
    });
    t.Step(1, 0.1, [&] { pollable->done = true; });
    EXPECT_THAT(t.log, ElementsAre("op@3:routines", "pollable@4:routines"));
    EXPECT_EQ(completed, 1);
    // Finishing also moves the progress to 1, from the 0.5 reported last.
    EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
    EXPECT_TRUE(op->AllowSceneActivation());
}

// The name is taken by value because the routine lives on after the call that made it, when a
// caller's temporary string is gone. The flag is a reference, so its owner has to outlive the
// routine.
Coroutine Forever(Frames& t, std::string name, bool& destroyed) {
    // Made in the first step and not when the coroutine is created, so a routine that never starts
    // never sets the flag.
    Alive alive(destroyed);
    for (;;) {
        t.Mark(name);
        co_yield nullptr;
    }
}

TEST(CoroutineRunnerTest, StopEndsTheRoutineAndDestroysItsLocals) {
    Frames t;
    bool destroyed = false;
    auto handle = t.StartInNextUpdate([&](Frames& f) { return Forever(f, "x", destroyed); });
    EXPECT_TRUE(handle.IsRunning());
    t.Step();
    // The routine is suspended between frames, so its locals can be destroyed within this call;
    // the flag is checked before another frame runs.
    t.runner.Stop(handle);
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(handle.IsRunning());
    t.Steps(2);
    EXPECT_THAT(t.log, ElementsAre("x@1:update", "x@2:routines"));
    t.runner.Stop(handle); // stopping again does nothing
    // A handle that refers to no routine is accepted too, and counts as not running.
    t.runner.Stop(CoroutineHandle{});
    EXPECT_FALSE(CoroutineHandle{}.IsRunning());
}

Coroutine StopsItself(Frames& t, bool& destroyed) {
    Alive alive(destroyed);
    t.Mark("a");
    co_yield nullptr;
    // The frame of a running routine can't be destroyed under it, so the stop takes effect at the
    // next yield. The mark after this line is still written.
    t.runner.Stop(t.self);
    t.Mark("rest of the step");
    co_yield nullptr;
    t.Mark("never");
}

TEST(CoroutineRunnerTest, RoutineStoppingItselfFinishesItsStepThenEnds) {
    Frames t;
    bool destroyed = false;
    // The handle is stored after the first step, in time for the second one in frame 2, where the
    // routine uses it.
    t.self = t.StartInNextUpdate([&](Frames& f) { return StopsItself(f, destroyed); });
    t.Steps(3);
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(t.self.IsRunning());
    EXPECT_THAT(t.log, ElementsAre("a@1:update", "rest of the step@2:routines"));
}

Coroutine WaitsOnForever(Frames& t, bool& innerDestroyed, bool& outerDestroyed) {
    Alive alive(outerDestroyed);
    // The inner routine never ends by itself, so just a stop from outside can end this one.
    co_yield Forever(t, "inner", innerDestroyed);
    t.Mark("never");
}

TEST(CoroutineRunnerTest, StopAllEndsTheOwnersRoutinesWithTheirNestedOnes) {
    // Before the runner: the routine still running at the end writes its flag when the runner goes.
    bool innerDestroyed = false, outerDestroyed = false, otherDestroyed = false;
    Frames t;
    auto other = std::make_shared<int>(1);
    CoroutineHandle mine, theirs;
    t.Step(1, 0.1, [&] {
        mine = t.runner.Start(t.owner, WaitsOnForever(t, innerDestroyed, outerDestroyed));
        theirs = t.runner.Start(other, Forever(t, "other", otherDestroyed));
    });
    // The owner is matched by its address. The other routine has a different owner and keeps
    // running, though it was started in the same frame.
    t.runner.StopAll(t.owner.get());
    EXPECT_TRUE(innerDestroyed);
    EXPECT_TRUE(outerDestroyed);
    EXPECT_FALSE(mine.IsRunning());
    EXPECT_TRUE(theirs.IsRunning());
    t.Step();
    EXPECT_THAT(t.log, ElementsAre("inner@1:update", "other@1:update", "other@2:routines"));
    EXPECT_FALSE(otherDestroyed);
}

TEST(CoroutineRunnerTest, RoutineOfAGoneOwnerIsDropped) {
    Frames t;
    bool destroyed = false;
    auto handle = t.StartInNextUpdate([&](Frames& f) { return Forever(f, "x", destroyed); });
    t.owner.reset();
    // The handle tells at once that the owner is gone, while the destruction of the locals is
    // checked after further frames have run.
    EXPECT_FALSE(handle.IsRunning());
    t.Steps(2);
    EXPECT_TRUE(destroyed);
    EXPECT_THAT(t.log, ElementsAre("x@1:update"));

    // Started for an owner that is already gone: never runs (its locals are never even made).
    bool neverDestroyed = false;
    auto gone = std::make_shared<int>(2);
    // A pointer to an owner that has expired is not the same as no owner at all: this routine is
    // refused, whereas one started with an empty pointer runs.
    std::weak_ptr<int> weak = gone;
    gone.reset();
    auto late = t.runner.Start(weak, Forever(t, "late", neverDestroyed));
    EXPECT_FALSE(late.IsRunning());
    EXPECT_FALSE(neverDestroyed);
    EXPECT_THAT(t.log, ElementsAre("x@1:update"));
}

TEST(CoroutineRunnerTest, RoutineWithoutOwnerRunsUntilStopped) {
    Frames t;
    bool destroyed = false;
    CoroutineHandle handle;
    // The empty owner ties the routine to no object, so nothing but its own end, an exception or
    // Stop can end it.
    t.Step(1, 0.1, [&] { handle = t.runner.Start({}, Forever(t, "x", destroyed)); });
    t.Step();
    t.runner.StopAll(nullptr); // no owner to match
    EXPECT_TRUE(handle.IsRunning());
    t.runner.Stop(handle);
    EXPECT_TRUE(destroyed);
    EXPECT_THAT(t.log, ElementsAre("x@1:update", "x@2:routines"));
}

TEST(CoroutineRunnerTest, StartingAnEmptyRoutineIsAnArgumentNullError) {
    CoroutineRunner runner;
    // This error goes to the caller, unlike an exception inside a routine, which is logged.
    EXPECT_THROW(runner.Start({}, Coroutine{}), Runtime::ArgumentNullException);
}

Coroutine StartsAnotherAtEndOfFrame(Frames& t) {
    co_yield WaitForEndOfFrame{};
    t.Mark("a");
    // Started in the middle of the end-of-frame pass: the first step runs right away, but its wait
    // for the end of a frame is not met by the pass under way.
    t.runner.Start(t.owner, EndOfFrames(t));
}

TEST(CoroutineRunnerTest, RoutineStartedDuringAPassWaitsForTheNextPass) {
    Frames t;
    t.StartInNextUpdate(StartsAnotherAtEndOfFrame);
    t.Steps(2);
    // EndOfFrames marks "a" at its first step, then "b" and "c" at the next two ends of frame.
    EXPECT_THAT(t.log, ElementsAre("a@1:eof", "a@1:eof", "b@2:eof", "c@3:eof"));
}

Coroutine ThrowsOnSecondStep(Frames& t, bool& destroyed) {
    Alive alive(destroyed);
    t.Mark("before");
    co_yield nullptr;
    throw Runtime::InvalidOperationException("step failed");
}

Coroutine ThrowsAtOnce(Frames&) {
    throw Runtime::FormatException("first step failed");
    // Never reached, but it makes this a coroutine. Without it the exception would leave the call
    // that creates the routine and not its first step.
    co_return;
}

TEST(CoroutineRunnerTest, ThrowingStepIsLoggedAndEndsOnlyItsRoutine) {
    LogCapture logs;
    // Before the runner: the routine still running at the end writes its flag when the runner goes.
    bool destroyed = false, otherDestroyed = false;
    Frames t;
    CoroutineHandle failing, atOnce, other;
    t.Step(1, 0.1, [&] {
        failing = t.runner.Start(t.owner, ThrowsOnSecondStep(t, destroyed));
        // The first step runs inside Start and throws there; the caller gets a handle that isn't
        // running instead of the exception.
        EXPECT_NO_THROW(atOnce = t.runner.Start(t.owner, ThrowsAtOnce(t)));
        other = t.runner.Start(t.owner, Forever(t, "other", otherDestroyed));
    });
    t.Steps(2);
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(failing.IsRunning());
    EXPECT_FALSE(atOnce.IsRunning());
    EXPECT_TRUE(other.IsRunning());
    EXPECT_THAT(t.log,
                ElementsAre("before@1:update", "other@1:update", "other@2:routines", "other@3:routines"));
    ASSERT_EQ(logs.exceptions.size(), 2u);
    // The log follows the time of the failures and not the order of the starts: this routine
    // failed in frame 1, the one started before it in frame 2.
    EXPECT_THAT(logs.exceptions[0], HasSubstr("first step failed"));
    EXPECT_THAT(logs.exceptions[1], HasSubstr("step failed"));
}

Coroutine NestedThrows(Frames& t) {
    t.Mark("inner");
    // This wait puts the exception into a later pass, when both outer routines are already
    // suspended and waiting.
    co_yield WaitForEndOfFrame{};
    throw Runtime::IOException("inner failed");
}

Coroutine MiddleOfThrowing(Frames& t, bool& destroyed) {
    Alive alive(destroyed);
    co_yield NestedThrows(t);
    t.Mark("never");
}

Coroutine OuterOfThrowing(Frames& t, bool& middleDestroyed, bool& outerDestroyed) {
    Alive alive(outerDestroyed);
    co_yield MiddleOfThrowing(t, middleDestroyed);
    t.Mark("never");
}

TEST(CoroutineRunnerTest, ThrowingNestedRoutineEndsTheRoutinesWaitingOnIt) {
    LogCapture logs;
    Frames t;
    bool middleDestroyed = false, outerDestroyed = false;
    auto handle =
        t.StartInNextUpdate([&](Frames& f) { return OuterOfThrowing(f, middleDestroyed, outerDestroyed); });
    // Just one frame has run. A failure ends all waiting levels in the same pass, where a normal
    // end takes one pass for each level.
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_TRUE(middleDestroyed);
    EXPECT_TRUE(outerDestroyed);
    t.Steps(2);
    EXPECT_THAT(t.log, ElementsAre("inner@1:update"));
    // The failure passes through three routines but is logged once.
    ASSERT_EQ(logs.exceptions.size(), 1u);
    EXPECT_THAT(logs.exceptions[0], HasSubstr("inner failed"));
}

Coroutine BadWaits(Frames& t, int which) {
    t.Mark("a");
    if (which == 0) {
        co_yield WaitUntil{[]() -> bool {
            throw Runtime::InvalidOperationException("predicate failed");
        }};
    } else {
        // A wait without a predicate is accepted at the yield; the error comes up when the runner
        // deals with it and ends the routine.
        co_yield WaitWhile{nullptr};
    }
    t.Mark("never");
}

TEST(CoroutineRunnerTest, FailingOrMissingPredicateIsLoggedAndEndsTheRoutine) {
    const char* expected[] = {"predicate failed", "predicate"};
    for (int which : {0, 1}) {
        SCOPED_TRACE(which);
        // Made anew for each case, so the exception of the first one isn't counted in the second.
        LogCapture logs;
        Frames t;
        auto handle = t.StartInNextUpdate([&](Frames& f) { return BadWaits(f, which); });
        t.Steps(2);
        EXPECT_FALSE(handle.IsRunning());
        EXPECT_THAT(t.log, ElementsAre("a@1:update"));
        ASSERT_EQ(logs.exceptions.size(), 1u);
        EXPECT_THAT(logs.exceptions[0], HasSubstr(expected[which]));
    }
}

// Under the real Player: a behaviour's routine interleaves with its callbacks in frame order.
class Walker : public Behaviour {
public:
    explicit Walker(std::vector<std::string>& calls) : calls_(calls) {}

    // The first step runs within Start, so "routine started" is recorded ahead of the first
    // Update.
    void Start() override { handle = StartCoroutine(Walk()); }
    void FixedUpdate() override { Add("FixedUpdate"); }
    void Update() override { Add("Update"); }
    void LateUpdate() override { Add("LateUpdate"); }

    CoroutineHandle handle;

private:
    Coroutine Walk() {
        Add("routine started");
        co_yield nullptr;
        Add("next frame");
        co_yield WaitForEndOfFrame{};
        Add("end of frame");
        co_yield WaitForFixedUpdate{};
        Add("fixed step");
        for (;;) {
            co_yield nullptr;
            Add("tick");
        }
    }
    // The player's own frame count is the tag here, so the list shows the order of calls within
    // each frame.
    void Add(const std::string& what) { calls_.push_back(std::to_string(Time::FrameCount()) + ":" + what); }

    std::vector<std::string>& calls_;
};

TEST(CoroutinePlayerTest, RoutineRunsAtItsPhasesOfRealFramesAndStopsWithItsBehaviour) {
    Orbina::Testing::EngineHarness engine;
    std::vector<std::string> calls;
    auto walker = GameObject::Create("walker")->AddComponent<Walker>(calls);
    // With frames exactly as long as a fixed step, each frame from the second on has one; the list
    // expects none in frame 1.
    const float step = Time::FixedDeltaTime(); // one fixed step a frame
    engine.StepFrames(4, step);
    // The routines' pass lies between Update and LateUpdate, and a routine's fixed step follows
    // the behaviour's FixedUpdate. The wait for the next frame begun in the fixed step of frame 3
    // is not met by that frame's own routines' pass, so the first "tick" falls in frame 4.
    EXPECT_THAT(calls, ElementsAre("1:routine started", "1:Update", "1:LateUpdate",             //
                                   "2:FixedUpdate", "2:Update", "2:next frame", "2:LateUpdate", //
                                   "2:end of frame",                                            //
                                   "3:FixedUpdate", "3:fixed step", "3:Update", "3:LateUpdate", //
                                   "4:FixedUpdate", "4:Update", "4:tick", "4:LateUpdate"));
    EXPECT_TRUE(walker->handle.IsRunning());

    // Disabling the behaviour ends its routine at once, before another frame runs, and its
    // callbacks stop too, so the two frames that follow record nothing.
    walker->SetEnabled(false);
    EXPECT_FALSE(walker->handle.IsRunning());
    calls.clear();
    engine.StepFrames(2, step);
    EXPECT_TRUE(calls.empty());
}

} // namespace
} // namespace Engine
