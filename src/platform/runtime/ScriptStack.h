#pragma once
// The typed bridge between registered members and a script host (the Lua binding).
//
// A script host exposes its value stack through ScriptStack; every registered method,
// constructor, field, property and event gets, at registration, a thunk that reads its arguments
// from that stack and pushes its result with the exact C++ types (ScriptTraits<T>), so calls from
// scripts never box through Boxed on the hot path. Types without a typed form fall back to
// Boxed. Included by TypeRegistry.h; not meant to be included alone.
//
// An object type opts into "destroyed reads as nil" by a function found by argument-dependent
// lookup: `bool OrbinaScriptAlive(const T&)` (the engine declares it for its objects).

#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/runtime/Delegate.h"

namespace Runtime {

enum class ScriptValueKind : std::uint8_t {
    None, // no value at that index
    Nil,
    Bool,
    Integer,
    Number, // a floating-point number
    String,
    Instance, // an instance of a registered type
    Function,
    Table,
    Other,
};

using ScriptAliveFn = bool (*)(const void*);
class ScriptStack;

// A function of the script side held by C++. Each holder is a live callable of its machine.
class ScriptFunction {
public:
    virtual ~ScriptFunction() = default;
    // Calls the function with `argc` arguments that `push` puts on the stack it is given; when
    // `read` is set, it reads the first result at index 0 of the stack it is given. A script
    // error is thrown as an exception. Returns false, calling nothing, once the machine is closed.
    virtual bool Call(int argc, void (*push)(void*, ScriptStack&), void* pushContext,
                      void (*read)(void*, ScriptStack&), void* readContext) = 0;
    // Equal for every holder of the same script function.
    virtual DelegateKey Key() const = 0;
};

// Values at indices 0.. of a call's arguments (or of a call's results), and pushes of results.
class ScriptStack {
public:
    virtual int Count() = 0;
    virtual ScriptValueKind KindAt(int i) = 0;
    virtual bool ToBool(int i) = 0;
    // An integer value (a float with an integral value converts); other values throw.
    virtual std::int64_t ToInteger(int i) = 0;
    virtual double ToNumber(int i) = 0;
    // Text (nil gives empty); other values throw. Valid while the value is on the stack.
    virtual std::string_view ToString(int i) = 0;
    // The instance as `type` (a pointer to that sub-object, sharing ownership); null for nil;
    // anything else that is not convertible throws.
    virtual std::shared_ptr<void> ToInstance(int i, const TypeInfo& type) = 0;
    // How well the value fits `type`: 0 not at all, 1 nil, 2 assignable, 3 exactly.
    virtual int MatchInstance(int i, const TypeInfo& type) = 0;
    // The script function at i (null for nil); other values throw.
    virtual std::shared_ptr<ScriptFunction> ToFunction(int i) = 0;
    virtual Boxed ToBoxed(int i) = 0;
    // The registered type whose class the value at i is (a class as scripts reach it by name), or
    // null for any other value.
    virtual const TypeInfo* ToClass(int i) = 0;

    virtual void PushNil() = 0;
    virtual void PushBool(bool v) = 0;
    virtual void PushInteger(std::int64_t v) = 0;
    virtual void PushNumber(double v) = 0;
    virtual void PushString(std::string_view v) = 0;
    // `instance` points to an object of the registered type `type` (its most derived one);
    // `alive`, when set, tells with `aliveArg` whether the object still counts as existing.
    virtual void PushInstance(std::shared_ptr<void> instance, const TypeInfo& type, ScriptAliveFn alive,
                              const void* aliveArg) = 0;
    virtual void PushBoxed(const Boxed& v) = 0;
    // Pushes the class of a registered type.
    virtual void PushClass(const TypeInfo& type) = 0;

protected:
    ~ScriptStack() = default;
};

template <class T>
const TypeInfo& TypeOf();
[[noreturn]] void ThrowScriptArgument(std::string_view expected, int index);

namespace detail {
template <class T>
ScriptAliveFn ScriptAliveOf() {
    if constexpr (requires(const T& x) {
                      { OrbinaScriptAlive(x) } -> std::convertible_to<bool>;
                  }) {
        return [](const void* p) -> bool {
            return OrbinaScriptAlive(*static_cast<const T*>(p));
        };
    } else {
        return nullptr;
    }
}
} // namespace detail

// Fallback: through Boxed (any type the registry can box).
template <class T, class = void>
struct ScriptTraits {
    static T Read(ScriptStack& s, int i) { return Unbox<T>(s.ToBoxed(i)); }
    static void Push(ScriptStack& s, const T& v) { s.PushBoxed(Box<T>(v)); }
    static int Match(ScriptStack& s, int i) { return s.KindAt(i) == ScriptValueKind::None ? 0 : 1; }
};

template <>
struct ScriptTraits<bool> {
    static bool Read(ScriptStack& s, int i) { return s.ToBool(i); }
    static void Push(ScriptStack& s, bool v) { s.PushBool(v); }
    static int Match(ScriptStack& s, int i) {
        auto k = s.KindAt(i);
        return k == ScriptValueKind::Bool ? 3 : k == ScriptValueKind::Nil ? 1 : 0;
    }
};

template <class T>
struct ScriptTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static T Read(ScriptStack& s, int i) {
        std::int64_t v = s.ToInteger(i);
        if constexpr (std::is_unsigned_v<T> && sizeof(T) == 8) {
            return static_cast<T>(v);
        } else {
            if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                ThrowScriptArgument("a number in the parameter's range", i);
            return static_cast<T>(v);
        }
    }
    static void Push(ScriptStack& s, T v) { s.PushInteger(static_cast<std::int64_t>(v)); }
    static int Match(ScriptStack& s, int i) {
        auto k = s.KindAt(i);
        return k == ScriptValueKind::Integer ? 3 : k == ScriptValueKind::Number ? 1 : 0;
    }
};

template <class T>
struct ScriptTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static T Read(ScriptStack& s, int i) { return static_cast<T>(s.ToNumber(i)); }
    static void Push(ScriptStack& s, T v) { s.PushNumber(static_cast<double>(v)); }
    static int Match(ScriptStack& s, int i) {
        auto k = s.KindAt(i);
        return k == ScriptValueKind::Number ? 3 : k == ScriptValueKind::Integer ? 2 : 0;
    }
};

template <class E>
struct ScriptTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static E Read(ScriptStack& s, int i) { return static_cast<E>(s.ToInteger(i)); }
    static void Push(ScriptStack& s, E v) { s.PushInteger(static_cast<std::int64_t>(v)); }
    static int Match(ScriptStack& s, int i) { return s.KindAt(i) == ScriptValueKind::Integer ? 3 : 0; }
};

template <>
struct ScriptTraits<std::string> {
    static std::string Read(ScriptStack& s, int i) { return std::string(s.ToString(i)); }
    static void Push(ScriptStack& s, const std::string& v) { s.PushString(v); }
    static int Match(ScriptStack& s, int i) {
        auto k = s.KindAt(i);
        return k == ScriptValueKind::String ? 3 : k == ScriptValueKind::Nil ? 1 : 0;
    }
};

template <>
struct ScriptTraits<Boxed> {
    static Boxed Read(ScriptStack& s, int i) { return s.ToBoxed(i); }
    static void Push(ScriptStack& s, const Boxed& v) { s.PushBoxed(v); }
    static int Match(ScriptStack& s, int i) { return s.KindAt(i) == ScriptValueKind::None ? 0 : 1; }
};

template <class T>
struct ScriptTraits<std::optional<T>> {
    static std::optional<T> Read(ScriptStack& s, int i) {
        if (s.KindAt(i) == ScriptValueKind::Nil)
            return std::nullopt;
        return ScriptTraits<T>::Read(s, i);
    }
    static void Push(ScriptStack& s, const std::optional<T>& v) {
        if (v)
            ScriptTraits<T>::Push(s, *v);
        else
            s.PushNil();
    }
    static int Match(ScriptStack& s, int i) {
        return s.KindAt(i) == ScriptValueKind::Nil ? 2 : ScriptTraits<T>::Match(s, i);
    }
};

template <class T>
struct ScriptTraits<std::shared_ptr<T>> {
    using U = std::remove_cv_t<T>;
    static std::shared_ptr<T> Read(ScriptStack& s, int i) {
        return std::static_pointer_cast<T>(s.ToInstance(i, TypeOf<U>()));
    }
    static void Push(ScriptStack& s, const std::shared_ptr<T>& v) {
        if (!v) {
            s.PushNil();
            return;
        }
        U* raw = const_cast<U*>(v.get());
        if constexpr (std::is_polymorphic_v<U>) {
            if (const TypeInfo* dyn = TypeRegistry::Find(typeid(*v)); dyn && dyn != &TypeOf<U>()) {
                s.PushInstance(std::shared_ptr<void>(v, dynamic_cast<void*>(raw)), *dyn,
                               detail::ScriptAliveOf<U>(), raw);
                return;
            }
        }
        s.PushInstance(std::shared_ptr<void>(v, raw), TypeOf<U>(), detail::ScriptAliveOf<U>(), raw);
    }
    static int Match(ScriptStack& s, int i) { return s.MatchInstance(i, TypeOf<U>()); }
};

// Callables: a script function becomes a C++ callable (a live callable of its machine until the
// last copy goes); an instance of the callable type passes as it is.
namespace detail {
template <class R, class... A>
struct ScriptCallback {
    std::shared_ptr<ScriptFunction> fn;

    R operator()(A... a) const {
        std::tuple<const std::remove_cvref_t<A>&...> args(a...);
        auto push = [](void* ctx, ScriptStack& s) {
            std::apply(
                [&s](const auto&... v) { (ScriptTraits<std::remove_cvref_t<decltype(v)>>::Push(s, v), ...); },
                *static_cast<decltype(args)*>(ctx));
        };
        if constexpr (std::is_void_v<R>) {
            fn->Call(static_cast<int>(sizeof...(A)), push, &args, nullptr, nullptr);
        } else {
            using V = std::remove_cvref_t<R>;
            std::optional<V> result;
            fn->Call(
                static_cast<int>(sizeof...(A)), push, &args,
                [](void* ctx, ScriptStack& s) {
                    static_cast<std::optional<V>*>(ctx)->emplace(ScriptTraits<V>::Read(s, 0));
                },
                &result);
            if (result)
                return std::move(*result);
            if constexpr (std::is_default_constructible_v<V>)
                return V{};
            else
                throw InvalidOperationException("The script function gave no result.");
        }
    }
};

template <class C, class Make>
struct ScriptCallableTraits {
    static C Read(ScriptStack& s, int i) {
        switch (s.KindAt(i)) {
        case ScriptValueKind::Nil:
        case ScriptValueKind::None:
            return C();
        case ScriptValueKind::Function:
            return Make::From(s.ToFunction(i));
        default:
            if (auto p = s.ToInstance(i, TypeOf<C>()))
                return *static_cast<const C*>(p.get());
            return C();
        }
    }
    static void Push(ScriptStack& s, const C& v) {
        if (!v)
            s.PushNil();
        else
            s.PushInstance(std::make_shared<C>(v), TypeOf<C>(), nullptr, nullptr);
    }
    static int Match(ScriptStack& s, int i) {
        switch (s.KindAt(i)) {
        case ScriptValueKind::Function:
            return 3;
        case ScriptValueKind::Nil:
            return 1;
        case ScriptValueKind::Instance:
            return s.MatchInstance(i, TypeOf<C>());
        default:
            return 0;
        }
    }
};
template <class R, class... A>
struct MakeStdFunction {
    static std::function<R(A...)> From(std::shared_ptr<ScriptFunction> f) {
        return ScriptCallback<R, A...>{std::move(f)};
    }
};
template <class R, class... A>
struct MakeDelegate {
    static Delegate<R(A...)> From(std::shared_ptr<ScriptFunction> f) {
        DelegateKey key = f->Key();
        return Delegate<R(A...)>(ScriptCallback<R, A...>{std::move(f)}, key);
    }
};
} // namespace detail

template <class R, class... A>
struct ScriptTraits<std::function<R(A...)>>
    : detail::ScriptCallableTraits<std::function<R(A...)>, detail::MakeStdFunction<R, A...>> {};
template <class R, class... A>
struct ScriptTraits<Delegate<R(A...)>>
    : detail::ScriptCallableTraits<Delegate<R(A...)>, detail::MakeDelegate<R, A...>> {};

// Records, containers and other registered class types by value: a copy each way.
namespace detail {
template <class T>
concept ScriptByValue = std::is_class_v<T> && !IsSharedPtr<T>::value && !IsOptional<T>::value &&
                        !std::is_same_v<T, std::string> && !std::is_same_v<T, Boxed> &&
                        !std::is_same_v<T, Decimal> && !std::is_same_v<T, DateTime>;
template <class T>
struct IsCallable : std::false_type {};
template <class R, class... A>
struct IsCallable<std::function<R(A...)>> : std::true_type {};
template <class R, class... A>
struct IsCallable<Delegate<R(A...)>> : std::true_type {};
} // namespace detail

template <class T>
struct ScriptTraits<T, std::enable_if_t<detail::ScriptByValue<T> && !detail::IsCallable<T>::value>> {
    static T Read(ScriptStack& s, int i) {
        if constexpr (std::is_copy_constructible_v<T>) {
            if (auto p = s.ToInstance(i, TypeOf<T>()))
                return *static_cast<const T*>(p.get());
            if constexpr (std::is_default_constructible_v<T>)
                return T{};
        }
        ThrowScriptArgument(TypeOf<T>().FullName(), i);
    }
    static void Push(ScriptStack& s, const T& v) {
        if constexpr (std::is_copy_constructible_v<T>)
            s.PushInstance(std::make_shared<T>(v), TypeOf<T>(), nullptr, nullptr);
        else
            throw NotSupportedException("The type cannot be copied to a script.");
    }
    static int Match(ScriptStack& s, int i) { return s.MatchInstance(i, TypeOf<T>()); }
};

namespace detail {
template <class A>
using ScriptArg = std::remove_cvref_t<A>;

// Argument i of a call with `argc` script arguments: from the stack, or the parameter's default.
template <class A>
ScriptArg<A> ScriptReadArg(const MethodInfo& m, ScriptStack& s, int i, int argc, int params) {
    if (i < argc)
        return ScriptTraits<ScriptArg<A>>::Read(s, i);
    auto defaults = m.DefaultArguments();
    return Unbox<ScriptArg<A>>(
        defaults[static_cast<std::size_t>(i - (params - static_cast<int>(defaults.size())))]);
}

// The fit of the arguments to the parameters: -1 when they do not fit, else the sum of the fits.
template <class... A, std::size_t... I>
int ScriptMatchArgs(const MethodInfo& m, ScriptStack& s, int argc, std::index_sequence<I...>) {
    constexpr int n = static_cast<int>(sizeof...(A));
    if (argc > n || argc < n - static_cast<int>(m.DefaultArguments().size()))
        return -1;
    int total = 0;
    bool ok = true;
    ((static_cast<int>(I) < argc ? (void)[&] {
        int f = ScriptTraits<ScriptArg<A>>::Match(s, static_cast<int>(I));
        ok = ok && f > 0;
        total += f;
    }()
                                 : (void)0),
     ...);
    return ok ? total : -1;
}

template <class Fn, class R, class... A, std::size_t... I>
int ScriptInvoke(Fn&& fn, const MethodInfo& m, ScriptStack& s, int argc, R (*)(A...),
                 std::index_sequence<I...>) {
    constexpr int n = static_cast<int>(sizeof...(A));
    if constexpr (std::is_void_v<R>) {
        fn(ScriptReadArg<A>(m, s, static_cast<int>(I), argc, n)...);
        return 0;
    } else {
        ScriptTraits<std::remove_cvref_t<R>>::Push(
            s, fn(ScriptReadArg<A>(m, s, static_cast<int>(I), argc, n)...));
        return 1;
    }
}
} // namespace detail

} // namespace Runtime
