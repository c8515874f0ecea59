#pragma once
// A long operation that asynchronous code can await and a per-frame routine can wait on.
//
// The contract every implementer keeps: IsDone() turns true (and stays true) before Complete is
// raised, and IsDone() and the handler list may be read from any thread. With it, awaiting never
// misses the completion even when another thread finishes the operation meanwhile: the awaiter
// subscribes, then looks at IsDone() again, and a run-once flag lets exactly one of the two paths
// (the Complete handler, or the second look) go on.
//
//   co_await operation;                       // in a Runtime::Task, for shared_ptr<Op>; resumes on
//                                             // the thread that raises Complete (or at once)
//   co_yield Yield(operation);                // in an Engine::Coroutine: goes on the first frame
//                                             // the operation is done

#include <atomic>
#include <coroutine>
#include <functional>
#include <memory>
#include <type_traits>

#include "platform/engine/Coroutine.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::App::Util {

class IYieldableAndAwaitable {
public:
    using Handler = Runtime::Delegate<void()>;

    virtual ~IYieldableAndAwaitable() = default;
    // The event raised (once) when the operation finishes.
    virtual void AddComplete(Handler handler) = 0;
    virtual void RemoveComplete(const Handler& handler) = 0;
    virtual bool IsDone() const = 0;
};

class GeneralAwaiter {
public:
    explicit GeneralAwaiter(std::shared_ptr<IYieldableAndAwaitable> yaa) : _yaa(std::move(yaa)) {}
    virtual ~GeneralAwaiter() = default;

    // The operation is done. A null operation counts as done.
    bool IsCompleted() const { return !_yaa || _yaa->IsDone(); }
    // Runs `continuation` once: at once when the operation is done, else on the thread that raises
    // its Complete event.
    virtual void OnCompleted(std::function<void()> continuation);
    // The awaited operation, from which the caller reads its outcome.
    std::shared_ptr<IYieldableAndAwaitable> GetResult() const { return _yaa; }
    // The operation as a T: null for a null operation, an InvalidCastException when it is no T.
    template <class T>
    std::shared_ptr<T> GetResultT() const {
        if (!_yaa) {
            return nullptr;
        }
        auto typed = std::dynamic_pointer_cast<T>(_yaa);
        if (!typed) {
            throw Runtime::InvalidCastException("The value is not of the expected type.");
        }
        return typed;
    }

    // The language's awaiter protocol.
    bool await_ready() const { return IsCompleted(); }
    bool await_suspend(std::coroutine_handle<> handle);
    std::shared_ptr<IYieldableAndAwaitable> await_resume() const { return _yaa; }

private:
    // Subscribes `continuation` through a run-once guard and looks at IsDone() again; true when
    // that second look won the guard, so the caller must go on itself (the handler never will).
    static bool SubscribeOnce(const std::shared_ptr<IYieldableAndAwaitable>& yaa,
                              std::function<void()> continuation);

    std::shared_ptr<IYieldableAndAwaitable> _yaa;
};

// A wait of a per-frame routine on the operation: over in the first frame in which it is done.
class GeneralYielder : public Engine::CustomYieldInstruction {
public:
    explicit GeneralYielder(std::shared_ptr<IYieldableAndAwaitable> yaa) : _yaa(std::move(yaa)) {}
    bool KeepWaiting() override { return _yaa && !_yaa->IsDone(); }

private:
    std::shared_ptr<IYieldableAndAwaitable> _yaa;
};

class IYieldableAndAwaitableExtensions {
public:
    static GeneralAwaiter GetAwaiter(std::shared_ptr<IYieldableAndAwaitable> yaa) {
        return GeneralAwaiter(std::move(yaa));
    }
    static std::shared_ptr<GeneralYielder> Yield(std::shared_ptr<IYieldableAndAwaitable> yaa) {
        return std::make_shared<GeneralYielder>(std::move(yaa));
    }
};

inline GeneralAwaiter GetAwaiter(std::shared_ptr<IYieldableAndAwaitable> yaa) {
    return IYieldableAndAwaitableExtensions::GetAwaiter(std::move(yaa));
}
inline std::shared_ptr<GeneralYielder> Yield(std::shared_ptr<IYieldableAndAwaitable> yaa) {
    return IYieldableAndAwaitableExtensions::Yield(std::move(yaa));
}

// `co_await op` for a shared_ptr to any implementer (found through the implementer's base).
template <class T>
requires std::is_base_of_v<IYieldableAndAwaitable, T>
    GeneralAwaiter operator co_await(std::shared_ptr<T> yaa) {
    return GeneralAwaiter(std::move(yaa));
}

} // namespace Orbina::App::Util
