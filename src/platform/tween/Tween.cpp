/*
 * Runs a tween by position: Advance adds time to a free tween, and Render turns the total into a
 * cycle and a time within it, which Apply makes into a value. OnStart runs before the first Apply,
 * once the delay is over. Sequence uses the same path, with its Apply rendering the children at
 * their own offsets and firing the callbacks passed. A kill can come in the middle of a render, so
 * callables are released only when none is under way.
 */
#include "platform/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/tween/Tweening.h"

namespace Tween {

Tween::Tween()
    : ease_(Tweening::defaultEaseType), loopType_(Tweening::defaultLoopType),
      autoKill_(Tweening::defaultAutoKill) {}

std::shared_ptr<Tween> Tween::SetEase(Ease ease) {
    ease_ = ease;
    // A custom curve wins over the ease type, so it has to go for the new ease to take effect.
    customEase_ = nullptr;
    return shared_from_this();
}

std::shared_ptr<Tween> Tween::SetEase(EaseFunction ease) {
    customEase_ = std::move(ease);
    return shared_from_this();
}

float Tween::EasedProgress(double local) const {
    const double d = CycleDuration();
    if (d <= 0.0)
        return customEase_ ? 1.0f : Evaluate(ease_, 1.0f); // a custom curve is never asked to divide by 0
    if (customEase_)
        return customEase_(static_cast<float>(local), static_cast<float>(d));
    return Evaluate(ease_, static_cast<float>(local / d));
}

std::shared_ptr<Tween> Tween::SetDelay(float seconds) {
    delay_ = seconds > 0.0f ? seconds : 0.0;
    return shared_from_this();
}

std::shared_ptr<Tween> Tween::SetLoops(int loops, LoopType loopType) {
    loops_ = loops < 0 ? -1 : std::max(loops, 1);
    loopType_ = loopType;
    return shared_from_this();
}

std::shared_ptr<Tween> Tween::OnComplete(TweenCallback action) {
    onComplete_ = std::move(action);
    return shared_from_this();
}

std::shared_ptr<Tween> Tween::SetId(std::string id) {
    id_ = std::move(id);
    return shared_from_this();
}

std::shared_ptr<Tween> Tween::SetId(int id) {
    id_ = id;
    return shared_from_this();
}

std::shared_ptr<Tween> Tween::SetAutoKill(bool autoKillOnCompletion) {
    autoKill_ = autoKillOnCompletion;
    return shared_from_this();
}

std::shared_ptr<Tween> Tween::SetUpdate(bool isIndependentUpdate) {
    independentUpdate_ = isIndependentUpdate;
    return shared_from_this();
}

std::shared_ptr<Tween> Tween::SetParams(const std::shared_ptr<TweenParams>& params) {
    if (!params)
        throw Runtime::ArgumentNullException("params");
    params->ApplyTo(*this);
    return shared_from_this();
}

void Tween::Kill(bool complete) {
    if (!active_)
        return;
    // Completion has to come while the tween is still active, since Render ignores a killed one.
    if (complete)
        Complete();
    active_ = false;
    OnKill();
    if (rendering_ == 0)
        ReleaseCallables();
}

void Tween::ReleaseCallables() {
    onComplete_ = nullptr;
    customEase_ = nullptr;
}

void Tween::Pause() {
    playing_ = false;
}

void Tween::Play() {
    if (active_)
        playing_ = true;
}

void Tween::Complete() {
    if (!active_ || completed_ || loops_ < 0)
        return;
    // The end includes the delay: a delay of 1 and 3 cycles of 2 seconds give 7.
    elapsed_ = delay_ + CycleDuration() * loops_;
    Render(elapsed_);
}

float Tween::Duration(bool includeLoops) const {
    if (!includeLoops)
        return static_cast<float>(CycleDuration());
    if (loops_ < 0)
        return std::numeric_limits<float>::infinity();
    return static_cast<float>(CycleDuration() * loops_);
}

void Tween::Advance(double seconds) {
    if (!active_ || !playing_ || completed_)
        return;
    elapsed_ += seconds;
    Render(elapsed_);
}

void Tween::Render(double position) {
    if (!active_)
        return;
    // A getter, setter or callback may kill this tween while it runs: what it holds is let go
    // once the outermost render is over, not under the running call.
    struct Guard {
        Tween& t;
        explicit Guard(Tween& tween) : t(tween) { ++t.rendering_; }
        ~Guard() {
            if (--t.rendering_ == 0 && !t.active_)
                t.ReleaseCallables();
        }
    } guard(*this);
    // hasTarget_ tells a tween that never had a target from one whose target is gone.
    if (hasTarget_ && !target_.Get()) {
        Kill(false);
        return;
    }
    const double p = position - delay_;
    // A started tween goes on, so that a sequence playing backwards can put it back to its start.
    if (p < 0.0 && !started_)
        return;
    if (!started_) {
        started_ = true;
        OnStart();
    }
    const double d = CycleDuration();
    int cycle = 0;
    double cycleTime = 0.0;
    bool done = false;
    // The end is shown as the last cycle at full length: with d = 2 and 3 loops, p = 6 gives cycle
    // 2 at time 2, not cycle 3 at time 0. Finite tweens with zero-length cycles come here too,
    // which avoids dividing by d.
    if (loops_ >= 0 && (d <= 0.0 || p >= d * loops_)) {
        done = true;
        cycle = loops_ - 1;
        cycleTime = d;
    } else if (d > 0.0) {
        const double q = std::max(p, 0.0);
        cycle = static_cast<int>(std::floor(q / d));
        cycleTime = q - cycle * d;
    }
    // With d = 2, p = 2.5 is cycle 1 at 0.5, so a yoyo applies 1.5. An even number of yoyo cycles
    // therefore ends at local time 0.
    const bool backwards = loopType_ == LoopType::Yoyo && cycle % 2 == 1;
    Apply(backwards ? d - cycleTime : cycleTime, cycle, backwards);
    if (done && !completed_) {
        // Set before the callback, so a Complete call made inside it returns at once.
        completed_ = true;
        if (onComplete_)
            onComplete_();
    } else if (!done) {
        // Once rewound before its end, the tween may complete again and run the callback again.
        completed_ = false;
    }
}

namespace Core::detail {

Engine::Quaternion Rotate(const Engine::Quaternion& start, const Engine::Vector3& end, float e,
                          RotateMode mode) {
    using Engine::Quaternion;
    using Engine::Vector3;
    // The order of the product decides the axes: the added turn on the left acts about the world's
    // axes, on the right about the object's own.
    switch (mode) {
    case RotateMode::WorldAxisAdd:
        return Quaternion::Euler(end * e) * start;
    case RotateMode::LocalAxisAdd:
        return start * Quaternion::Euler(end * e);
    case RotateMode::FastBeyond360: {
        const Vector3 from = start.eulerAngles();
        return Quaternion::Euler(from + (end - from) * e);
    }
    case RotateMode::Fast:
        break;
    }
    const Vector3 from = start.eulerAngles();
    Vector3 delta = end - from;
    for (int i = 0; i < 3; ++i) {
        // The same angle within (-180, 180]: the shorter way round.
        float d = std::fmod(delta[i], 360.0f);
        // From 350 to 10 the difference is -340, which becomes +20.
        if (d > 180.0f)
            d -= 360.0f;
        else if (d <= -180.0f)
            d += 360.0f;
        delta[i] = d;
    }
    return Quaternion::Euler(from + delta * e);
}

// The constraint values are 2, 4, 8 and 16, so they are mapped to component indexes instead of
// being used directly.
int AxisIndex(AxisConstraint axis) {
    switch (axis) {
    case AxisConstraint::X:
        return 0;
    case AxisConstraint::Y:
        return 1;
    case AxisConstraint::Z:
        return 2;
    case AxisConstraint::W:
        return 3;
    case AxisConstraint::None:
        break;
    }
    return -1;
}

} // namespace Core::detail

// --- Sequence ---------------------------------------------------------------------------------

void Sequence::Add(double position, const std::shared_ptr<Tween>& t) {
    if (!t || t.get() == this)
        throw Runtime::ArgumentException("a sequence cannot hold a null tween or itself");
    if (t->sequenced_)
        throw Runtime::InvalidOperationException("the tween is already inside a sequence");
    t->sequenced_ = true;
    // A timeline has an end: an endless tween plays once inside it.
    if (t->loops_ < 0)
        t->loops_ = 1;
    items_.push_back({position, t, nullptr});
    lastJoinPosition_ = position;
    // Measured now, so later changes to the child's delay or loops do not lengthen the timeline. A
    // child at 1 with a delay of 0.5 and 2 seconds of cycles needs a timeline of at least 3.5.
    duration_ =
        std::max(duration_, position + t->delay_ + std::max(0.0, static_cast<double>(t->Duration(true))));
}

std::shared_ptr<Sequence> Sequence::Append(const std::shared_ptr<Tween>& t) {
    Add(duration_, t);
    return std::static_pointer_cast<Sequence>(shared_from_this());
}

std::shared_ptr<Sequence> Sequence::Join(const std::shared_ptr<Tween>& t) {
    // Intervals and callbacks do not move this position: after a first tween at 0 and an interval,
    // a joined tween still starts at 0.
    Add(lastJoinPosition_, t);
    return std::static_pointer_cast<Sequence>(shared_from_this());
}

std::shared_ptr<Sequence> Sequence::Insert(float atPosition, const std::shared_ptr<Tween>& t) {
    Add(std::max(0.0f, atPosition), t);
    return std::static_pointer_cast<Sequence>(shared_from_this());
}

std::shared_ptr<Sequence> Sequence::AppendInterval(float interval) {
    duration_ += std::max(0.0f, interval);
    return std::static_pointer_cast<Sequence>(shared_from_this());
}

std::shared_ptr<Sequence> Sequence::AppendCallback(TweenCallback callback) {
    items_.push_back({duration_, nullptr, std::move(callback)});
    return std::static_pointer_cast<Sequence>(shared_from_this());
}

std::shared_ptr<Sequence> Sequence::InsertCallback(float atPosition, TweenCallback callback) {
    const double at = std::max(0.0f, atPosition);
    items_.push_back({at, nullptr, std::move(callback)});
    duration_ = std::max(duration_, at);
    return std::static_pointer_cast<Sequence>(shared_from_this());
}

// A callback may kill the sequence; IsActive then stops the rest, and items_ stays intact because
// the release waits for the render to end.
void Sequence::FireCallbacks(double from, double to) {
    // Callbacks strictly after `from` up to `to`; from < 0 includes position 0.
    for (const auto& item : items_)
        if (item.callback && item.position > from && item.position <= to && IsActive())
            item.callback();
}

void Sequence::Apply(double local, int cycle, bool backwards) {
    if (cycle != lastCycle_) {
        // Finish the callbacks of the cycle left behind, then start the new one from its start.
        if (lastCycle_ >= 0 && lastLocal_ < duration_ &&
            !(loopType_ == LoopType::Yoyo && lastCycle_ % 2 == 1))
            FireCallbacks(lastLocal_, duration_);
        lastCycle_ = cycle;
        // -1 lies before position 0, so callbacks placed there fire when a forward cycle starts.
        lastLocal_ = backwards ? duration_ : -1.0;
    }
    // Children go first, so a callback sees the values they have at this position.
    for (const auto& item : items_) {
        if (!item.tween)
            continue;
        const double childPosition = local - item.position;
        // A child not yet reached is left alone; one already started is held at its beginning, or
        // at its end once past it.
        if (childPosition >= 0.0 || item.tween->started_)
            item.tween->Render(std::clamp(
                childPosition, 0.0, item.tween->delay_ + static_cast<double>(item.tween->Duration(true))));
    }
    if (!backwards)
        FireCallbacks(lastLocal_, local);
    lastLocal_ = local;
}

void Sequence::OnKill() {
    // Children stop where they are, without completing.
    for (const auto& item : items_)
        if (item.tween)
            item.tween->Kill(false);
}

void Sequence::ReleaseCallables() {
    Tween::ReleaseCallables();
    items_.clear();
}

} // namespace Tween
