#pragma once
// The producer side of a task that no coroutine runs: whoever holds the source completes the task
// once, from any thread. Copies share the same task.

#include "platform/runtime/Task.h"

namespace Runtime {

namespace detail {
[[noreturn]] inline void ThrowAlreadyCompleted() {
    throw InvalidOperationException(
        "An attempt was made to transition a task to a final state when it had already completed.");
}
} // namespace detail

template <class T>
class TaskCompletionSource {
public:
    TaskCompletionSource() : state_(std::make_shared<detail::TaskState<T>>()) {}

    Runtime::Task<T> Task() const { return Runtime::Task<T>(state_); }

    // The Set forms throw InvalidOperationException when the task has already completed; the Try
    // forms return false instead.
    template <class U = T>
    void SetResult(U&& value) {
        if (!TrySetResult(std::forward<U>(value))) {
            detail::ThrowAlreadyCompleted();
        }
    }
    template <class U = T>
    bool TrySetResult(U&& value) {
        return state_->TrySetResult(std::forward<U>(value));
    }

    void SetException(std::exception_ptr error) {
        if (!TrySetException(std::move(error))) {
            detail::ThrowAlreadyCompleted();
        }
    }
    bool TrySetException(std::exception_ptr error) { return state_->TrySetException(std::move(error)); }

    // Cancelled with TaskCanceledException ("Task cancelled.").
    void SetCanceled() {
        if (!TrySetCanceled()) {
            detail::ThrowAlreadyCompleted();
        }
    }
    bool TrySetCanceled() { return state_->TrySetCanceled(); }

private:
    std::shared_ptr<detail::TaskState<T>> state_;
};

template <>
class TaskCompletionSource<void> {
public:
    TaskCompletionSource() : state_(std::make_shared<detail::TaskState<void>>()) {}

    Runtime::Task<void> Task() const { return Runtime::Task<void>(state_); }

    void SetResult() {
        if (!TrySetResult()) {
            detail::ThrowAlreadyCompleted();
        }
    }
    bool TrySetResult() { return state_->TrySetResult(); }

    void SetException(std::exception_ptr error) {
        if (!TrySetException(std::move(error))) {
            detail::ThrowAlreadyCompleted();
        }
    }
    bool TrySetException(std::exception_ptr error) { return state_->TrySetException(std::move(error)); }

    void SetCanceled() {
        if (!TrySetCanceled()) {
            detail::ThrowAlreadyCompleted();
        }
    }
    bool TrySetCanceled() { return state_->TrySetCanceled(); }

private:
    std::shared_ptr<detail::TaskState<void>> state_;
};

} // namespace Runtime
