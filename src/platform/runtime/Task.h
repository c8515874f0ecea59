#pragma once
// Tasks: C++20 coroutines that start eagerly (the body runs on the caller's thread until its first
// suspension) and complete once, with a value or an exception.
//
// Where an awaiting coroutine resumes:
//   - the awaited task is already complete: inline, without suspending;
//   - awaited on the main thread: on the main thread, inline when the task completes there, else
//     through MainThread::Post;
//   - awaited off the main thread: inline on the thread that completes the task.
// An exception thrown in a task is kept and rethrown where the task is awaited (or by Result/Wait).
// A faulted task whose exception nobody observed (awaited, Result, Wait, Exception) is reported to
// the unobserved task exception handler when its last Task object and its coroutine are gone;
// cancelled tasks are not reported.
//
// Task objects are cheap handles: copies refer to the same task. A coroutine suspended on something
// that never completes keeps its frame alive.
//
// Compiler caveat (g++ 12): a lambda that captures by value, or an aggregate temporary (`S{...}`),
// created inside the operand of a co_await is destroyed twice, and an initializer list there does
// not compile. Bind such arguments to a local first:
//     auto work = [data] { ... };
//     co_await Task<>::Run(work);        // not: co_await Task<>::Run([data] { ... });

#include "platform/runtime/Cancellation.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/MainThread.h"
#include "platform/runtime/ThreadPool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace Runtime {

template <class T = void>
class Task;
template <class T = void>
class TaskCompletionSource;

// Handler for exceptions of faulted tasks nobody observed (and of exceptions escaping pool work and
// completion callbacks). It may be called on any thread. An empty function restores the default,
// which writes the exception's text to stderr.
void SetUnobservedTaskExceptionHandler(std::function<void(std::exception_ptr)> handler);

namespace detail {

void ReportUnobservedTaskException(std::exception_ptr error) noexcept;
std::exception_ptr MakeTaskCanceledException();

// The completion state shared by a task's handles, its coroutine and its completion source.
class TaskStateBase {
public:
    TaskStateBase() = default;
    TaskStateBase(const TaskStateBase&) = delete;
    TaskStateBase& operator=(const TaskStateBase&) = delete;
    ~TaskStateBase();

    // The fields read below are written once, before `completed_` is released, and never after.
    bool IsCompleted() const noexcept { return completed_.load(std::memory_order_acquire); }
    bool IsFaulted() const noexcept { return IsCompleted() && exception_ && !canceled_; }
    bool IsCanceled() const noexcept { return IsCompleted() && canceled_; }
    bool IsCompletedSuccessfully() const noexcept { return IsCompleted() && !exception_; }
    std::exception_ptr Exception() noexcept {
        MarkObserved();
        return IsCompleted() ? exception_ : nullptr;
    }
    void MarkObserved() noexcept { observed_.store(true, std::memory_order_relaxed); }

    void WaitForCompletion() const;
    // Requires completion. Rethrows the task's exception, if any.
    void ThrowIfFaulted() {
        MarkObserved();
        if (exception_) {
            std::rethrow_exception(exception_);
        }
    }

    // Keeps `continuation` to run on the completing thread; false (and `continuation` left as it
    // was) when the task is already complete.
    bool TryAddContinuation(std::function<void()>& continuation);

    bool TrySetException(std::exception_ptr error);
    bool TrySetCanceled() { return TrySetException(MakeTaskCanceledException()); }

    // A coroutine stores its outcome first and publishes it once its frame is gone.
    void StoreException(std::exception_ptr error) noexcept;
    void PublishStored();

protected:
    void SetExceptionLocked(std::exception_ptr error) noexcept;
    // Marks the task complete, wakes waiters and runs the continuations (after unlocking).
    void Publish(std::unique_lock<std::mutex> lock);

    mutable std::mutex mutex_;
    mutable std::condition_variable completedCv_;
    std::atomic<bool> completed_{false};
    std::atomic<bool> observed_{false};
    bool claimed_ = false; // an outcome has been chosen (under mutex_)
    bool canceled_ = false;
    std::exception_ptr exception_;
    std::vector<std::function<void()>> continuations_;
};

template <class T>
class TaskState : public TaskStateBase {
public:
    template <class U>
    bool TrySetResult(U&& value) {
        std::unique_lock lock(mutex_);
        if (claimed_) {
            return false;
        }
        value_.emplace(std::forward<U>(value));
        claimed_ = true;
        Publish(std::move(lock));
        return true;
    }
    template <class U>
    void StoreValue(U&& value) {
        std::lock_guard lock(mutex_);
        value_.emplace(std::forward<U>(value));
    }
    // Requires completion.
    const T& ResultRef() {
        ThrowIfFaulted();
        return *value_;
    }
    // Requires completion. A copy for each awaiter; a move-only value moves to its one awaiter.
    T TakeResult() {
        ThrowIfFaulted();
        if constexpr (std::is_copy_constructible_v<T>) {
            return *value_;
        } else {
            return std::move(*value_);
        }
    }

private:
    std::optional<T> value_;
};

template <>
class TaskState<void> : public TaskStateBase {
public:
    bool TrySetResult() {
        std::unique_lock lock(mutex_);
        if (claimed_) {
            return false;
        }
        claimed_ = true;
        Publish(std::move(lock));
        return true;
    }
    void TakeResult() { ThrowIfFaulted(); }
};

template <class T>
class TaskAwaiter {
public:
    explicit TaskAwaiter(std::shared_ptr<TaskState<T>> state) : state_(std::move(state)) {}

    bool await_ready() const noexcept { return state_->IsCompleted(); }

    bool await_suspend(std::coroutine_handle<> handle) {
        // Once the continuation is in, another thread may resume the coroutine and destroy this
        // awaiter; the local keeps the state alive until this call has returned.
        auto state = state_;
        const bool onMain = MainThread::IsMainThread();
        std::function<void()> resume = [handle, onMain] {
            if (onMain && !MainThread::IsMainThread()) {
                MainThread::Post([handle] { handle.resume(); });
            } else {
                handle.resume();
            }
        };
        return state->TryAddContinuation(resume);
    }

    T await_resume() { return state_->TakeResult(); }

private:
    std::shared_ptr<TaskState<T>> state_;
};

template <class T>
class TaskPromiseBase {
public:
    TaskPromiseBase() : state_(std::make_shared<TaskState<T>>()) {}

    std::suspend_never initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class Promise>
        void await_suspend(std::coroutine_handle<Promise> handle) noexcept {
            // The frame (with the coroutine's parameters) is gone before anyone sees the outcome.
            auto state = std::move(handle.promise().state_);
            handle.destroy();
            state->PublishStored();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }

    void unhandled_exception() noexcept { state_->StoreException(std::current_exception()); }

protected:
    std::shared_ptr<TaskState<T>> state_;
};

template <class T>
class TaskPromise : public TaskPromiseBase<T> {
public:
    Task<T> get_return_object();
    template <class U = T>
    void return_value(U&& value) {
        this->state_->StoreValue(std::forward<U>(value));
    }
};

template <>
class TaskPromise<void> : public TaskPromiseBase<void> {
public:
    Task<void> get_return_object();
    void return_void() noexcept {}
};

// What Task<void> and Task<T> share.
template <class T>
class TaskBase {
public:
    bool IsCompleted() const { return Checked().IsCompleted(); }
    // Completed with an exception other than a cancellation.
    bool IsFaulted() const { return Checked().IsFaulted(); }
    // Completed with an OperationCanceledException (or a kind derived from it).
    bool IsCanceled() const { return Checked().IsCanceled(); }
    bool IsCompletedSuccessfully() const { return Checked().IsCompletedSuccessfully(); }
    // The exception the task completed with (a cancellation's too); null when none or not complete.
    std::exception_ptr Exception() const { return Checked().Exception(); }

    // Blocks until the task completes, then rethrows its exception, if any. For threads other than
    // the main thread, and tests: on the main thread it deadlocks when the task needs the main
    // thread to finish (a continuation posted there, a frame timer).
    void Wait() const {
        auto& state = Checked();
        state.WaitForCompletion();
        state.ThrowIfFaulted();
    }

    // Runs `callback` on the thread that completes the task, or at once when it is complete. Does not
    // observe a fault. An exception from a deferred callback goes to the unobserved task exception
    // handler; one from a callback run at once goes to the caller.
    void OnCompleted(std::function<void()> callback) const {
        if (!callback) {
            throw ArgumentNullException("callback");
        }
        if (!Checked().TryAddContinuation(callback)) {
            callback();
        }
    }

    TaskAwaiter<T> operator co_await() const {
        Checked();
        return TaskAwaiter<T>(state_);
    }

    // Handles are equal when they refer to the same task.
    friend bool operator==(const TaskBase&, const TaskBase&) = default;

    const std::shared_ptr<TaskState<T>>& SharedState() const noexcept { return state_; }

protected:
    TaskBase() = default;
    explicit TaskBase(std::shared_ptr<TaskState<T>> state) : state_(std::move(state)) {}

    TaskState<T>& Checked() const {
        if (!state_) {
            throw InvalidOperationException("The task handle is empty.");
        }
        return *state_;
    }

    std::shared_ptr<TaskState<T>> state_;
};

template <class R>
struct RunTraits {
    using Result = R;
    static constexpr bool kUnwrap = false;
};
template <class U>
struct RunTraits<Task<U>> {
    using Result = U;
    static constexpr bool kUnwrap = true;
};
template <class F>
using RunTraitsOf = RunTraits<std::remove_cvref_t<std::invoke_result_t<F&>>>;

struct ResumeOnThreadPool {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        ThreadPool::Instance().Post([handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

template <class F>
Task<typename RunTraitsOf<F>::Result> RunOnThreadPool(F fn);

} // namespace detail

template <class T>
class Task : public detail::TaskBase<T> {
public:
    using promise_type = detail::TaskPromise<T>;

    // An empty handle: every member but assignment throws InvalidOperationException.
    Task() = default;
    explicit Task(std::shared_ptr<detail::TaskState<T>> state) : detail::TaskBase<T>(std::move(state)) {}

    // Blocks like Wait() until complete (same main-thread caveat), then the value or the exception.
    const T& Result() const {
        auto& state = this->Checked();
        state.WaitForCompletion();
        return state.ResultRef();
    }

    static Task FromResult(T value) {
        auto state = std::make_shared<detail::TaskState<T>>();
        state->TrySetResult(std::move(value));
        return Task(std::move(state));
    }
    static Task FromException(std::exception_ptr error) {
        if (!error) {
            throw ArgumentNullException("exception");
        }
        auto state = std::make_shared<detail::TaskState<T>>();
        state->TrySetException(std::move(error));
        return Task(std::move(state));
    }
    // Cancelled with TaskCanceledException ("Task cancelled.").
    static Task FromCanceled() { return FromException(detail::MakeTaskCanceledException()); }
};

template <>
class Task<void> : public detail::TaskBase<void> {
public:
    using promise_type = detail::TaskPromise<void>;

    Task() = default;
    explicit Task(std::shared_ptr<detail::TaskState<void>> state)
        : detail::TaskBase<void>(std::move(state)) {}

    static Task CompletedTask();
    static Task FromException(std::exception_ptr error);
    static Task FromCanceled();

    template <class U>
    static Task<std::decay_t<U>> FromResult(U&& value) {
        return Task<std::decay_t<U>>::FromResult(std::forward<U>(value));
    }
    template <class U>
    requires(!std::is_void_v<U>) static Task<U> FromException(std::exception_ptr error) {
        return Task<U>::FromException(std::move(error));
    }
    template <class U>
    requires(!std::is_void_v<U>) static Task<U> FromCanceled() { return Task<U>::FromCanceled(); }

    // Runs `fn` on the thread pool. When `fn` returns a task, the result is that task's outcome.
    template <class F>
    static auto Run(F fn) {
        return detail::RunOnThreadPool(std::move(fn));
    }

    // Completes after `milliseconds` (-1: never; only the token ends it). On the main thread with a
    // frame timer source installed it runs on the engine's unscaled clock and completes inside a
    // frame; otherwise on the wall clock, completing on a pool thread. A cancelled token ends it as
    // cancelled at once. Throws ArgumentOutOfRangeException below -1.
    static Task Delay(std::int64_t milliseconds, CancellationToken token = {});
    template <class Rep, class Period>
    static Task Delay(std::chrono::duration<Rep, Period> delay, CancellationToken token = {}) {
        return Delay(static_cast<std::int64_t>(std::chrono::ceil<std::chrono::milliseconds>(delay).count()),
                     std::move(token));
    }

    // Completes when every task has: faulted with the first fault in list order when any faulted,
    // else cancelled when any was, else with the values in list order.
    template <class U>
    requires(!std::is_void_v<U>) static Task<std::vector<U>> WhenAll(std::vector<Task<U>> tasks);
    static Task WhenAll(std::vector<Task> tasks);

    // Completes with the first of `tasks` to complete (whatever its outcome). Throws
    // ArgumentException when `tasks` is empty.
    template <class U>
    static Task<Task<U>> WhenAny(std::vector<Task<U>> tasks);
};

// --- definitions

namespace detail {

template <class T>
Task<T> TaskPromise<T>::get_return_object() {
    return Task<T>(this->state_);
}

inline Task<void> TaskPromise<void>::get_return_object() {
    return Task<void>(this->state_);
}

template <class F>
Task<typename RunTraitsOf<F>::Result> RunOnThreadPool(F fn) {
    using Traits = RunTraitsOf<F>;
    co_await ResumeOnThreadPool{};
    if constexpr (Traits::kUnwrap) {
        if constexpr (std::is_void_v<typename Traits::Result>) {
            co_await fn();
        } else {
            co_return co_await fn();
        }
    } else if constexpr (std::is_void_v<typename Traits::Result>) {
        fn();
    } else {
        co_return fn();
    }
}

template <class U>
void CheckTasks(const std::vector<Task<U>>& tasks) {
    for (const auto& task : tasks) {
        if (!task.SharedState()) {
            throw ArgumentException("One of the tasks is empty.", "tasks");
        }
    }
}

// Outcomes gathered by WhenAll. The inner tasks' states are only referenced weakly, so a task that
// never completes does not keep the join (or itself) alive through its own continuation.
template <class U>
struct WhenAllJoin {
    explicit WhenAllJoin(std::size_t count)
        : values(count), errors(count), canceled(count, false), remaining(count) {}

    std::mutex mutex;
    std::vector<std::optional<U>> values;
    std::vector<std::exception_ptr> errors;
    std::vector<bool> canceled;
    std::size_t remaining;
    std::shared_ptr<TaskState<std::vector<U>>> result = std::make_shared<TaskState<std::vector<U>>>();

    void Complete(std::size_t index, TaskState<U>& state) {
        std::exception_ptr error = state.Exception();
        std::optional<U> value;
        if (!error) {
            value.emplace(state.TakeResult());
        }
        std::unique_lock lock(mutex);
        errors[index] = error;
        canceled[index] = state.IsCanceled();
        values[index] = std::move(value);
        if (--remaining != 0) {
            return;
        }
        lock.unlock();
        Finish();
    }

    void Finish() {
        std::exception_ptr firstCanceled;
        for (std::size_t i = 0; i < errors.size(); ++i) {
            if (errors[i] && !canceled[i]) {
                result->TrySetException(errors[i]);
                return;
            }
            if (errors[i] && !firstCanceled) {
                firstCanceled = errors[i];
            }
        }
        if (firstCanceled) {
            result->TrySetException(firstCanceled);
            return;
        }
        std::vector<U> all;
        all.reserve(values.size());
        for (auto& value : values) {
            all.push_back(std::move(*value));
        }
        result->TrySetResult(std::move(all));
    }
};

} // namespace detail

template <class U>
requires(!std::is_void_v<U>) Task<std::vector<U>> Task<void>::WhenAll(std::vector<Task<U>> tasks) {
    detail::CheckTasks(tasks);
    if (tasks.empty()) {
        return Task<std::vector<U>>::FromResult({});
    }
    auto join = std::make_shared<detail::WhenAllJoin<U>>(tasks.size());
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        std::weak_ptr<detail::TaskState<U>> weak = tasks[i].SharedState();
        tasks[i].OnCompleted([join, i, weak] {
            if (auto state = weak.lock()) {
                join->Complete(i, *state);
            }
        });
    }
    return Task<std::vector<U>>(join->result);
}

template <class U>
Task<Task<U>> Task<void>::WhenAny(std::vector<Task<U>> tasks) {
    detail::CheckTasks(tasks);
    if (tasks.empty()) {
        throw ArgumentException("No tasks were given.", "tasks");
    }
    auto result = std::make_shared<detail::TaskState<Task<U>>>();
    for (auto& task : tasks) {
        std::weak_ptr<detail::TaskState<U>> weak = task.SharedState();
        task.OnCompleted([result, weak] {
            if (auto state = weak.lock()) {
                result->TrySetResult(Task<U>(std::move(state)));
            }
        });
    }
    return Task<Task<U>>(std::move(result));
}

} // namespace Runtime
