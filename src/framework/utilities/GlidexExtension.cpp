/*
 * Starts tweens that run between two given values and pass each step, boxed, to a script callback.
 * Each To overload wraps its start value as the tween's getter and the callback as its setter,
 * hands both to the tween library, then lets Finish attach the completion callback. The callbacks
 * are copied into the tween's closures, so the caller's own copies need not outlive the call. The
 * kill methods go straight to the library by id, as no list of tweens is kept here.
 */
#include "framework/utilities/GlidexExtension.h"

#include "platform/tween/Tweening.h"

namespace Orbina::Framework {

namespace {

// The value is captured by copy because the library may call the getter after To has returned,
// when the caller's reference could be gone.
template <class T>
::Tween::Core::TweenGetter<T> StartValue(const T& start) {
    return [start] {
        return start;
    };
}

// T occurs only in the return type, so it cannot be deduced and callers must name it, as in
// ToLua<float>.
template <class T>
::Tween::Core::TweenSetter<T> ToLua(const GlidexExtension::Setter& setter) {
    return [setter](T value) {
        // Calling an empty std::function throws, so without a setter the steps are dropped and the
        // tween still runs.
        if (setter)
            setter(Runtime::Box(value));
    };
}

GlidexExtension::TweenerPtr Finish(GlidexExtension::TweenerPtr tween,
                                   const GlidexExtension::Complete& complete) {
    // An empty callback is not registered, since calling it at the end would throw
    // std::bad_function_call.
    if (complete)
        tween->OnComplete([complete] { complete(); });
    return tween;
}

} // namespace

GlidexExtension::TweenerPtr GlidexExtension::To(float start, float to, float duration, const Setter& setter,
                                                const Complete& complete) {
    return Finish(::Tween::Tweening::To(StartValue(start), ToLua<float>(setter), to, duration), complete);
}

GlidexExtension::TweenerPtr GlidexExtension::To(const Engine::Color& start, const Engine::Color& to,
                                                float duration, const Setter& setter,
                                                const Complete& complete) {
    return Finish(::Tween::Tweening::To(StartValue(start), ToLua<Engine::Color>(setter), to, duration),
                  complete);
}

GlidexExtension::TweenerPtr GlidexExtension::To(const Engine::Vector3& start, const Engine::Vector3& to,
                                                float duration, const Setter& setter,
                                                const Complete& complete) {
    return Finish(::Tween::Tweening::To(StartValue(start), ToLua<Engine::Vector3>(setter), to, duration),
                  complete);
}

// The end value goes to the library as Euler angles in degrees, so a quarter turn about y arrives
// as (0, 90, 0). The start value and the steps given to the setter remain quaternions.
GlidexExtension::TweenerPtr GlidexExtension::To(const Engine::Quaternion& start, const Engine::Quaternion& to,
                                                float duration, const Setter& setter,
                                                const Complete& complete) {
    return Finish(::Tween::Tweening::To(StartValue(start), ToLua<Engine::Quaternion>(setter),
                                        to.eulerAngles(), duration),
                  complete);
}

GlidexExtension::TweenerPtr GlidexExtension::To(const Engine::Rect& start, const Engine::Rect& to,
                                                float duration, const Setter& setter,
                                                const Complete& complete) {
    return Finish(
        ::Tween::Tweening::To<Engine::Rect>(StartValue(start), ToLua<Engine::Rect>(setter), to, duration),
        complete);
}

GlidexExtension::TweenerPtr GlidexExtension::To(const Engine::RectOffset& start, const Engine::RectOffset& to,
                                                float duration, const Setter& setter,
                                                const Complete& complete) {
    return Finish(::Tween::Tweening::To<Engine::RectOffset>(StartValue(start),
                                                            ToLua<Engine::RectOffset>(setter), to, duration),
                  complete);
}

void GlidexExtension::KillByString(const std::string& targetOrId, bool complete) {
    ::Tween::Tweening::Kill(targetOrId, complete);
}

void GlidexExtension::KillByInt(int targetOrId, bool complete) {
    ::Tween::Tweening::Kill(targetOrId, complete);
}

void GlidexExtension::SetIdByString(const std::shared_ptr<::Tween::Tween>& tween, const std::string& id) {
    (void)tween;
    (void)id;
}

void GlidexExtension::SetIdByInt(const std::shared_ptr<::Tween::Tween>& tween, int id) {
    (void)tween;
    (void)id;
}

} // namespace Orbina::Framework
