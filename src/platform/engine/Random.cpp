#include "platform/engine/Random.h"

#include <chrono>
#include <random>

namespace Engine {

namespace {

std::mt19937& Generator() {
    static std::mt19937 generator(
        static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return generator;
}

} // namespace

void Random::InitState(std::uint32_t seed) {
    Generator().seed(seed);
}

float Random::Value() {
    // Every word of the generator maps into [0, 1]: the largest gives exactly 1.
    return static_cast<float>(static_cast<double>(Generator()()) / static_cast<double>(std::mt19937::max()));
}

float Random::Range(float min, float max) {
    return min + (max - min) * Value();
}

} // namespace Engine
