#include "platform/tween/EaseFactory.h"

#include <cmath>

#include "platform/runtime/Exceptions.h"

namespace Tween {

EaseFunction EaseFactory::Stepped(int stepsPerSecond, std::optional<Ease> ease) {
    if (stepsPerSecond < 1)
        throw Runtime::ArgumentOutOfRangeException("stepsPerSecond",
                                                   "A stepped ease needs at least one step a second.");
    const Ease curve = ease.value_or(Ease::Linear);
    const double step = 1.0 / stepsPerSecond;
    return [curve, step](float time, float duration) {
        if (duration <= 0.0f || time >= duration)
            return Evaluate(curve, 1.0f);
        // A little slack so that a time meant to be on a step boundary counts as on it.
        const double held = std::floor(time / step + 1e-6) * step;
        return Evaluate(curve, static_cast<float>(held / duration));
    };
}

} // namespace Tween
