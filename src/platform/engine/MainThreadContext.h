#pragma once
// The main thread's work queue and the engine's frame timers. The Player owns one: it installs it
// with Runtime::MainThread::Set and SetTimerSource, calls FireTimers(Time::UnscaledTime()) at the
// start of each frame and Drain() at the end of each frame.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/runtime/MainThread.h"

namespace Engine {

class MainThreadContext : public Runtime::SynchronizationContext, public Runtime::FrameTimerSource {
public:
    // `clock` answers the unscaled engine time in seconds; an empty one is an ArgumentNullException.
    explicit MainThreadContext(std::function<double()> clock);

    // Safe from any thread; work from one thread runs in the order it was posted. Empty work is an
    // ArgumentNullException.
    void Post(std::function<void()> work) override;

    double Now() const override;
    // Timers fire in due order (equal dues in the order scheduled), from FireTimers. A NaN due is an
    // ArgumentException.
    void Schedule(double due, std::function<void()> fire) override;

    // Runs the work queued so far; work queued while draining waits for the next Drain. A work item
    // that throws is logged with Debug::LogException and the others still run.
    void Drain();
    // Runs every timer due at `now`; timers scheduled while firing wait for the next call. A timer
    // that throws is logged and the others still run.
    void FireTimers(double now);

private:
    std::function<double()> clock_;
    std::mutex queueMutex_;
    std::vector<std::function<void()>> queue_;
    std::mutex timerMutex_;
    std::multimap<double, std::function<void()>> timers_; // equal keys keep insertion order
};

} // namespace Engine
