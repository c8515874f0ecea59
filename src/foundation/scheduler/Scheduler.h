#pragma once
// The per-frame heartbeat: a component singleton that, once every frame on the main thread, raises
// UpdateEvent and then advances its timers by the frame's scaled time.
//
// Timers run a task after a delay: once (Wait), a number of times (Wait with a count) or for ever
// (Repeat). A timer fires at most once a frame, on the first frame at which its remaining time has
// run out; an endless timer then starts its delay anew, dropping the time overshot in that frame.
// A counted timer only counts down after its first firing, so its later firings come on the frames
// right after the first one.
//
// Adding and removing UpdateEvent handlers and timer task handlers is safe from any thread; every
// other operation is for the main thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/singletons/MonoSingleton.h"
#include "platform/runtime/Event.h"

namespace Orbina::Framework::Schedulers {

class Scheduler;

class Timer {
public:
    using Task = Runtime::Event<>::Handler;

    // Time left until the next firing. While the timer is scheduled the value sits in its
    // scheduler's table beside the other timers' times, so that a frame's count-down reads one
    // array and never the timers themselves; this member reads and writes it wherever it is.
    class Residue {
    public:
        Residue(const Residue&) = delete;
        Residue& operator=(const Residue&) = delete;

        operator float() const { return *Where(); }
        Residue& operator=(float seconds) {
            *Where() = seconds;
            return *this;
        }
        Residue& operator-=(float seconds) {
            *Where() -= seconds;
            return *this;
        }

    private:
        friend class Timer;
        friend class Scheduler;
        Residue(const Timer& timer, float seconds) : timer_(timer), seconds_(seconds) {}
        // The scheduler's entry while scheduled, else the value kept here.
        float* Where() const;

        const Timer& timer_;
        // The value while the timer is not scheduled.
        mutable float seconds_;
    };

    Timer(float delay, std::int16_t repetTimes, Task task);
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Advances the timer by `elapsed` seconds and fires it when its time has run out; true when the
    // timer has finished. A task that throws (or a timer without a task) is logged as an error and
    // the timer goes on.
    bool Update(float elapsed) {
        residueTime -= elapsed;
        if (residueTime > 0) {
            return false;
        }
        return Fire();
    }
    // Back to the full delay and count.
    void ResetTime();

    // Time from the start (and, for repeating timers, between firings).
    float delay;
    // The number of firings: -1 for ever, 1 once, more for that many (0 and other negatives: once).
    std::int16_t repetTimes;
    // Time left until the next firing.
    Residue residueTime;
    // Firings left.
    std::int32_t residueRepetTimes;
    // What a firing runs; handlers may be added and removed from any thread.
    Runtime::Event<> task;

    // True while the timer is scheduled (it has a node in a scheduler's table).
    bool HasListNode() const { return owner_ != nullptr; }

private:
    friend class Scheduler;
    // Runs the task and counts the firing; true when the timer has finished.
    bool Fire();
    // A node holds its timer until the node goes; a node stopped during a walk keeps its timer
    // (not live) until the walk ends, so the walk can hold plain pointers.
    struct Node {
        std::shared_ptr<Timer> timer;
        bool live;
    };
    // The nodes in firing order, side by side in memory; stopped nodes are swept away in batches.
    using List = std::vector<Node>;

    // The timer's place while it is scheduled: the scheduler and the node's index (owner_ null when
    // stopped or finished).
    Scheduler* owner_ = nullptr;
    std::size_t node_ = 0;
};

class Scheduler : public Base::Singleton::MonoSingleton<Scheduler> {
public:
    Scheduler() = default;
    // A copy starts with no timers and no handlers of its own.
    Scheduler(const Scheduler& other) : MonoSingleton(other) {}
    ~Scheduler() override;

    // Raised first in every frame's step. A handler that throws ends that frame's step: the
    // handlers after it and the timers wait for the next frame, and the engine logs the error.
    Runtime::Event<>& UpdateEvent() { return updateEvent_; }

    // A timer that fires `repetTimes` times (-1: for ever), the first time after `delay` seconds.
    std::shared_ptr<Timer> Wait(float delay, std::int16_t repetTimes, Timer::Task task);
    // A one-shot timer.
    std::shared_ptr<Timer> Wait(float delay, Timer::Task task);
    // An endless timer firing every `delay` seconds.
    std::shared_ptr<Timer> Repeat(float delay, Timer::Task task);
    // Unschedules the timer (nothing when it is null or not scheduled here); it keeps its fields.
    // A timer stopped during the step never fires afterwards, and the step goes on with the others.
    void Stop(const std::shared_ptr<Timer>& timer);
    // Full delay and count again; a timer that is not scheduled is appended to the list, a
    // scheduled one keeps its place. A null timer is an ArgumentNullException.
    void ReStart(const std::shared_ptr<Timer>& timer);

    // The number of timers scheduled.
    std::size_t TimerCount() const { return scheduled_; }

    // The per-frame step.
    void Update() override;

private:
    using List = Timer::List;

    void Append(const std::shared_ptr<Timer>& timer);
    // Takes the timer off the table by marking its node not live. Outside a walk the node lets go
    // of the timer at once and the stopped nodes are swept once they are as many as the scheduled
    // ones; during a walk the node keeps its timer and the walk sweeps when it ends (so the indices
    // it has noted stay valid).
    void Unlink(Timer& timer);
    // The index of the first scheduled node at or after `index`.
    std::size_t SkipStopped(std::size_t index) const;
    // Counts down the times from `index` on while they stay above zero and returns the index of the
    // first one that would not (its time left as it was), or the table's size.
    std::size_t CountDown(std::size_t index, float elapsed) {
        float* residues = residues_.data();
        const std::size_t size = residues_.size();
        for (; index < size; ++index) {
            const float left = residues[index] - elapsed;
            // Not "left <= 0": a time that is not a number is due too.
            if (!(left > 0)) {
                break;
            }
            residues[index] = left;
        }
        return index;
    }
    void Sweep();

    friend class Timer::Residue;

    List timers;
    // The nodes' times left, index for index (a stopped node's is infinite).
    std::vector<float> residues_;
    Runtime::Event<> updateEvent_;
    std::size_t scheduled_ = 0;
    int walking_ = 0;
    bool needsSweep_ = false;
};

inline float* Timer::Residue::Where() const {
    if (timer_.owner_ != nullptr) {
        return &timer_.owner_->residues_[timer_.node_];
    }
    return &seconds_;
}

} // namespace Orbina::Framework::Schedulers
