#pragma once
// The callable types of the tweening API: the plain callback of tweens and sequences, and the
// getter and setter a value tween reads and writes its value through. Each is a std::function
// with a type of its own, so that it has its own registered name and scripts can pass a Lua
// function wherever one is asked for (the function becomes the callable; calling the callable
// calls it).

#include <functional>
#include <memory>
#include <utility>

#include "platform/engine/EngineTypes.h"
#include "platform/runtime/ScriptStack.h"
#include "platform/runtime/TypeRegistry.h"

namespace Tween {

class TweenCallback : public std::function<void()> {
public:
    using std::function<void()>::function;
    void Invoke() const { (*this)(); }
};

namespace Core {

// Two colours tweened together.
struct ColorWrapper {
    Engine::Color color1;
    Engine::Color color2;

    friend constexpr bool operator==(const ColorWrapper&, const ColorWrapper&) = default;
};

template <class T>
class TweenGetter : public std::function<T()> {
public:
    using std::function<T()>::function;
    T Invoke() const { return (*this)(); }
};

template <class T>
class TweenSetter : public std::function<void(T)> {
public:
    using std::function<void(T)>::function;
    void Invoke(T value) const { (*this)(std::move(value)); }
};

} // namespace Core
} // namespace Tween

namespace Runtime {
namespace detail {
template <>
struct IsCallable<::Tween::TweenCallback> : std::true_type {};
template <class T>
struct IsCallable<::Tween::Core::TweenGetter<T>> : std::true_type {};
template <class T>
struct IsCallable<::Tween::Core::TweenSetter<T>> : std::true_type {};

template <class C, class R, class... A>
struct MakeTweenCallable {
    static C From(std::shared_ptr<ScriptFunction> f) { return C(ScriptCallback<R, A...>{std::move(f)}); }
};
} // namespace detail

template <>
struct ScriptTraits<::Tween::TweenCallback>
    : detail::ScriptCallableTraits<::Tween::TweenCallback,
                                   detail::MakeTweenCallable<::Tween::TweenCallback, void>> {};
template <class T>
struct ScriptTraits<::Tween::Core::TweenGetter<T>>
    : detail::ScriptCallableTraits<::Tween::Core::TweenGetter<T>,
                                   detail::MakeTweenCallable<::Tween::Core::TweenGetter<T>, T>> {};
template <class T>
struct ScriptTraits<::Tween::Core::TweenSetter<T>>
    : detail::ScriptCallableTraits<::Tween::Core::TweenSetter<T>,
                                   detail::MakeTweenCallable<::Tween::Core::TweenSetter<T>, void, T>> {};
} // namespace Runtime

namespace Tween {

ORBINA_TYPE(TweenCallback, "Tween.TweenCallback", "Glidex") {
    ORBINA_METHOD(Invoke);
}

namespace Core {

ORBINA_TYPE(ColorWrapper, "Tween.Core.ColorWrapper", "Glidex") {
    t.ValueType();
    ORBINA_FIELD(color1);
    ORBINA_FIELD(color2);
}

// A getter and a setter of `Value`, named after the value type's full name.
#define ORBINA_TWEEN_DELEGATES(Value, ValueName)                                                             \
    ORBINA_TYPE(TweenGetter<Value>, "Tween.Core.TweenGetter<" ValueName ">", "Glidex") {                     \
        ORBINA_METHOD(Invoke);                                                                               \
    }                                                                                                        \
    ORBINA_TYPE(TweenSetter<Value>, "Tween.Core.TweenSetter<" ValueName ">", "Glidex") {                     \
        ORBINA_METHOD(Invoke);                                                                               \
    }

ORBINA_TWEEN_DELEGATES(float, "System.Single")
ORBINA_TWEEN_DELEGATES(double, "System.Double")
ORBINA_TWEEN_DELEGATES(int, "System.Int32")
ORBINA_TWEEN_DELEGATES(Engine::Vector2, "Vireo.Vector2")
ORBINA_TWEEN_DELEGATES(Engine::Vector3, "Vireo.Vector3")
ORBINA_TWEEN_DELEGATES(Engine::Vector4, "Vireo.Vector4")
ORBINA_TWEEN_DELEGATES(Engine::Color, "Vireo.Color")
ORBINA_TWEEN_DELEGATES(ColorWrapper, "Tween.Core.ColorWrapper")
ORBINA_TWEEN_DELEGATES(Engine::Quaternion, "Vireo.Quaternion")
ORBINA_TWEEN_DELEGATES(Engine::Rect, "Vireo.Rect")
ORBINA_TWEEN_DELEGATES(Engine::RectOffset, "Vireo.RectOffset")

#undef ORBINA_TWEEN_DELEGATES

} // namespace Core
} // namespace Tween
