#pragma once
// An awaitable result of a per-frame routine run by IEnumeratorWrapper: Complete(result, error)
// may come from any thread; the awaiting code always goes on on the main thread, exactly once,
// whether it started waiting before or after the completion.

#include <coroutine>
#include <exception>
#include <functional>
#include <mutex>
#include <utility>

#include "platform/runtime/MainThread.h"

template <class T>
class IEnumatorAwaiter {
public:
    bool IsCompleted() const {
        std::lock_guard lock(mutex_);
        return _isDone;
    }

    // The result, or the routine's error raised again (the same exception object).
    T GetResult() const {
        std::lock_guard lock(mutex_);
        if (_exception) {
            std::rethrow_exception(_exception);
        }
        return _result;
    }

    // Completes once: later calls are ignored. A stored continuation runs on the main thread.
    void Complete(T result, std::exception_ptr exception) {
        std::function<void()> continuation;
        {
            std::lock_guard lock(mutex_);
            if (_isDone) {
                return;
            }
            _result = std::move(result);
            _exception = std::move(exception);
            _isDone = true;
            continuation = std::exchange(_continuation, nullptr);
        }
        if (continuation) {
            RunOnVireoScheduler(std::move(continuation));
        }
    }

    // Calls `handler` at once on the main thread; from any other thread posts it there.
    static void RunOnVireoScheduler(std::function<void()> handler) {
        if (Runtime::MainThread::IsMainThread()) {
            handler();
        } else {
            Runtime::MainThread::Post(std::move(handler));
        }
    }

    // Keeps the continuation (replacing an earlier one) until Complete; after Complete it runs at
    // once (on the main thread).
    void OnCompleted(std::function<void()> continuation) {
        {
            std::lock_guard lock(mutex_);
            if (!_isDone) {
                _continuation = std::move(continuation);
                return;
            }
        }
        if (continuation) {
            RunOnVireoScheduler(std::move(continuation));
        }
    }

    // The language's awaiter protocol: `T value = co_await awaiter;` (the awaiter must outlive the
    // wait).
    struct Awaiter {
        IEnumatorAwaiter* self;
        bool await_ready() const { return self->IsCompleted(); }
        void await_suspend(std::coroutine_handle<> handle) {
            self->OnCompleted([handle] { handle.resume(); });
        }
        T await_resume() const { return self->GetResult(); }
    };
    Awaiter operator co_await() { return Awaiter{this}; }

private:
    mutable std::mutex mutex_;
    bool _isDone = false;
    std::exception_ptr _exception;
    std::function<void()> _continuation;
    T _result{};
};
