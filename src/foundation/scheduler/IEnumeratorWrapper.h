#pragma once
// Runs a per-frame routine with routines nested inside it as one engine routine and hands its
// outcome to an IEnumatorAwaiter:
//
//   IEnumeratorRoutine Loader::Load() {           // a member routine: its object shows in traces
//       co_yield Engine::WaitForSeconds{1};        // waits go to the engine
//       co_yield Step();                           // nested routines run first, in the same step
//       co_yield 42;                               // the routine's last value is its result
//   }
//   auto awaiter = std::make_shared<IEnumatorAwaiter<int>>();
//   IEnumeratorWrapper<int> wrapper(loader->Load(), awaiter);
//   behaviour->StartCoroutine(wrapper.Run());
//   int value = co_await *awaiter;                 // in a task
//
// An error in any nested routine ends the whole run and reaches the awaiter; when the routines
// that were running were made by member functions, the error is wrapped in one whose message
// names their objects' types, outermost first ("Vireo Coroutine Object Trace: A -> B").

#include <any>
#include <coroutine>
#include <exception>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "foundation/scheduler/IEnumatorAwaiter.h"
#include "platform/engine/AsyncOperation.h"
#include "platform/engine/Coroutine.h"
#include "platform/runtime/Exceptions.h"

class IEnumeratorRoutine;

// What a routine step yielded: null (next frame), an engine wait, a nested routine, or any other
// value (kept as the routine's current value; the engine takes it as "next frame").
using IEnumeratorValue =
    std::variant<std::monostate, Engine::WaitForEndOfFrame, Engine::WaitForFixedUpdate,
                 Engine::WaitForSeconds, Engine::WaitForSecondsRealtime, Engine::WaitUntil, Engine::WaitWhile,
                 std::shared_ptr<Engine::CustomYieldInstruction>, std::shared_ptr<Engine::AsyncOperation>,
                 std::shared_ptr<IEnumeratorRoutine>, std::any>;

// A per-frame routine that can be stepped by hand. A routine that is a member function remembers
// the type of the object it was called on (its creator).
class IEnumeratorRoutine {
public:
    struct promise_type {
        promise_type() = default;
        // Member-function routines get their object first. (A free routine whose first parameter
        // is an object reference is taken for one made by that object.)
        // (g++ 12 deduces Self as a reference here, hence the remove_cvref.)
        template <class Self, class... Args>
        promise_type(Self& self, Args&...) {
            if constexpr (std::is_class_v<std::remove_cvref_t<Self>>) {
                creator = &typeid(self);
            }
        }

        IEnumeratorRoutine get_return_object() {
            return IEnumeratorRoutine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { exception = std::current_exception(); }

        std::suspend_always yield_value(std::nullptr_t) {
            current = std::monostate{};
            return {};
        }
        std::suspend_always yield_value(IEnumeratorRoutine&& nested) {
            current = std::make_shared<IEnumeratorRoutine>(std::move(nested));
            return {};
        }
        template <class U>
        std::suspend_always yield_value(U&& value) {
            using V = std::remove_cvref_t<U>;
            if constexpr (std::is_same_v<V, Engine::WaitForNextFrame>) {
                current = std::monostate{};
            } else if constexpr (std::is_constructible_v<IEnumeratorValue, U&&> &&
                                 !std::is_same_v<V, std::any>) {
                current = std::forward<U>(value);
            } else if constexpr (requires { typename V::element_type; }) {
                using E = typename V::element_type;
                if constexpr (std::is_base_of_v<Engine::CustomYieldInstruction, E>) {
                    current = std::shared_ptr<Engine::CustomYieldInstruction>(std::forward<U>(value));
                } else if constexpr (std::is_base_of_v<Engine::AsyncOperation, E>) {
                    current = std::shared_ptr<Engine::AsyncOperation>(std::forward<U>(value));
                } else {
                    current = std::any(std::forward<U>(value));
                }
            } else {
                current = std::any(std::forward<U>(value));
            }
            return {};
        }

        template <class U>
        void await_transform(U&&) = delete;

        IEnumeratorValue current;
        std::exception_ptr exception;
        const std::type_info* creator = nullptr;
    };

    IEnumeratorRoutine() = default;
    IEnumeratorRoutine(IEnumeratorRoutine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    IEnumeratorRoutine& operator=(IEnumeratorRoutine&& other) noexcept;
    IEnumeratorRoutine(const IEnumeratorRoutine&) = delete;
    IEnumeratorRoutine& operator=(const IEnumeratorRoutine&) = delete;
    ~IEnumeratorRoutine();

    explicit operator bool() const { return static_cast<bool>(handle_); }

    // Runs the next step: true when it yielded, false when the routine has ended (or is empty).
    // What the step threw is thrown here.
    bool MoveNext();
    // The value the latest step yielded; after the end, the last one (null when none).
    const IEnumeratorValue& Current() const;
    // The type of the object a member-function routine was called on, or null.
    const std::type_info* Creator() const { return handle_ ? handle_.promise().creator : nullptr; }

private:
    explicit IEnumeratorRoutine(std::coroutine_handle<promise_type> handle) : handle_(handle) {}

    std::coroutine_handle<promise_type> handle_;
};

namespace IEnumeratorWrapperDetail {
// Creator types of the routines, top of the stack first; equal neighbours once; outermost first.
std::vector<const std::type_info*>
ObjectTrace(const std::vector<std::shared_ptr<IEnumeratorRoutine>>& topFirst);
std::string ObjectTraceMessage(const std::vector<const std::type_info*>& types);
} // namespace IEnumeratorWrapperDetail

template <class T>
class IEnumeratorWrapper {
public:
    IEnumeratorWrapper(IEnumeratorRoutine outer, std::shared_ptr<IEnumatorAwaiter<T>> awaiter)
        : state_(std::make_shared<State>()) {
        state_->_awaiter = std::move(awaiter);
        state_->_processStack.push_back(std::make_shared<IEnumeratorRoutine>(std::move(outer)));
    }

    // The engine routine that steps the routines; start it once on a behaviour.
    Engine::Coroutine Run() { return RunSteps(state_); }

    static std::vector<const std::type_info*>
    GenerateObjectTrace(const std::vector<std::shared_ptr<IEnumeratorRoutine>>& topFirst) {
        return IEnumeratorWrapperDetail::ObjectTrace(topFirst);
    }
    static std::string GenerateObjectTraceMessage(const std::vector<const std::type_info*>& types) {
        return IEnumeratorWrapperDetail::ObjectTraceMessage(types);
    }

private:
    struct State {
        std::shared_ptr<IEnumatorAwaiter<T>> _awaiter;
        // Back is the top.
        std::vector<std::shared_ptr<IEnumeratorRoutine>> _processStack;
    };

    // Advances the stack until a wait value for the engine comes up (true, in `wait`) or the run
    // has ended and the awaiter is completed (false).
    static bool Advance(State& s, IEnumeratorValue& wait) {
        for (;;) {
            auto top = s._processStack.back();
            bool more = false;
            try {
                more = top->MoveNext();
            } catch (...) {
                auto error = std::current_exception();
                std::vector<std::shared_ptr<IEnumeratorRoutine>> topFirst(s._processStack.rbegin(),
                                                                          s._processStack.rend());
                auto trace = GenerateObjectTrace(topFirst);
                if (!trace.empty()) {
                    error =
                        std::make_exception_ptr(Runtime::Exception(GenerateObjectTraceMessage(trace), error));
                }
                s._processStack.clear();
                if (s._awaiter) {
                    s._awaiter->Complete(T{}, error);
                }
                return false;
            }
            const IEnumeratorValue& value = top->Current();
            if (!more) {
                s._processStack.pop_back();
                if (s._processStack.empty()) {
                    CompleteWith(s, value);
                    return false;
                }
            }
            if (const auto* nested = std::get_if<std::shared_ptr<IEnumeratorRoutine>>(&value)) {
                s._processStack.push_back(*nested);
                continue;
            }
            wait = value;
            return true;
        }
    }

    // The outer routine's last value as the result: a T, or null for an empty T; anything else is
    // an InvalidCastException for the awaiter.
    static void CompleteWith(State& s, const IEnumeratorValue& last) {
        if (!s._awaiter) {
            return;
        }
        if (const auto* boxed = std::get_if<std::any>(&last)) {
            if (const T* value = std::any_cast<T>(boxed)) {
                s._awaiter->Complete(*value, nullptr);
                return;
            }
        } else if (std::holds_alternative<std::monostate>(last)) {
            s._awaiter->Complete(T{}, nullptr);
            return;
        }
        s._awaiter->Complete(T{}, std::make_exception_ptr(Runtime::InvalidCastException(
                                      "The value is not of the expected type.")));
    }

    static Engine::Coroutine RunSteps(std::shared_ptr<State> s) {
        IEnumeratorValue wait;
        while (Advance(*s, wait)) {
            if (auto* v = std::get_if<Engine::WaitForEndOfFrame>(&wait)) {
                Engine::WaitForEndOfFrame instruction = *v;
                co_yield instruction;
            } else if (auto* v = std::get_if<Engine::WaitForFixedUpdate>(&wait)) {
                Engine::WaitForFixedUpdate instruction = *v;
                co_yield instruction;
            } else if (auto* v = std::get_if<Engine::WaitForSeconds>(&wait)) {
                Engine::WaitForSeconds instruction = *v;
                co_yield instruction;
            } else if (auto* v = std::get_if<Engine::WaitForSecondsRealtime>(&wait)) {
                Engine::WaitForSecondsRealtime instruction = *v;
                co_yield instruction;
            } else if (auto* v = std::get_if<Engine::WaitUntil>(&wait)) {
                Engine::WaitUntil instruction = *v;
                co_yield instruction;
            } else if (auto* v = std::get_if<Engine::WaitWhile>(&wait)) {
                Engine::WaitWhile instruction = *v;
                co_yield instruction;
            } else if (auto* v = std::get_if<std::shared_ptr<Engine::CustomYieldInstruction>>(&wait)) {
                std::shared_ptr<Engine::CustomYieldInstruction> instruction = *v;
                co_yield instruction;
            } else if (auto* v = std::get_if<std::shared_ptr<Engine::AsyncOperation>>(&wait)) {
                std::shared_ptr<Engine::AsyncOperation> instruction = *v;
                co_yield instruction;
            } else {
                co_yield nullptr;
            }
        }
    }

    std::shared_ptr<State> state_;
};
