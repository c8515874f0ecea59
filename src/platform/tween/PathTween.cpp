/*
 * Moves a position along straight or curved segments at a speed set by the ease, not by waypoint
 * spacing. OnStart reads the start position, joins the waypoints to it and measures the result
 * into a table of cumulative distances. Each Apply turns eased progress into a distance, finds it
 * in that table and evaluates the segment there, so OnStart has to run first.
 */
#include "platform/tween/PathTween.h"

#include <algorithm>

namespace Tween {
namespace {
// Steps each curved segment is measured in; straight ones need one.
constexpr int kCurveSamples = 16;
} // namespace

PathTweener::PathTweener(Core::TweenGetter<Engine::Vector3> getter, Core::TweenSetter<Engine::Vector3> setter,
                         std::vector<Engine::Vector3> waypoints, float duration, PathType pathType)
    : getter_(std::move(getter)), setter_(std::move(setter)), waypoints_(std::move(waypoints)),
      duration_(duration > 0.0f ? duration : 0.0f), type_(pathType) {
    if (waypoints_.empty())
        throw Runtime::ArgumentException("A path needs at least one waypoint.");
}

// Needs segment + 1 to be a valid index into points_. In both formulas t = 0 gives p1 and t = 1
// gives p2, so neighbouring segments join.
Engine::Vector3 PathTweener::PointOn(int segment, float t) const {
    const auto& p1 = points_[segment];
    const auto& p2 = points_[segment + 1];
    if (type_ == PathType::Linear)
        return p1 + (p2 - p1) * t;
    // Catmull-Rom through p1 and p2, with the ends of the path doubled as their own neighbours.
    const int last = static_cast<int>(points_.size()) - 1;
    const auto& p0 = points_[std::max(segment - 1, 0)];
    const auto& p3 = points_[std::min(segment + 2, last)];
    const float t2 = t * t;
    const float t3 = t2 * t;
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
           0.5f;
}

void PathTweener::OnStart() {
    points_.clear();
    points_.push_back(getter_ ? getter_() : Engine::Vector3());
    points_.insert(points_.end(), waypoints_.begin(), waypoints_.end());
    samples_.clear();
    // The entry at distance 0 gives the first measured sample a predecessor to interpolate from.
    samples_.push_back({0, 0.0f, 0.0f});
    const int steps = type_ == PathType::Linear ? 1 : kCurveSamples;
    float distance = 0.0f;
    for (int segment = 0; segment + 1 < static_cast<int>(points_.size()); ++segment) {
        Engine::Vector3 previous = points_[segment];
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / steps;
            const Engine::Vector3 p = PointOn(segment, t);
            distance += Engine::Vector3::Distance(previous, p);
            samples_.push_back({segment, t, distance});
            previous = p;
        }
    }
    length_ = distance;
}

Engine::Vector3 PathTweener::PositionAt(float progress) const {
    if (points_.empty())
        return {};
    if (samples_.size() < 2 || length_ <= 0.0f)
        return points_.back();
    // Clamping holds the object at an end of the path when a Back ease leaves 0..1. With samples
    // at 0, 2 and 8 on straight segments, progress 0.5 looks for distance 4 and lands a third of
    // the way along the second segment.
    const float target = std::clamp(progress, 0.0f, 1.0f) * length_;
    // The first sample at or beyond the target, and the one before it.
    auto it = std::lower_bound(samples_.begin() + 1, samples_.end(), target,
                               [](const Sample& s, float d) { return s.distance < d; });
    if (it == samples_.end())
        return points_.back();
    const Sample& to = *it;
    const Sample& from = *(it - 1);
    const float span = to.distance - from.distance;
    // The span can be zero when the first waypoint equals the start and the target is 0.
    const float share = span > 0.0f ? (target - from.distance) / span : 1.0f;
    // A sample from the previous segment sits at its t = 1, the same point as t = 0 here.
    const float fromT = from.segment == to.segment ? from.t : 0.0f;
    return PointOn(to.segment, fromT + (to.t - fromT) * share);
}

void PathTweener::Apply(double local, int, bool) {
    if (setter_)
        setter_(PositionAt(EasedProgress(local)));
}

void PathTweener::ReleaseCallables() {
    Tweener::ReleaseCallables();
    getter_ = nullptr;
    setter_ = nullptr;
}

} // namespace Tween
