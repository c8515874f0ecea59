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

#include "platform/runtime/TypeRegistry.h"
#include "platform/tween/Tween.h"

namespace Tween {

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

    static std::shared_ptr<FloatTweener> To(Core::TweenGetter<float> getter, Core::TweenSetter<float> setter,
                                            float endValue, float duration);
    static std::shared_ptr<Vector3Tweener> To(Core::TweenGetter<Engine::Vector3> getter,
                                              Core::TweenSetter<Engine::Vector3> setter,
                                              Engine::Vector3 endValue, float duration);
    static std::shared_ptr<ColorTweener> To(Core::TweenGetter<Engine::Color> getter,
                                            Core::TweenSetter<Engine::Color> setter, Engine::Color endValue,
                                            float duration);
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
    t.Method<static_cast<std::shared_ptr<FloatTweener> (*)(Core::TweenGetter<float>, Core::TweenSetter<float>,
                                                           float, float)>(&Tweening::To)>("To");
    t.Method<static_cast<std::shared_ptr<Vector3Tweener> (*)(
        Core::TweenGetter<Engine::Vector3>, Core::TweenSetter<Engine::Vector3>, Engine::Vector3, float)>(
        &Tweening::To)>("To");
    t.Method<static_cast<std::shared_ptr<ColorTweener> (*)(
        Core::TweenGetter<Engine::Color>, Core::TweenSetter<Engine::Color>, Engine::Color, float)>(
        &Tweening::To)>("To");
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
