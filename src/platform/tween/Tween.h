#pragma once
// The tweens: a Tween moves something over time (a delay, then `loops` cycles of its duration,
// restarting or going back and forth), Tweener is a tween of one value, TweenerCore<T1, T2, Options>
// the value tween through a getter and a setter, and Sequence a tween that plays other tweens and
// callbacks at positions on its own timeline.
//
// Every tween is driven by its position: the time since it began (delay included). Rendering a
// position sets the value the tween has there, so a sequence can play its children forwards and
// backwards alike. Tweens not inside a sequence advance in the engine's tween phase (see Tweening).

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/engine/EngineTypes.h"
#include "platform/engine/Object.h"
#include "platform/runtime/TypeRegistry.h"
#include "platform/tween/Ease.h"
#include "platform/tween/TweenDelegates.h"

namespace Tween {

enum class AutoPlay { None = 0, AutoPlaySequences = 1, AutoPlayTweeners = 2, All = 3 };
enum class AxisConstraint { None = 0, X = 2, Y = 4, Z = 8, W = 16 };
enum class LogBehaviour { Default = 0, Verbose = 1, ErrorsOnly = 2 };
// Incremental is accepted and plays as Restart.
enum class LoopType { Restart = 0, Yoyo = 1, Incremental = 2 };
enum class PathMode { Ignore = 0, Full3D = 1, TopDown2D = 2, Sidescroller2D = 3 };
// CubicBezier is accepted and plays as CatmullRom.
enum class PathType { Linear = 0, CatmullRom = 1, CubicBezier = 2 };
// How a rotation tween reaches its Euler angles: Fast takes the shorter way round on each axis,
// FastBeyond360 turns by the full difference, and the two Add modes turn by the end value on top
// of the start (about the world's axes or the object's own).
enum class RotateMode { Fast = 0, FastBeyond360 = 1, WorldAxisAdd = 2, LocalAxisAdd = 3 };
enum class ScrambleMode { None = 0, All = 1, Uppercase = 2, Lowercase = 3, Numerals = 4, Custom = 5 };
enum class TweenType { Tweener = 0, Sequence = 1, Callback = 2 };
// Normal and Late advance on scaled time, unless the tween is set to ignore the time scale.
enum class UpdateType { Normal = 0, Late = 1, Fixed = 2, Manual = 3 };

class Sequence;
class TweenParams;

// What a sequence can hold: a tween or a callback.
class ABSequentiable {
public:
    virtual ~ABSequentiable() = default;
};

class Tween : public ABSequentiable, public std::enable_shared_from_this<Tween> {
public:
    using Id = std::variant<std::monostate, std::string, int>;

    ~Tween() override = default;

    // Settings; each returns the tween for chaining.
    std::shared_ptr<Tween> SetEase(Ease ease);
    // A curve of the caller's (for instance one made by EaseFactory) in place of the ease type.
    std::shared_ptr<Tween> SetEase(EaseFunction ease);
    std::shared_ptr<Tween> SetDelay(float seconds);
    // `loops` cycles (-1: endlessly; 0 counts as 1) of `loopType`.
    std::shared_ptr<Tween> SetLoops(int loops, LoopType loopType);
    std::shared_ptr<Tween> SetLoops(int loops) { return SetLoops(loops, loopType_); }
    std::shared_ptr<Tween> OnComplete(TweenCallback action);
    std::shared_ptr<Tween> SetId(std::string id);
    std::shared_ptr<Tween> SetId(int id);
    std::shared_ptr<Tween> SetAutoKill(bool autoKillOnCompletion);
    // Advances on unscaled time when `isIndependentUpdate` is true.
    std::shared_ptr<Tween> SetUpdate(bool isIndependentUpdate);
    // Takes every setting the parameters hold.
    std::shared_ptr<Tween> SetParams(const std::shared_ptr<TweenParams>& params);
    // The engine object the tween animates: once it is destroyed, the tween kills itself at its
    // next step instead of writing to it.
    void SetTarget(Engine::Ref<Engine::Object> target) {
        hasTarget_ = target.Get() != nullptr;
        target_ = std::move(target);
    }

    // Control. Kill(true) completes the tween first.
    void Kill(bool complete = false);
    void Pause();
    void Play();
    // Jumps to the end (running the completion once); endless tweens cannot complete.
    void Complete();

    bool IsActive() const { return active_; }
    bool IsPlaying() const { return active_ && playing_; }
    bool IsComplete() const { return completed_; }
    // One cycle, or every cycle (endless tweens: infinity), the delay left out.
    float Duration(bool includeLoops = true) const;
    float Delay() const { return delay_; }
    int Loops() const { return loops_; }
    Ease EaseType() const { return ease_; }
    LoopType LoopKind() const { return loopType_; }
    bool AutoKill() const { return autoKill_; }
    bool IsIndependentUpdate() const { return independentUpdate_; }
    const Id& TweenId() const { return id_; }
    bool IsSequenced() const { return sequenced_; }

    // Advances a free tween by `seconds` of its clock; done by the tween phase each frame.
    void Advance(double seconds);
    // Sets the tween to its state at `position` seconds from its beginning (delay included).
    void Render(double position);

protected:
    Tween();

    // One cycle's length.
    virtual double CycleDuration() const = 0;
    // Called once, when the delay has passed, before the first Apply.
    virtual void OnStart() {}
    // Sets the state at `local` seconds into the cycle numbered `cycle` (local runs backwards in
    // the back half of a yoyo).
    virtual void Apply(double local, int cycle, bool backwards) = 0;
    virtual void OnKill() {}
    // Lets go of everything the tween calls (getters, setters, callbacks, children), once it is
    // killed and no call of its own is under way: a killed tween never calls them again, and a
    // script function it held would otherwise keep its Lua machine alive.
    virtual void ReleaseCallables();

    // The eased progress at `local` seconds into a cycle (Back curves go beyond 0..1).
    float EasedProgress(double local) const;

    Ease ease_;

private:
    friend class Sequence;

    EaseFunction customEase_;
    Engine::Ref<Engine::Object> target_;
    bool hasTarget_ = false;
    double delay_ = 0.0;
    int loops_ = 1;
    LoopType loopType_;
    bool autoKill_;
    bool independentUpdate_ = false;
    Id id_;
    TweenCallback onComplete_;
    bool active_ = true;
    bool playing_ = true;
    bool started_ = false;
    bool completed_ = false;
    bool sequenced_ = false;
    int rendering_ = 0; // Render calls under way
    double elapsed_ = 0.0;
};

// A tween of one value.
class Tweener : public Tween {
protected:
    Tweener() = default;
};

namespace Plugins::Options {
struct FloatOptions {};
// With an axis constraint only that component is tweened; the others keep what they have.
struct VectorOptions {
    AxisConstraint axisConstraint = AxisConstraint::None;
};
struct ColorOptions {};
struct QuaternionOptions {
    RotateMode rotateMode = RotateMode::Fast;
};
// For the value types without settings of their own.
struct NoOptions {};
} // namespace Plugins::Options

namespace Core {

namespace detail {
// The value `e` of the way from a to b.
template <class T>
T Mix(const T& a, const T& b, float e) {
    return a + (b - a) * e;
}
inline double Mix(double a, double b, float e) {
    return a + (b - a) * static_cast<double>(e);
}
inline int Mix(int a, int b, float e) {
    return static_cast<int>(std::lround(a + (static_cast<double>(b) - a) * e));
}
inline Engine::Rect Mix(const Engine::Rect& a, const Engine::Rect& b, float e) {
    return {Mix(a.x, b.x, e), Mix(a.y, b.y, e), Mix(a.width, b.width, e), Mix(a.height, b.height, e)};
}
inline Engine::RectOffset Mix(const Engine::RectOffset& a, const Engine::RectOffset& b, float e) {
    return {Mix(a.left, b.left, e), Mix(a.right, b.right, e), Mix(a.top, b.top, e),
            Mix(a.bottom, b.bottom, e)};
}
inline ColorWrapper Mix(const ColorWrapper& a, const ColorWrapper& b, float e) {
    return {Mix(a.color1, b.color1, e), Mix(a.color2, b.color2, e)};
}
// The rotation `e` of the way from `start` to the Euler angles (degrees) `end`.
Engine::Quaternion Rotate(const Engine::Quaternion& start, const Engine::Vector3& end, float e,
                          RotateMode mode);
// The component index an axis constraint names, or -1 for none.
int AxisIndex(AxisConstraint axis);
} // namespace detail

// A tween of a T1 value from what the getter answers when the tween starts to `endValue`
// (rotations: T1 a quaternion, `endValue` Euler angles in degrees).
template <class T1, class T2, class TPlugOptions>
class TweenerCore : public Tweener {
public:
    TweenerCore(TweenGetter<T1> getter, TweenSetter<T1> setter, T2 endValue, float duration)
        : getter_(std::move(getter)), setter_(std::move(setter)), endValue_(endValue),
          duration_(duration > 0.0f ? duration : 0.0f) {}

    T1 startValue() const { return startValue_; }
    T2 endValue() const { return endValue_; }

    TPlugOptions plugOptions{};

protected:
    double CycleDuration() const override { return duration_; }
    void OnStart() override { startValue_ = getter_ ? getter_() : T1{}; }
    void ReleaseCallables() override {
        Tweener::ReleaseCallables();
        getter_ = nullptr;
        setter_ = nullptr;
    }
    void Apply(double local, int, bool) override {
        if (!setter_)
            return;
        const float e = EasedProgress(local);
        if constexpr (std::is_same_v<TPlugOptions, Plugins::Options::QuaternionOptions>) {
            setter_(detail::Rotate(startValue_, endValue_, e, plugOptions.rotateMode));
        } else if constexpr (std::is_same_v<TPlugOptions, Plugins::Options::VectorOptions>) {
            constexpr int components = static_cast<int>(sizeof(T1) / sizeof(float));
            const int axis = detail::AxisIndex(plugOptions.axisConstraint);
            if (axis < 0 || axis >= components) {
                setter_(detail::Mix(startValue_, endValue_, e));
            } else {
                T1 v = getter_ ? getter_() : T1{};
                v[axis] = detail::Mix(startValue_[axis], endValue_[axis], e);
                setter_(v);
            }
        } else {
            setter_(detail::Mix(startValue_, endValue_, e));
        }
    }

private:
    TweenGetter<T1> getter_;
    TweenSetter<T1> setter_;
    T1 startValue_{};
    T2 endValue_;
    double duration_;
};

} // namespace Core

using FloatTweener = Core::TweenerCore<float, float, Plugins::Options::FloatOptions>;
using Vector3Tweener = Core::TweenerCore<Engine::Vector3, Engine::Vector3, Plugins::Options::VectorOptions>;
using ColorTweener = Core::TweenerCore<Engine::Color, Engine::Color, Plugins::Options::ColorOptions>;
using QuaternionTweener =
    Core::TweenerCore<Engine::Quaternion, Engine::Vector3, Plugins::Options::QuaternionOptions>;

// A timeline of tweens and callbacks. A tween added to a sequence leaves the tween phase: the
// sequence renders it, once when it was set to loop endlessly. Callbacks run when the timeline
// passes their position going forwards (not in the backward half of a yoyo).
class Sequence : public Tween {
public:
    Sequence() = default;

    std::shared_ptr<Sequence> Append(const std::shared_ptr<Tween>& t);
    // At the position of the latest tween appended or inserted (0 when none).
    std::shared_ptr<Sequence> Join(const std::shared_ptr<Tween>& t);
    std::shared_ptr<Sequence> Insert(float atPosition, const std::shared_ptr<Tween>& t);
    std::shared_ptr<Sequence> AppendInterval(float interval);
    std::shared_ptr<Sequence> AppendCallback(TweenCallback callback);
    std::shared_ptr<Sequence> InsertCallback(float atPosition, TweenCallback callback);

protected:
    double CycleDuration() const override { return duration_; }
    void Apply(double local, int cycle, bool backwards) override;
    void OnKill() override;
    void ReleaseCallables() override;

private:
    struct Item {
        double position;
        std::shared_ptr<Tween> tween;
        TweenCallback callback;
    };
    void Add(double position, const std::shared_ptr<Tween>& t);
    void FireCallbacks(double from, double to);

    std::vector<Item> items_;
    double duration_ = 0.0;
    double lastJoinPosition_ = 0.0;
    double lastLocal_ = -1.0;
    int lastCycle_ = -1;
};

// A set of tween settings kept apart from any tween, to give many tweens the same settings: each
// setter records one setting (and returns the parameters for chaining); a tween given the
// parameters takes the recorded settings and keeps its own for the rest.

class TweenParams : public std::enable_shared_from_this<TweenParams> {
public:
    TweenParams() = default;

    std::shared_ptr<TweenParams> SetEase(Ease ease);
    std::shared_ptr<TweenParams> SetEase(EaseFunction ease);
    std::shared_ptr<TweenParams> SetDelay(float seconds);
    std::shared_ptr<TweenParams> SetLoops(int loops, LoopType loopType);
    std::shared_ptr<TweenParams> SetLoops(int loops);
    std::shared_ptr<TweenParams> OnComplete(TweenCallback action);
    std::shared_ptr<TweenParams> SetId(std::string id);
    std::shared_ptr<TweenParams> SetId(int id);
    std::shared_ptr<TweenParams> SetAutoKill(bool autoKillOnCompletion);
    std::shared_ptr<TweenParams> SetUpdate(bool isIndependentUpdate);
    // Forgets every recorded setting.
    std::shared_ptr<TweenParams> Clear();

    // Gives `tween` the recorded settings.
    void ApplyTo(Tween& tween) const;

private:
    std::optional<Ease> ease_;
    EaseFunction customEase_;
    std::optional<float> delay_;
    std::optional<int> loops_;
    std::optional<LoopType> loopType_;
    TweenCallback onComplete_;
    Tween::Id id_;
    std::optional<bool> autoKill_;
    std::optional<bool> independentUpdate_;
};

ORBINA_TYPE(TweenParams, "Tween.TweenParams", "Glidex") {
    using P = TweenParams;
    t.Method<static_cast<std::shared_ptr<P> (P::*)(Ease)>(&P::SetEase)>("SetEase");
    t.Method<static_cast<std::shared_ptr<P> (P::*)(EaseFunction)>(&P::SetEase)>("SetEase");
    ORBINA_METHOD(SetDelay);
    t.Method<static_cast<std::shared_ptr<P> (P::*)(int, LoopType)>(&P::SetLoops)>("SetLoops");
    t.Method<static_cast<std::shared_ptr<P> (P::*)(int)>(&P::SetLoops)>("SetLoops");
    ORBINA_METHOD(OnComplete);
    t.Method<static_cast<std::shared_ptr<P> (P::*)(std::string)>(&P::SetId)>("SetId");
    t.Method<static_cast<std::shared_ptr<P> (P::*)(int)>(&P::SetId)>("SetId");
    ORBINA_METHOD(SetAutoKill);
    ORBINA_METHOD(SetUpdate);
    ORBINA_METHOD(Clear);
}

// Registrations.
ORBINA_TYPE(AutoPlay, "Tween.AutoPlay", "Glidex") {
    ORBINA_ENUM_VALUE(None);
    ORBINA_ENUM_VALUE(AutoPlaySequences);
    ORBINA_ENUM_VALUE(AutoPlayTweeners);
    ORBINA_ENUM_VALUE(All);
}
ORBINA_TYPE(AxisConstraint, "Tween.AxisConstraint", "Glidex") {
    ORBINA_ENUM_VALUE(None);
    ORBINA_ENUM_VALUE(X);
    ORBINA_ENUM_VALUE(Y);
    ORBINA_ENUM_VALUE(Z);
    ORBINA_ENUM_VALUE(W);
}
ORBINA_TYPE(Ease, "Tween.Ease", "Glidex") {
    ORBINA_ENUM_VALUE(Unset);
    ORBINA_ENUM_VALUE(Linear);
    ORBINA_ENUM_VALUE(InSine);
    ORBINA_ENUM_VALUE(OutSine);
    ORBINA_ENUM_VALUE(InOutSine);
    ORBINA_ENUM_VALUE(InQuad);
    ORBINA_ENUM_VALUE(OutQuad);
    ORBINA_ENUM_VALUE(InOutQuad);
    ORBINA_ENUM_VALUE(InCubic);
    ORBINA_ENUM_VALUE(OutCubic);
    ORBINA_ENUM_VALUE(InOutCubic);
    ORBINA_ENUM_VALUE(InBack);
    ORBINA_ENUM_VALUE(OutBack);
    ORBINA_ENUM_VALUE(InOutBack);
    ORBINA_ENUM_VALUE(InBounce);
    ORBINA_ENUM_VALUE(OutBounce);
    ORBINA_ENUM_VALUE(InOutBounce);
}
ORBINA_TYPE(LogBehaviour, "Tween.LogBehaviour", "Glidex") {
    ORBINA_ENUM_VALUE(Default);
    ORBINA_ENUM_VALUE(Verbose);
    ORBINA_ENUM_VALUE(ErrorsOnly);
}
ORBINA_TYPE(LoopType, "Tween.LoopType", "Glidex") {
    ORBINA_ENUM_VALUE(Restart);
    ORBINA_ENUM_VALUE(Yoyo);
    ORBINA_ENUM_VALUE(Incremental);
}
ORBINA_TYPE(PathMode, "Tween.PathMode", "Glidex") {
    ORBINA_ENUM_VALUE(Ignore);
    ORBINA_ENUM_VALUE(Full3D);
    ORBINA_ENUM_VALUE(TopDown2D);
    ORBINA_ENUM_VALUE(Sidescroller2D);
}
ORBINA_TYPE(PathType, "Tween.PathType", "Glidex") {
    ORBINA_ENUM_VALUE(Linear);
    ORBINA_ENUM_VALUE(CatmullRom);
    ORBINA_ENUM_VALUE(CubicBezier);
}
ORBINA_TYPE(RotateMode, "Tween.RotateMode", "Glidex") {
    ORBINA_ENUM_VALUE(Fast);
    ORBINA_ENUM_VALUE(FastBeyond360);
    ORBINA_ENUM_VALUE(WorldAxisAdd);
    ORBINA_ENUM_VALUE(LocalAxisAdd);
}
ORBINA_TYPE(ScrambleMode, "Tween.ScrambleMode", "Glidex") {
    ORBINA_ENUM_VALUE(None);
    ORBINA_ENUM_VALUE(All);
    ORBINA_ENUM_VALUE(Uppercase);
    ORBINA_ENUM_VALUE(Lowercase);
    ORBINA_ENUM_VALUE(Numerals);
    ORBINA_ENUM_VALUE(Custom);
}
ORBINA_TYPE(TweenType, "Tween.TweenType", "Glidex") {
    ORBINA_ENUM_VALUE(Tweener);
    ORBINA_ENUM_VALUE(Sequence);
    ORBINA_ENUM_VALUE(Callback);
}
ORBINA_TYPE(UpdateType, "Tween.UpdateType", "Glidex") {
    ORBINA_ENUM_VALUE(Normal);
    ORBINA_ENUM_VALUE(Late);
    ORBINA_ENUM_VALUE(Fixed);
    ORBINA_ENUM_VALUE(Manual);
}

ORBINA_TYPE(ABSequentiable, "Tween.Core.ABSequentiable", "Glidex") {}

ORBINA_TYPE(Tween, "Tween.Tween", "Glidex") {
    t.Base<ABSequentiable>();
    t.Method<static_cast<std::shared_ptr<Tween> (Tween::*)(Ease)>(&Tween::SetEase)>("SetEase");
    t.Method<static_cast<std::shared_ptr<Tween> (Tween::*)(EaseFunction)>(&Tween::SetEase)>("SetEase");
    ORBINA_METHOD(SetDelay);
    t.Method<static_cast<std::shared_ptr<Tween> (Tween::*)(int, LoopType)>(&Tween::SetLoops)>("SetLoops");
    t.Method<static_cast<std::shared_ptr<Tween> (Tween::*)(int)>(&Tween::SetLoops)>("SetLoops");
    ORBINA_METHOD(OnComplete);
    t.Method<static_cast<std::shared_ptr<Tween> (Tween::*)(std::string)>(&Tween::SetId)>("SetId");
    t.Method<static_cast<std::shared_ptr<Tween> (Tween::*)(int)>(&Tween::SetId)>("SetId");
    ORBINA_METHOD(SetAutoKill);
    ORBINA_METHOD(SetUpdate);
    ORBINA_METHOD(SetParams);
    ORBINA_METHOD(Kill).Defaults({false});
    ORBINA_METHOD(Pause);
    ORBINA_METHOD(Play);
    ORBINA_METHOD(Complete);
    ORBINA_METHOD(IsActive);
    ORBINA_METHOD(IsPlaying);
    ORBINA_METHOD(IsComplete);
    ORBINA_METHOD(Duration).Defaults({true});
    ORBINA_METHOD(Delay);
    ORBINA_METHOD(Loops);
}
ORBINA_TYPE(Tweener, "Tween.Tweener", "Glidex") {
    t.Base<Tween>();
}
ORBINA_TYPE(Sequence, "Tween.Sequence", "Glidex") {
    t.Base<Tween>();
    ORBINA_METHOD(Append);
    ORBINA_METHOD(Join);
    ORBINA_METHOD(Insert);
    ORBINA_METHOD(AppendInterval);
    ORBINA_METHOD(AppendCallback);
    ORBINA_METHOD(InsertCallback);
}

namespace Core {
ORBINA_TYPE(FloatTweener,
            "Tween.Core.TweenerCore<System.Single,System.Single,Tween.Plugins.Options.FloatOptions>",
            "Glidex") {
    t.Base<Tweener>();
    ORBINA_METHOD(startValue);
    ORBINA_METHOD(endValue);
}
ORBINA_TYPE(Vector3Tweener,
            "Tween.Core.TweenerCore<Vireo.Vector3,Vireo.Vector3,Tween.Plugins.Options.VectorOptions>",
            "Glidex") {
    t.Base<Tweener>();
    ORBINA_METHOD(startValue);
    ORBINA_METHOD(endValue);
}
ORBINA_TYPE(ColorTweener,
            "Tween.Core.TweenerCore<Vireo.Color,Vireo.Color,Tween.Plugins.Options.ColorOptions>", "Glidex") {
    t.Base<Tweener>();
    ORBINA_METHOD(startValue);
    ORBINA_METHOD(endValue);
}
ORBINA_TYPE(QuaternionTweener,
            "Tween.Core.TweenerCore<Vireo.Quaternion,Vireo.Vector3,Tween.Plugins.Options.QuaternionOptions>",
            "Glidex") {
    t.Base<Tweener>();
    ORBINA_METHOD(startValue);
    ORBINA_METHOD(endValue);
}
} // namespace Core

} // namespace Tween
