#pragma once
// A callable with an identity, so that a handler added to an event can be removed again by an
// equal handler: copies of one delegate are equal, delegates bound to the same object and member
// function are equal, and a binding layer can give its own key (a Lua function's registry ref).

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

namespace Runtime {

struct DelegateKey {
    const void* target = nullptr;
    std::array<unsigned char, 2 * sizeof(void*)> method{};

    bool operator==(const DelegateKey&) const = default;
};

template <class Signature>
class Delegate;

template <class R, class... Args>
class Delegate<R(Args...)> {
public:
    using Function = std::function<R(Args...)>;

    Delegate() = default;
    Delegate(std::nullptr_t) {}
    // Identity is this delegate (and its copies).
    template <class F, class = std::enable_if_t<std::is_invocable_r_v<R, F&, Args...> &&
                                                !std::is_same_v<std::decay_t<F>, Delegate>>>
    Delegate(F&& f) : fn_(std::make_shared<const Function>(std::forward<F>(f))) {
        key_.target = fn_.get();
    }
    // Identity given by the caller.
    Delegate(Function f, DelegateKey key) : fn_(std::make_shared<const Function>(std::move(f))), key_(key) {}

    // Bound to an object's member function; equal to any other binding of the same pair.
    template <class T>
    static Delegate Bind(T* obj, R (T::*method)(Args...)) {
        DelegateKey key;
        key.target = obj;
        static_assert(sizeof(method) <= sizeof(key.method));
        std::memcpy(key.method.data(), &method, sizeof(method));
        return Delegate(
            [obj, method](Args... args) -> R { return (obj->*method)(std::forward<Args>(args)...); }, key);
    }

    R operator()(Args... args) const { return (*fn_)(std::forward<Args>(args)...); }
    explicit operator bool() const { return fn_ && static_cast<bool>(*fn_); }
    const DelegateKey& Key() const { return key_; }

    bool operator==(const Delegate& other) const {
        if (!fn_ || !other.fn_) {
            return !fn_ && !other.fn_;
        }
        return key_ == other.key_;
    }
    bool operator==(std::nullptr_t) const { return !fn_; }

private:
    std::shared_ptr<const Function> fn_;
    DelegateKey key_;
};

} // namespace Runtime
