/*
 * Sorts keyframes once at construction and then interpolates between the two that surround a time.
 */
#include "platform/engine/AnimationCurve.h"

#include <algorithm>

namespace Engine {

// The stable sort keeps keys of equal time in the order given.
AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    const float span = timeEnd - timeStart;
    const float slope = span == 0.0f ? 0.0f : (valueEnd - valueStart) / span;
    return AnimationCurve({{timeStart, valueStart, 0.0f, slope}, {timeEnd, valueEnd, slope, 0.0f}});
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty())
        return 0.0f;
    // Written as a negation so that a NaN time also ends here, with the first key's value.
    if (!(time > keys_.front().time))
        return keys_.front().value;
    if (!(time < keys_.back().time))
        return keys_.back().value;
    // Finds the first key strictly later than time, so a.time <= time < b.time and dt cannot be
    // zero, even with duplicate times.
    const auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                       [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& a = *(next - 1);
    const Keyframe& b = *next;
    const float dt = b.time - a.time;
    const float s = (time - a.time) / dt;
    const float s2 = s * s, s3 = s2 * s;
    // For Linear(0, 0, 2, 10) at time 1, s is 0.5 and both slopes are 5: 0 + 1.25 + 5 - 1.25 = 5.
    return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * dt * a.outTangent +
           (-2 * s3 + 3 * s2) * b.value + (s3 - s2) * dt * b.inTangent;
}

} // namespace Engine
