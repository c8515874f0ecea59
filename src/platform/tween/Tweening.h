#pragma once
// The tweening facade: creation of tweens and sequences, kills by id, and the defaults new tweens
// take. Free tweens (not inside a sequence) advance once a frame in the engine's tween phase, on
// scaled time (unscaled for tweens set to ignore the time scale), in the order they were made; a
// tween made during the phase waits for the next frame. The phase hook is added to the current
// Player when the first tween is made while that Player has none; when that Player goes, every
// tween is killed.

#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/runtime/TypeRegistry.h"
#include "platform/tween/Tween.h"

namespace Tween {

namespace Core {
// The value kinds the facade tweens besides floats, 3-component vectors, colours and rotations.
template <class T>
concept OtherTweenValue =
    std::is_same_v<T, double> || std::is_same_v<T, int> || std::is_same_v<T, Engine::Vector2> ||
    std::is_same_v<T, Engine::Vector4> || std::is_same_v<T, ColorWrapper> ||
    std::is_same_v<T, Engine::Rect> || std::is_same_v<T, Engine::RectOffset>;
} // namespace Core

class Tweening {
public:
    Tweening() = delete;

    // Defaults for tweens made from now on.
    static inline bool defaultAutoKill = true;
    static inline Ease defaultEaseType = Ease::OutQuad;
    static inline LoopType defaultLoopType = LoopType::Restart;
    static inline bool defaultRecyclable = false;
    static inline bool useSafeMode = true;
    static inline LogBehaviour logBehaviour = LogBehaviour::ErrorsOnly;

    // Sets recycling and safe mode, and the log behaviour when one is given.
    static void Init(bool recycleAllByDefault, bool useSafeMode, std::optional<LogBehaviour> logBehaviour);

    // A tween of the value the getter and setter reach, from what the getter answers when the
    // tween starts to `endValue` over `duration` seconds.
    static std::shared_ptr<FloatTweener> To(Core::TweenGetter<float> getter, Core::TweenSetter<float> setter,
                                            float endValue, float duration);
    static std::shared_ptr<Vector3Tweener> To(Core::TweenGetter<Engine::Vector3> getter,
                                              Core::TweenSetter<Engine::Vector3> setter,
                                              Engine::Vector3 endValue, float duration);
    static std::shared_ptr<ColorTweener> To(Core::TweenGetter<Engine::Color> getter,
                                            Core::TweenSetter<Engine::Color> setter, Engine::Color endValue,
                                            float duration);
    // A rotation to the Euler angles `endValue` (degrees), the shorter way round on each axis.
    static std::shared_ptr<QuaternionTweener> To(Core::TweenGetter<Engine::Quaternion> getter,
                                                 Core::TweenSetter<Engine::Quaternion> setter,
                                                 Engine::Vector3 endValue, float duration);
    // The other value kinds; whole numbers move in whole steps (rounded to the nearest).
    template <class T>
    requires Core::OtherTweenValue<T>
    static std::shared_ptr<Tweener> To(std::type_identity_t<Core::TweenGetter<T>> getter,
                                       std::type_identity_t<Core::TweenSetter<T>> setter, T endValue,
                                       float duration) {
        using Options =
            std::conditional_t<std::is_same_v<T, Engine::Vector2> || std::is_same_v<T, Engine::Vector4>,
                               Plugins::Options::VectorOptions, Plugins::Options::NoOptions>;
        auto t = std::make_shared<Core::TweenerCore<T, T, Options>>(std::move(getter), std::move(setter),
                                                                    endValue, duration);
        Track(t);
        return t;
    }
    static std::shared_ptr<::Tween::Sequence> Sequence();

    // Kills every tween with that id (completing it first when `complete`); returns how many.
    static int Kill(const std::string& id, bool complete = false);
    static int Kill(int id, bool complete = false);
    static int KillAll(bool complete = false);
    // Kills every tween without completing it.
    static void Clear(bool destroy = false);
    // Active free tweens (sequences count once).
    static int TotalActiveTweens();

    // Advances the free tweens by one frame; the tween phase calls this.
    static void Update();

    // Makes `tween` a free tween and returns it. Used by every creation above.
    static void Track(const std::shared_ptr<::Tween::Tween>& tween);
};

// Calls after a delay, made as a sequence holding an interval and the callback.
class Virtual {
public:
    Virtual() = delete;
    static std::shared_ptr<::Tween::Tween> DelayedCall(float delay, TweenCallback callback,
                                                       bool ignoreTimeScale = true);
};

ORBINA_TYPE(Tweening, "Tween.Tweening", "Glidex") {
    t.Field<&Tweening::defaultAutoKill>("defaultAutoKill");
    t.Field<&Tweening::defaultEaseType>("defaultEaseType");
    t.Field<&Tweening::defaultLoopType>("defaultLoopType");
    t.Field<&Tweening::defaultRecyclable>("defaultRecyclable");
    t.Field<&Tweening::useSafeMode>("useSafeMode");
    t.Field<&Tweening::logBehaviour>("logBehaviour");
    // Scripts pass plain functions as getter and setter, so the end value's type picks the
    // overload: numbers tween as floats (the double and integer forms are for C++ callers), and a
    // vector end value makes a vector tween unless the getter and setter are rotation delegates.
#define ORBINA_TWEEN_TO(Result, Value, End)                                                                  \
    t.Method<static_cast<std::shared_ptr<Result> (*)(Core::TweenGetter<Value>, Core::TweenSetter<Value>,     \
                                                     End, float)>(&Tweening::To)>("To")
    ORBINA_TWEEN_TO(FloatTweener, float, float);
    ORBINA_TWEEN_TO(Vector3Tweener, Engine::Vector3, Engine::Vector3);
    ORBINA_TWEEN_TO(ColorTweener, Engine::Color, Engine::Color);
    ORBINA_TWEEN_TO(QuaternionTweener, Engine::Quaternion, Engine::Vector3);
#undef ORBINA_TWEEN_TO
    t.Method<&Tweening::To<Engine::Vector2>>("To");
    t.Method<&Tweening::To<Engine::Vector4>>("To");
    t.Method<&Tweening::To<Core::ColorWrapper>>("To");
    t.Method<&Tweening::To<Engine::Rect>>("To");
    t.Method<&Tweening::To<Engine::RectOffset>>("To");
    t.Method<&Tweening::Sequence>("Sequence");
    t.Method<static_cast<int (*)(const std::string&, bool)>(&Tweening::Kill)>("Kill").Defaults({false});
    t.Method<static_cast<int (*)(int, bool)>(&Tweening::Kill)>("Kill").Defaults({false});
    t.Method<&Tweening::KillAll>("KillAll").Defaults({false});
    t.Method<&Tweening::Clear>("Clear").Defaults({false});
    t.Method<&Tweening::TotalActiveTweens>("TotalActiveTweens");
}
ORBINA_TYPE(Virtual, "Tween.Virtual", "Glidex") {
    t.Method<&Virtual::DelayedCall>("DelayedCall").Defaults({true});
}

} // namespace Tween

// The rest of the tweening API, so that including the facade registers every tweening type.
#include "platform/tween/EaseFactory.h"
#include "platform/tween/ShortcutExtensions.h"
#include "platform/tween/TweenComponents.h"
#include "platform/tween/TweenExtensions.h"
#include "platform/tween/TweenModules.h"
