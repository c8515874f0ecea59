/*
 * Holds posted work and timers in two separate stores, each with its own mutex. Drain and
 * FireTimers both move the ready entries into a local batch under the lock and run them after
 * releasing it, so a callback can post or schedule again without deadlocking.
 */
#include "platform/engine/MainThreadContext.h"

#include <cmath>
#include <exception>

#include "platform/engine/Debug.h"
#include "platform/runtime/Exceptions.h"

namespace Engine {

namespace {

void RunLogged(std::function<void()>& work) {
    try {
        work();
    } catch (...) {
        Debug::LogException(std::current_exception());
    }
}

} // namespace

MainThreadContext::MainThreadContext(std::function<double()> clock) : clock_(std::move(clock)) {
    if (!clock_) {
        throw Runtime::ArgumentNullException("clock");
    }
}

void MainThreadContext::Post(std::function<void()> work) {
    if (!work) {
        throw Runtime::ArgumentNullException("work");
    }
    std::lock_guard lock(queueMutex_);
    queue_.push_back(std::move(work));
}

double MainThreadContext::Now() const {
    return clock_();
}

void MainThreadContext::Schedule(double due, std::function<void()> fire) {
    if (!fire) {
        throw Runtime::ArgumentNullException("fire");
    }
    if (std::isnan(due)) {
        // A NaN key would break the timer order for every other timer.
        throw Runtime::ArgumentException("The due time is not a number.", "due");
    }
    std::lock_guard lock(timerMutex_);
    timers_.emplace(due, std::move(fire));
}

void MainThreadContext::Drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(queueMutex_);
        // The swap empties the queue in one step, and whatever the batch posts goes into the new
        // queue.
        batch.swap(queue_);
    }
    for (auto& work : batch) {
        RunLogged(work);
    }
}

void MainThreadContext::FireTimers(double now) {
    // A NaN compares false with each key, so upper_bound would return the end and fire all the
    // timers early.
    if (std::isnan(now)) {
        return;
    }
    std::vector<std::function<void()>> due;
    {
        std::lock_guard lock(timerMutex_);
        // A due time equal to now counts as reached: with dues 1, 2, 2 and 3, now = 2 takes the
        // first three.
        auto end = timers_.upper_bound(now);
        for (auto it = timers_.begin(); it != end; ++it) {
            due.push_back(std::move(it->second));
        }
        timers_.erase(timers_.begin(), end);
    }
    for (auto& fire : due) {
        RunLogged(fire);
    }
}

} // namespace Engine
