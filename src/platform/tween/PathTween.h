#pragma once
// A tween along a path: from where the getter says the object is when the tween starts, through
// each waypoint in turn. The eased progress is the share of the path's length covered, so the
// object moves at an even speed under a linear ease. Linear paths are straight segments; curved
// ones (CatmullRom, and CubicBezier, which plays as CatmullRom) pass through every waypoint. The
// path mode is accepted and changes nothing: the tween sets positions, never orientations.

#include <vector>

#include "platform/tween/Tween.h"

namespace Tween {

class PathTweener final : public Tweener {
public:
    // No waypoint is a Runtime::ArgumentException.
    PathTweener(Core::TweenGetter<Engine::Vector3> getter, Core::TweenSetter<Engine::Vector3> setter,
                std::vector<Engine::Vector3> waypoints, float duration, PathType pathType);

    // The point `progress` (clamped to 0..1) of the way along the path. The path is laid out when
    // the tween starts; before that this is the origin and the length 0.
    Engine::Vector3 PositionAt(float progress) const;
    float PathLength() const { return length_; }

protected:
    double CycleDuration() const override { return duration_; }
    void OnStart() override;
    void Apply(double local, int cycle, bool backwards) override;
    void ReleaseCallables() override;

private:
    struct Sample {
        int segment;
        float t;        // 0..1 within the segment
        float distance; // from the path's start
    };
    Engine::Vector3 PointOn(int segment, float t) const;

    Core::TweenGetter<Engine::Vector3> getter_;
    Core::TweenSetter<Engine::Vector3> setter_;
    std::vector<Engine::Vector3> waypoints_;
    double duration_;
    PathType type_;
    // The start followed by the waypoints, and the path measured along them.
    std::vector<Engine::Vector3> points_;
    std::vector<Sample> samples_;
    float length_ = 0.0f;
};

} // namespace Tween
