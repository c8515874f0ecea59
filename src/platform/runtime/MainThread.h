#pragma once
// The main-thread synchronisation context and the engine's frame timers, as hooks that the
// engine's player installs. Tasks and delays use them; without an installed engine, posted work
// runs inline and delays run on a wall-clock timer thread.

#include <functional>
#include <memory>

namespace Runtime {

class SynchronizationContext {
public:
    virtual ~SynchronizationContext() = default;
    // Queue work to run on the context's thread; safe from any thread.
    virtual void Post(std::function<void()> work) = 0;
};

// Timers on the engine's unscaled clock, fired from within frames on the main thread.
class FrameTimerSource {
public:
    virtual ~FrameTimerSource() = default;
    // Unscaled seconds since the engine started.
    virtual double Now() const = 0;
    // Main thread only: `fire` runs on the main thread during the first frame at which Now() >= due.
    virtual void Schedule(double due, std::function<void()> fire) = 0;
};

class MainThread {
public:
    // Makes the calling thread the main thread and `context` its queue (null clears both).
    static void Set(std::shared_ptr<SynchronizationContext> context);
    static std::shared_ptr<SynchronizationContext> Context();
    static bool IsMainThread();
    // Runs `work` on the main thread: queued through the context, or inline when none is set.
    static void Post(std::function<void()> work);

    static void SetTimerSource(std::shared_ptr<FrameTimerSource> source);
    static std::shared_ptr<FrameTimerSource> TimerSource();
};

} // namespace Runtime
