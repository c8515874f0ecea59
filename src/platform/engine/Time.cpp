/*
 * Keeps the engine clock in one function-local state and answers time queries from it. While a
 * fixed step runs, both frame deltas and TimeSinceStart switch to fixed-step values, whereas
 * UnscaledTime stays on the frame clock.
 */
#include "platform/engine/Time.h"

#include <algorithm>

#include "platform/engine/Debug.h"
#include "platform/engine/TimeState.h"

namespace Engine {

Time::State& Time::GetState() {
    static State state;
    return state;
}

float Time::DeltaTime() {
    auto& s = GetState();
    return s.inFixedStep ? s.fixedDeltaTime : s.deltaTime;
}

float Time::UnscaledDeltaTime() {
    auto& s = GetState();
    return s.inFixedStep ? FixedUnscaledDeltaTime() : s.unscaledDeltaTime;
}

float Time::FixedDeltaTime() {
    return GetState().fixedDeltaTime;
}

void Time::SetFixedDeltaTime(float seconds) {
    GetState().fixedDeltaTime = std::max(seconds, 0.0001f);
}

float Time::FixedUnscaledDeltaTime() {
    auto& s = GetState();
    // At scale 0.5 a step of 0.02 s spans 0.04 unscaled seconds; the check avoids dividing by zero
    // when the scale is 0.
    return s.timeScale > 0.0f ? s.fixedDeltaTime / s.timeScale : s.fixedDeltaTime;
}

double Time::TimeSinceStart() {
    auto& s = GetState();
    return s.inFixedStep ? s.fixedTime : s.time;
}

double Time::UnscaledTime() {
    return GetState().unscaledTime;
}

double Time::RealtimeSinceStartup() {
    auto& s = GetState();
    return s.realtime ? s.realtime() : s.unscaledTime;
}

int Time::FrameCount() {
    return GetState().frameCount;
}

float Time::TimeScale() {
    return GetState().timeScale;
}

void Time::SetTimeScale(float scale) {
    // Written as a negated >= so that NaN is rejected along with negative values.
    if (!(scale >= 0.0f)) {
        Debug::LogError("Time.timeScale is out of range. The value cannot be negative.");
        return;
    }
    GetState().timeScale = scale;
}

bool Time::InFixedTimeStep() {
    return GetState().inFixedStep;
}

} // namespace Engine
