#pragma once
// The tweens: a Tween moves something over time (a delay, then `loops` cycles of its duration,
// restarting or going back and forth), Tweener is a tween of one value, TweenerCore<T1, T2, Options>
// the value tween through a getter and a setter, and Sequence a tween that plays other tweens and
// callbacks at positions on its own timeline.
//
// Every tween is driven by its position: the time since it began (delay included). Rendering a
// position sets the value the tween has there, so a sequence can play its children forwards and
// backwards alike. Tweens not inside a sequence advance in the engine's tween phase (see Tweening).

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/engine/EngineTypes.h"
#include "platform/runtime/TypeRegistry.h"
#include "platform/tween/Ease.h"

namespace Tween {

enum class AutoPlay { None = 0, AutoPlaySequences = 1, AutoPlayTweeners = 2, All = 3 };
enum class AxisConstraint { None = 0, X = 2, Y = 4, Z = 8, W = 16 };
enum class LogBehaviour { Default = 0, Verbose = 1, ErrorsOnly = 2 };
// Incremental is accepted and plays as Restart.
enum class LoopType { Restart = 0, Yoyo = 1, Incremental = 2 };
enum class PathMode { Ignore = 0, Full3D = 1, TopDown2D = 2, Sidescroller2D = 3 };
enum class PathType { Linear = 0, CatmullRom = 1, CubicBezier = 2 };
enum class RotateMode { Fast = 0, FastBeyond360 = 1, WorldAxisAdd = 2, LocalAxisAdd = 3 };
enum class ScrambleMode { None = 0, All = 1, Uppercase = 2, Lowercase = 3, Numerals = 4, Custom = 5 };
enum class TweenType { Tweener = 0, Sequence = 1, Callback = 2 };
// Normal and Late advance on scaled time, unless the tween is set to ignore the time scale.
enum class UpdateType { Normal = 0, Late = 1, Fixed = 2, Manual = 3 };

using TweenCallback = std::function<void()>;

class Sequence;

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

    Ease ease_;

private:
    friend class Sequence;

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
    double elapsed_ = 0.0;
};

// A tween of one value.
class Tweener : public Tween {
protected:
    Tweener() = default;
};

namespace Plugins::Options {
struct FloatOptions {};
struct VectorOptions {};
struct ColorOptions {};
} // namespace Plugins::Options

namespace Core {

template <class T>
using TweenGetter = std::function<T()>;
template <class T>
using TweenSetter = std::function<void(T)>;

// A tween of a T1 value from what the getter answers when the tween starts to `endValue`.
template <class T1, class T2, class TPlugOptions>
class TweenerCore : public Tweener {
public:
    TweenerCore(TweenGetter<T1> getter, TweenSetter<T1> setter, T2 endValue, float duration)
        : getter_(std::move(getter)), setter_(std::move(setter)), endValue_(endValue),
          duration_(duration > 0.0f ? duration : 0.0f) {}

    T1 startValue() const { return startValue_; }
    T2 endValue() const { return endValue_; }

protected:
    double CycleDuration() const override { return duration_; }
    void OnStart() override { startValue_ = getter_ ? getter_() : T1{}; }
    void Apply(double local, int, bool) override {
        const float t = duration_ > 0.0 ? static_cast<float>(local / duration_) : 1.0f;
        const float e = Evaluate(ease_, t);
        if (setter_)
            setter_(startValue_ + (endValue_ - startValue_) * e);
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
    ORBINA_METHOD(SetEase);
    ORBINA_METHOD(SetDelay);
    t.Method<static_cast<std::shared_ptr<Tween> (Tween::*)(int, LoopType)>(&Tween::SetLoops)>("SetLoops");
    t.Method<static_cast<std::shared_ptr<Tween> (Tween::*)(int)>(&Tween::SetLoops)>("SetLoops");
    ORBINA_METHOD(OnComplete);
    t.Method<static_cast<std::shared_ptr<Tween> (Tween::*)(std::string)>(&Tween::SetId)>("SetId");
    t.Method<static_cast<std::shared_ptr<Tween> (Tween::*)(int)>(&Tween::SetId)>("SetId");
    ORBINA_METHOD(SetAutoKill);
    ORBINA_METHOD(SetUpdate);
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
} // namespace Core

} // namespace Tween
