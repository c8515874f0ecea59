#pragma once
// The one response type of the request module: made empty, filled once by the request (with a
// result or an exception, and a code), then done. Filling stores everything before it marks the
// response done, so a reader on another thread that sees IsDone() also sees the outcome; Complete
// is raised on the thread that fills it.

#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

#include "net/Request.h"
#include "platform/runtime/Event.h"

namespace Orbina::Net::Default {

template <class T>
class Response : public Request::IResponse<T> {
public:
    using Handler = App::Util::IYieldableAndAwaitable::Handler;

    void AddComplete(Handler handler) override { _complete.Add(std::move(handler)); }
    void RemoveComplete(const Handler& handler) override { _complete.Remove(handler); }
    bool IsDone() const override { return _isDone.load(std::memory_order_acquire); }

    std::int32_t Code() const override {
        std::lock_guard lock(_mutex);
        return _code;
    }
    std::optional<T> Result() const override {
        std::lock_guard lock(_mutex);
        return _result;
    }
    std::exception_ptr Exception() const override {
        std::lock_guard lock(_mutex);
        return _exception;
    }

    void SetResult(T result, std::int32_t code) {
        {
            std::lock_guard lock(_mutex);
            _result = std::move(result);
            _code = code;
            _exception = nullptr;
        }
        _isDone.store(true, std::memory_order_release);
        _complete.Raise();
    }
    void SetResult(std::exception_ptr exception, std::int32_t code) {
        {
            std::lock_guard lock(_mutex);
            _result.reset();
            _code = code;
            _exception = std::move(exception);
        }
        _isDone.store(true, std::memory_order_release);
        _complete.Raise();
    }

private:
    Runtime::Event<> _complete;
    std::atomic<bool> _isDone{false};
    mutable std::mutex _mutex;
    std::int32_t _code = 0;
    std::optional<T> _result;
    std::exception_ptr _exception;
};

} // namespace Orbina::Net::Default
