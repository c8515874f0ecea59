#pragma once
// Per-frame routines: a function declared `Engine::Coroutine Foo()` runs step by step, one step per
// `co_yield`, and the CoroutineRunner resumes it at the frame phase the yielded instruction names:
//
//   co_yield nullptr;                        // or WaitForNextFrame{}: after Update of the next frame
//   co_yield WaitForEndOfFrame{};            // after rendering of this frame
//   co_yield WaitForFixedUpdate{};           // after the next fixed step
//   co_yield WaitForSeconds{0.5};            // 0.5 s of scaled time from now, checked after Update
//   co_yield WaitForSecondsRealtime{0.5};    // the same on the unscaled clock
//   co_yield WaitUntil{[&] { return ok; }};  // polled after Update, from the next frame on
//   co_yield WaitWhile{[&] { return busy; }};
//   co_yield Other();                        // a nested routine: runs to its end first
//   co_yield operation;                      // shared_ptr to an AsyncOperation, a
//                                            // CustomYieldInstruction or anything with IsDone()
//
// A null pointer or an empty routine yielded is the same as nullptr (next frame). Routines are
// lazy: nothing runs until the runner starts them. They cannot co_await (tasks resume on their own
// schedule, which a frame routine must not be tied to).
//
// Compiler caveat (g++ 12), as for co_await (see Runtime::Task): a lambda that captures by value,
// or an aggregate temporary (`S{...}`) holding something with a destructor, created inside the
// operand of a co_yield is destroyed twice; a captured shared_ptr then loses one reference too
// many. Capturing by reference, as above, is safe; otherwise name the instruction first:
//     WaitUntil done([request] { return request->IsDone(); });
//     co_yield std::move(done);          // not: co_yield WaitUntil([request] { ... });

#include <concepts>
#include <coroutine>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/engine/AsyncOperation.h"
#include "platform/runtime/TypeRegistry.h"

namespace Engine {

struct WaitForNextFrame {};
struct WaitForEndOfFrame {};
struct WaitForFixedUpdate {};

struct WaitForSeconds {
    explicit WaitForSeconds(double s) : seconds(s) {}
    double seconds;
};

struct WaitForSecondsRealtime {
    explicit WaitForSecondsRealtime(double s) : seconds(s) {}
    double seconds;
};

// Goes on in the first frame (after Update) in which the predicate is true. A null predicate is an
// ArgumentNullException.
struct WaitUntil {
    explicit WaitUntil(std::function<bool()> predicate);
    std::function<bool()> predicate;
};

// Goes on in the first frame (after Update) in which the predicate is false.
struct WaitWhile {
    explicit WaitWhile(std::function<bool()> predicate);
    std::function<bool()> predicate;
};

// A wait of one's own: KeepWaiting() is polled once a frame, after Update, from the frame after the
// yield on; the routine goes on at the first poll that answers false.
class CustomYieldInstruction {
public:
    virtual ~CustomYieldInstruction() = default;
    virtual bool KeepWaiting() = 0;
};

class Coroutine;
class CoroutineRunner;

namespace CoroutineDetail {

// A wait on something polled through IsDone().
struct PollDone {
    std::function<bool()> isDone;
};

struct Promise;

} // namespace CoroutineDetail

class Coroutine {
public:
    using promise_type = CoroutineDetail::Promise;

    Coroutine() = default;
    Coroutine(Coroutine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Coroutine& operator=(Coroutine&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;
    ~Coroutine() { Reset(); }

    // False for a default-constructed or moved-from routine.
    explicit operator bool() const { return static_cast<bool>(handle_); }

private:
    friend struct CoroutineDetail::Promise;
    friend class CoroutineRunner;

    explicit Coroutine(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
    void Reset();

    std::coroutine_handle<promise_type> handle_;
};

namespace CoroutineDetail {

// What a step yielded; std::monostate is "next frame".
using Instruction =
    std::variant<std::monostate, WaitForEndOfFrame, WaitForFixedUpdate, WaitForSeconds,
                 WaitForSecondsRealtime, WaitUntil, WaitWhile, Coroutine,
                 std::shared_ptr<CustomYieldInstruction>, std::shared_ptr<AsyncOperation>, PollDone>;

template <class T>
concept HasIsDone = requires(const T& t) {
    { t.IsDone() } -> std::convertible_to<bool>;
};

struct Promise {
    Instruction current;
    std::exception_ptr exception;

    Coroutine get_return_object() { return Coroutine(std::coroutine_handle<Promise>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { exception = std::current_exception(); }

    std::suspend_always yield_value(std::nullptr_t) {
        current = std::monostate{};
        return {};
    }
    std::suspend_always yield_value(WaitForNextFrame) {
        current = std::monostate{};
        return {};
    }
    template <class T>
    requires std::same_as<T, WaitForEndOfFrame> || std::same_as<T, WaitForFixedUpdate> ||
        std::same_as<T, WaitForSeconds> || std::same_as<T, WaitForSecondsRealtime> ||
        std::same_as<T, WaitUntil> || std::same_as<T, WaitWhile>
            std::suspend_always yield_value(T instruction) {
        current = std::move(instruction);
        return {};
    }
    std::suspend_always yield_value(Coroutine&& nested) {
        if (nested) {
            current = std::move(nested);
        } else {
            current = std::monostate{};
        }
        return {};
    }
    template <class T>
    std::suspend_always yield_value(std::shared_ptr<T> waitable) {
        if (!waitable) {
            current = std::monostate{};
        } else if constexpr (std::is_base_of_v<CustomYieldInstruction, T>) {
            current = std::shared_ptr<CustomYieldInstruction>(std::move(waitable));
        } else if constexpr (std::is_base_of_v<AsyncOperation, T>) {
            current = std::shared_ptr<AsyncOperation>(std::move(waitable));
        } else if constexpr (HasIsDone<T>) {
            current = PollDone{[w = std::move(waitable)] {
                return static_cast<bool>(w->IsDone());
            }};
        } else {
            static_assert(HasIsDone<T>, "a routine can wait only on something it can poll");
        }
        return {};
    }

    // Frame routines never co_await.
    template <class T>
    void await_transform(T&&) = delete;
};

} // namespace CoroutineDetail

inline void Coroutine::Reset() {
    if (handle_) {
        std::exchange(handle_, {}).destroy();
    }
}

} // namespace Engine

namespace Engine {
// Scripts hold a routine as an opaque object (it can run once, so it moves rather than copies).
ORBINA_TYPE(Coroutine, "System.Collections.IEnumerator", "orbina_runtime") {}
} // namespace Engine

namespace Runtime {
template <>
struct ScriptTraits<Engine::Coroutine> {
    static Engine::Coroutine Read(ScriptStack& s, int i) {
        auto held = s.ToInstance(i, TypeOf<Engine::Coroutine>());
        if (!held)
            return {};
        return std::move(*static_cast<Engine::Coroutine*>(held.get()));
    }
    static void Push(ScriptStack& s, Engine::Coroutine&& v) {
        s.PushInstance(std::make_shared<Engine::Coroutine>(std::move(v)), TypeOf<Engine::Coroutine>(),
                       nullptr, nullptr);
    }
    static int Match(ScriptStack& s, int i) { return s.MatchInstance(i, TypeOf<Engine::Coroutine>()); }
};
} // namespace Runtime
