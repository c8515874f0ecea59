#pragma once
// Custom ease curves made from the built-in ones, for Tween::SetEase(EaseFunction).

#include <optional>

#include "platform/runtime/TypeRegistry.h"
#include "platform/tween/Tween.h"

namespace Tween {

class EaseFactory {
public:
    EaseFactory() = delete;

    // `ease` (Linear when none) moving in steps: the progress held at each step's start, with
    // `stepsPerSecond` steps a second, and the exact end once the cycle is over. A rate below 1 is
    // a Runtime::ArgumentOutOfRangeException.
    static EaseFunction Stepped(int stepsPerSecond, std::optional<Ease> ease = std::nullopt);
};

ORBINA_TYPE(EaseFactory, "Tween.EaseFactory", "Glidex") {
    t.Method<&EaseFactory::Stepped>("Stepped").Defaults({Runtime::Boxed()});
}

} // namespace Tween
