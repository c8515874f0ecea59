#pragma once
// The engine clock as the Player advances it. Deltas are single-precision seconds; the running
// clocks are doubles. During a fixed step DeltaTime() is the fixed delta and TimeSinceStart() the
// fixed-step time, as engine users expect. Main thread only.

namespace Engine {

class Time {
public:
    // Scaled seconds of the current frame (the fixed delta inside a fixed step).
    static float DeltaTime();
    static float UnscaledDeltaTime();
    static float FixedDeltaTime();
    // At least 0.0001 s.
    static void SetFixedDeltaTime(float seconds);
    // The fixed delta in unscaled seconds (FixedDeltaTime() / TimeScale() while the scale is positive).
    static float FixedUnscaledDeltaTime();
    // Scaled seconds since the Player started ("time"; the fixed-step time inside a fixed step).
    static double TimeSinceStart();
    static double UnscaledTime();
    // Real seconds since the Player started. Stepped frames advance it by their delta; the
    // wall-clock runner reads the wall clock.
    static double RealtimeSinceStartup();
    // Frames begun so far (1 in the first frame).
    static int FrameCount();
    static float TimeScale();
    // Not negative; a negative scale is logged as an error and ignored.
    static void SetTimeScale(float scale);
    static bool InFixedTimeStep();

private:
    friend class Player;
    struct State;
    static State& GetState();
};

} // namespace Engine
