#pragma once
// The engine's random numbers: one process-wide generator, seeded from the clock at start-up and
// re-seedable for repeatable runs.

#include <cstdint>

namespace Engine {

class Random {
public:
    Random() = delete;

    // Restarts the sequence from a seed.
    static void InitState(std::uint32_t seed);
    // A uniform float in [min, max], both ends included.
    static float Range(float min, float max);
    // A uniform float in [0, 1], both ends included.
    static float Value();
};

} // namespace Engine
