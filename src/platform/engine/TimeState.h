#pragma once
// The clock's state, which the Player advances. Engine-internal.

#include <functional>

#include "platform/engine/Time.h"

namespace Engine {

struct Time::State {
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    float fixedDeltaTime = 0.02f;
    float timeScale = 1.0f;
    double time = 0.0;
    double fixedTime = 0.0;
    double unscaledTime = 0.0;
    int frameCount = 0;
    bool inFixedStep = false;
    // Real seconds since start; when empty the unscaled frame clock stands in.
    std::function<double()> realtime;
};

} // namespace Engine
