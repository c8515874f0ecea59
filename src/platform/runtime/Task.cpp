/*
 * Implements the shared state behind tasks, and the delays and joins built on it. Completion goes
 * through Publish, which marks the state completed, wakes waiters and runs the stored
 * continuations on the completing thread, outside the lock. A failure still unobserved when its
 * state is destroyed goes to a replaceable process-wide handler, or to stderr when none is set.
 * Delay lets a timer and a cancellation token compete for one state, and WhenAll counts its inputs
 * down and settles a joint state from their errors.
 */
#include "platform/runtime/Task.h"

#include "platform/runtime/WallClockTimer.h"

#include <iostream>

namespace Runtime {
namespace {

// Kept for the whole process: tasks may be destroyed (and report) during static destruction.
struct UnobservedHandler {
    std::mutex mutex;
    std::shared_ptr<const std::function<void(std::exception_ptr)>> handler;
};

UnobservedHandler& Unobserved() {
    static auto* instance = new UnobservedHandler();
    return *instance;
}

void WriteToStderr(const std::exception_ptr& error) {
    std::cerr << "Unobserved task exception: " << ExceptionText(error) << std::endl;
}

} // namespace

void SetUnobservedTaskExceptionHandler(std::function<void(std::exception_ptr)> handler) {
    auto& unobserved = Unobserved();
    // Declared before the lock, so after the swap the old handler is destroyed once the mutex is
    // free. An empty function leaves this null, which brings back the stderr report.
    std::shared_ptr<const std::function<void(std::exception_ptr)>> next;
    if (handler) {
        next = std::make_shared<const std::function<void(std::exception_ptr)>>(std::move(handler));
    }
    std::lock_guard lock(unobserved.mutex);
    unobserved.handler.swap(next);
}

namespace detail {

void ReportUnobservedTaskException(std::exception_ptr error) noexcept {
    try {
        auto& unobserved = Unobserved();
        // The copy keeps the handler alive while it runs even if another thread replaces it, and
        // calling it outside the lock lets it install a new handler itself.
        std::shared_ptr<const std::function<void(std::exception_ptr)>> handler;
        {
            std::lock_guard lock(unobserved.mutex);
            handler = unobserved.handler;
        }
        if (handler) {
            (*handler)(error);
        } else {
            WriteToStderr(error);
        }
    } catch (...) {
        // A failing handler has nowhere left to report to.
    }
}

std::exception_ptr MakeTaskCanceledException() {
    return std::make_exception_ptr(TaskCanceledException("Task cancelled."));
}

// --- TaskStateBase

TaskStateBase::~TaskStateBase() {
    // Cancellation is not reported, only real failures. Relaxed loads are enough because no other
    // owner is left at this point.
    if (completed_.load(std::memory_order_relaxed) && exception_ && !canceled_ &&
        !observed_.load(std::memory_order_relaxed)) {
        ReportUnobservedTaskException(exception_);
    }
}

void TaskStateBase::WaitForCompletion() const {
    if (IsCompleted()) {
        return;
    }
    std::unique_lock lock(mutex_);
    // Publish sets the flag while holding this mutex, so a completion cannot slip in between the
    // test and the wait.
    completedCv_.wait(lock, [&] { return completed_.load(std::memory_order_relaxed); });
}

// On false the continuation has not been moved from, so the caller still holds it and has to run
// it itself.
bool TaskStateBase::TryAddContinuation(std::function<void()>& continuation) {
    std::lock_guard lock(mutex_);
    if (completed_.load(std::memory_order_relaxed)) {
        return false;
    }
    continuations_.push_back(std::move(continuation));
    return true;
}

bool TaskStateBase::TrySetException(std::exception_ptr error) {
    if (!error) {
        throw ArgumentNullException("exception");
    }
    std::unique_lock lock(mutex_);
    if (claimed_) {
        return false;
    }
    SetExceptionLocked(std::move(error));
    claimed_ = true;
    Publish(std::move(lock));
    return true;
}

// Records the error without completing the state: waiters and continuations see nothing until
// PublishStored runs.
void TaskStateBase::StoreException(std::exception_ptr error) noexcept {
    std::lock_guard lock(mutex_);
    SetExceptionLocked(std::move(error));
}

void TaskStateBase::PublishStored() {
    std::unique_lock lock(mutex_);
    claimed_ = true;
    Publish(std::move(lock));
}

// Needs the mutex held and a non-null error, since rethrowing a null exception_ptr is undefined.
// Rethrowing is how the type is found: OperationCanceledException and types derived from it count
// as cancelled, anything else as a failure.
void TaskStateBase::SetExceptionLocked(std::exception_ptr error) noexcept {
    exception_ = std::move(error);
    try {
        std::rethrow_exception(exception_);
    } catch (const OperationCanceledException&) {
        canceled_ = true;
    } catch (...) {
        canceled_ = false;
    }
}

// Takes over the caller's held lock and releases it before notifying, because a continuation may
// come back to this state and lock the same mutex.
void TaskStateBase::Publish(std::unique_lock<std::mutex> lock) {
    completed_.store(true, std::memory_order_release);
    auto continuations = std::move(continuations_);
    continuations_.clear();
    lock.unlock();
    completedCv_.notify_all();
    for (auto& continuation : continuations) {
        // A throwing continuation is reported like an unobserved failure, so the ones after it
        // still run.
        try {
            continuation();
        } catch (...) {
            ReportUnobservedTaskException(std::current_exception());
        }
        // Drops the captured objects now instead of holding them until the whole list has run.
        continuation = nullptr;
    }
}

namespace {

// One pending delay: completed by its timer or cancelled through its token, whichever is first.
struct DelayOperation {
    std::shared_ptr<TaskState<void>> state = std::make_shared<TaskState<void>>();
    std::mutex mutex;
    CancellationTokenRegistration registration;
    WallClockTimer::Id timer = 0;

    void Fire() {
        // Does nothing if Cancel completed the state first; the Try calls decide the winner.
        state->TrySetResult();
        CancellationTokenRegistration registered;
        {
            std::lock_guard lock(mutex);
            registered = std::move(registration);
            timer = 0;
        }
        // Disposed outside the lock, because Cancel takes the same mutex and a Dispose that waited
        // for a running callback would deadlock.
        registered.Dispose();
    }

    void Cancel() {
        state->TrySetCanceled();
        WallClockTimer::Id pending;
        {
            std::lock_guard lock(mutex);
            // Zero means no wall-clock timer is known yet, or that Fire has already cleared it;
            // then there is nothing to cancel.
            pending = std::exchange(timer, 0);
        }
        if (pending != 0) {
            WallClockTimer::Instance().Cancel(pending);
        }
    }
};

} // namespace
} // namespace detail

// --- Task<void>

Task<void> Task<void>::CompletedTask() {
    auto state = std::make_shared<detail::TaskState<void>>();
    state->TrySetResult();
    return Task(std::move(state));
}

Task<void> Task<void>::FromException(std::exception_ptr error) {
    if (!error) {
        throw ArgumentNullException("exception");
    }
    auto state = std::make_shared<detail::TaskState<void>>();
    state->TrySetException(std::move(error));
    return Task(std::move(state));
}

Task<void> Task<void>::FromCanceled() {
    return FromException(detail::MakeTaskCanceledException());
}

Task<void> Task<void>::Delay(std::int64_t milliseconds, CancellationToken token) {
    if (milliseconds < -1) {
        throw ArgumentOutOfRangeException("millisecondsDelay",
                                          "The value needs to be either -1 (signifying an infinite timeout), "
                                          "0, or a positive integer.");
    }
    // Tested before the zero case, so a zero delay with a cancelled token ends cancelled, not
    // completed.
    if (token.IsCancellationRequested()) {
        return FromCanceled();
    }
    if (milliseconds == 0) {
        return CompletedTask();
    }
    auto op = std::make_shared<detail::DelayOperation>();
    Task task(op->state);
    if (token.CanBeCanceled()) {
        auto registration = token.Register([op] { op->Cancel(); });
        std::lock_guard lock(op->mutex);
        op->registration = std::move(registration);
    }
    // The token may have been cancelled while registering, so no timer is started for a finished
    // state. With -1 only the token can end the delay.
    if (op->state->IsCompleted() || milliseconds == -1) {
        return task;
    }

    // Frame timers may be scheduled only from the main thread, so other threads use the wall
    // clock. 1500 ms becomes Now() + 1.5.
    auto frames = MainThread::IsMainThread() ? MainThread::TimerSource() : nullptr;
    if (frames) {
        frames->Schedule(frames->Now() + static_cast<double>(milliseconds) / 1000.0, [op] { op->Fire(); });
        return task;
    }

    const auto due = detail::WallClockTimer::Clock::now() + std::chrono::milliseconds(milliseconds);
    auto& timer = detail::WallClockTimer::Instance();
    const auto id = timer.Schedule(due, [op] {
        try {
            // Hands completion to the pool, so continuations do not hold up the timer's callback.
            ThreadPool::Instance().Post([op] { op->Fire(); });
        } catch (const InvalidOperationException&) {
            op->Fire(); // the pool is gone at process exit
        }
    });
    if (id == 0) {
        op->Fire(); // the timer is gone at process exit
        return task;
    }
    bool cancelledMeanwhile;
    {
        std::lock_guard lock(op->mutex);
        op->timer = id;
        // A Cancel that ran before the id was stored found 0 and stopped no timer. Checking again
        // under the lock catches that case, and the timer is cancelled below.
        cancelledMeanwhile = op->state->IsCompleted();
    }
    if (cancelledMeanwhile) {
        timer.Cancel(id);
    }
    return task;
}

Task<void> Task<void>::WhenAll(std::vector<Task> tasks) {
    detail::CheckTasks(tasks);
    if (tasks.empty()) {
        return CompletedTask();
    }
    struct Join {
        std::mutex mutex;
        std::vector<std::exception_ptr> errors;
        // Elements of vector<bool> share storage, so even writes to different slots need the
        // mutex.
        std::vector<bool> canceled;
        std::size_t remaining = 0;
        std::shared_ptr<detail::TaskState<void>> result = std::make_shared<detail::TaskState<void>>();
    };
    auto join = std::make_shared<Join>();
    join->errors.resize(tasks.size());
    join->canceled.resize(tasks.size());
    // Set in full before the first registration, so a continuation that runs during the loop
    // cannot bring the count to zero early.
    join->remaining = tasks.size();
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        // A strong pointer would make the state own a continuation that owns the state, and a task
        // that never completes would never be freed.
        std::weak_ptr<detail::TaskState<void>> weak = tasks[i].SharedState();
        tasks[i].OnCompleted([join, i, weak] {
            auto state = weak.lock();
            if (!state) {
                return;
            }
            std::unique_lock lock(join->mutex);
            join->errors[i] = state->Exception();
            join->canceled[i] = state->IsCanceled();
            if (--join->remaining != 0) {
                return;
            }
            // The last input has reported, so the slots no longer change. Unlocking first keeps
            // the result's continuations from running under the join's mutex.
            lock.unlock();
            std::exception_ptr firstCanceled;
            // Goes by input order, not by time of completion, and a failure beats a cancellation:
            // for success, cancelled, failed the result carries the third task's error; with no
            // failure it takes the first cancellation.
            for (std::size_t k = 0; k < join->errors.size(); ++k) {
                if (join->errors[k] && !join->canceled[k]) {
                    join->result->TrySetException(join->errors[k]);
                    return;
                }
                if (join->errors[k] && !firstCanceled) {
                    firstCanceled = join->errors[k];
                }
            }
            if (firstCanceled) {
                join->result->TrySetException(firstCanceled);
            } else {
                join->result->TrySetResult();
            }
        });
    }
    return Task(join->result);
}

} // namespace Runtime
