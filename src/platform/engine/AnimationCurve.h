#pragma once
// A curve of keyframes, set in the scene editor and evaluated at one time: cubic Hermite between
// neighbouring keys with their tangents, the first and last key's value before and after them.

#include <vector>

#include "platform/runtime/TypeRegistry.h"

namespace Engine {

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    // Keys in any order; they are kept sorted by time.
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // A straight line from (timeStart, valueStart) to (timeEnd, valueEnd).
    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);

    const std::vector<Keyframe>& keys() const { return keys_; }
    // The curve's value at `time`; 0 for a curve without keys.
    float Evaluate(float time) const;

private:
    std::vector<Keyframe> keys_;
};

ORBINA_TYPE(Keyframe, "Vireo.Keyframe", "Vireo.CoreModule") {
    ORBINA_FIELD(time);
    ORBINA_FIELD(value);
    ORBINA_FIELD(inTangent);
    ORBINA_FIELD(outTangent);
}

ORBINA_TYPE(AnimationCurve, "Vireo.AnimationCurve", "Vireo.CoreModule") {
    ORBINA_METHOD(Evaluate);
    t.Method<&AnimationCurve::Linear>("Linear", Runtime::MemberFlags::Static);
}

} // namespace Engine
