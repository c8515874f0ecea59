#pragma once
// Ease curves: map the linear progress of one cycle (0..1) to the eased progress.

#include <functional>

namespace Tween {

enum class Ease {
    Unset = 0,
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
};

// The eased progress at `t` (0..1) for `ease`; Unset counts as Linear. Back curves overshoot.
float Evaluate(Ease ease, float t);

// A custom curve: the eased progress at `time` seconds into a cycle of `duration` seconds.
using EaseFunction = std::function<float(float time, float duration)>;

} // namespace Tween
