#pragma once
// The scheduler of per-frame routines. The Player calls the three phase entry points every frame,
// in this order: RunFixedUpdate() after each fixed step (0..n a frame), RunUpdate() after Update,
// RunEndOfFrame() last; a frame ends with RunEndOfFrame().
//
// Rules:
// - Start runs the routine's first step at once, inside the call.
// - A routine never runs twice in one phase pass: whatever it yields during a pass (and every
//   routine started during it) is looked at from the next pass on.
// - Next-frame, seconds, until/while, async-operation and custom waits are checked in RunUpdate,
//   from the frame after the one in which the routine yielded; seconds are measured from the yield.
// - A nested routine runs its first step at once; the routine that yielded it goes on in the next
//   phase pass after the nested one has finished.
// - A routine belongs to an owner; once the owner is gone the routine is dropped without running
//   again. A routine started without owner (an empty weak_ptr) lives until it ends or is stopped.
// - A step (or a wait's predicate) that throws is logged with Debug::LogException and ends that
//   routine, and the routines waiting on it. Other routines go on.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/Coroutine.h"

namespace Engine {

namespace CoroutineDetail {
struct Routine;
}

// Refers to a started routine; empty when default-constructed.
class CoroutineHandle {
public:
    CoroutineHandle() = default;
    bool IsRunning() const;

private:
    friend class CoroutineRunner;
    explicit CoroutineHandle(std::weak_ptr<CoroutineDetail::Routine> routine)
        : routine_(std::move(routine)) {}
    std::weak_ptr<CoroutineDetail::Routine> routine_;
};

class CoroutineRunner {
public:
    static CoroutineRunner& Instance();

    CoroutineRunner();
    ~CoroutineRunner();
    CoroutineRunner(const CoroutineRunner&) = delete;
    CoroutineRunner& operator=(const CoroutineRunner&) = delete;

    // StopAll(owner) matches the pointer the weak_ptr held when the routine was started. An empty
    // routine is an ArgumentNullException.
    CoroutineHandle Start(std::weak_ptr<void> owner, Coroutine routine);
    // Ends the routine and the routine it waits on; the routine's locals are destroyed (at once, or
    // right after its current step when it stops itself). Stopping an ended routine does nothing.
    void Stop(const CoroutineHandle& handle);
    void StopAll(const void* owner);

    void RunFixedUpdate();
    void RunUpdate();
    void RunEndOfFrame();

    // Where seconds waits read the time: seconds of scaled and of unscaled engine time. By default
    // (and after setting empty functions) Time::TimeSinceStart() and Time::UnscaledTime().
    void SetClock(std::function<double()> scaledTime, std::function<double()> unscaledTime);

private:
    enum class Pass { FixedUpdate, Update, EndOfFrame };
    using RoutinePtr = std::shared_ptr<CoroutineDetail::Routine>;

    void RunPass(Pass pass);
    bool IsDue(CoroutineDetail::Routine& routine, Pass pass);
    void Step(const RoutinePtr& routine);
    void Wait(const RoutinePtr& routine, CoroutineDetail::Instruction instruction);
    void Finished(CoroutineDetail::Routine& routine);
    void Fail(CoroutineDetail::Routine& routine, const std::exception_ptr& error);
    void End(CoroutineDetail::Routine& routine);
    double ScaledNow() const;
    double UnscaledNow() const;

    std::vector<RoutinePtr> routines_;
    std::uint64_t pass_ = 0;  // serial of the latest pass begun
    std::uint64_t frame_ = 0; // frames ended (RunEndOfFrame calls completed)
    int depth_ = 0;           // passes running (a step may, unwisely, run a pass itself)
    std::function<double()> scaledTime_;
    std::function<double()> unscaledTime_;
};

} // namespace Engine
