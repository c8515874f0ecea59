#pragma once
// One timer thread on the steady clock, shared by every wall-clock delay and every timed
// cancellation, so that no source or delay needs a thread of its own. Fired callbacks run on the
// timer thread and must only hand work on (to the thread pool); they never run user code there.

#include <chrono>
#include <cstdint>
#include <functional>

namespace Runtime::detail {

class WallClockTimer {
public:
    using Clock = std::chrono::steady_clock;
    using Id = std::uint64_t;

    static WallClockTimer& Instance();

    // Runs `fire` on the timer thread at or after `due`. Returns the entry's id (never 0), or 0 when
    // the timer has shut down at process exit (then `fire` never runs).
    Id Schedule(Clock::time_point due, std::function<void()> fire);
    // Removes a pending entry; false when it has fired, is firing or never existed.
    bool Cancel(Id id);

    WallClockTimer(const WallClockTimer&) = delete;
    WallClockTimer& operator=(const WallClockTimer&) = delete;

private:
    WallClockTimer() = default;
    void Shutdown();

    struct Core;
    Core* core_ = nullptr; // made on first use; never freed, as late callers may still reach it
};

} // namespace Runtime::detail
