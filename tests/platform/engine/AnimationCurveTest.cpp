// Response curves: the first and last key's value outside them, Hermite blends between keys.
#include <gtest/gtest.h>

#include "platform/engine/AnimationCurve.h"
#include "platform/engine/Random.h"

using Engine::AnimationCurve;

TEST(AnimationCurve, ALineRunsBetweenItsEndsAndHoldsThemOutside) {
    // The line runs from value 2 at time 1 to value 6 at time 3, a slope of 2. At time 1.5 that
    // gives 2 + 0.5 * 2 = 3.
    const AnimationCurve line = AnimationCurve::Linear(1, 2, 3, 6);
    struct Case {
        float time, value;
    };
    const Case cases[] = {{0, 2}, {1, 2}, {1.5f, 3}, {2, 4}, {3, 6}, {10, 6}};
    for (const Case& c : cases)
        EXPECT_NEAR(line.Evaluate(c.time), c.value, 1e-5f) << c.time;
    // A curve without keys has no end value to hold and gives 0.
    EXPECT_EQ(AnimationCurve().Evaluate(1), 0.0f);
}

TEST(AnimationCurve, FlatTangentsEaseInAndOut) {
    // The key at time 1 is given first; the curve sorts its keys by time.
    const AnimationCurve ease({{1, 1, 0, 0}, {0, 0, 0, 0}}); // keys in any order
    EXPECT_EQ(ease.keys().front().time, 0.0f);
    EXPECT_NEAR(ease.Evaluate(0.5f), 0.5f, 1e-6f);
    // With s = 0.25 this is 0.1875 - 0.03125 = 0.15625.
    EXPECT_NEAR(ease.Evaluate(0.25f), 0.15625f, 1e-6f); // 3s^2 - 2s^3
    EXPECT_LT(ease.Evaluate(0.1f), 0.1f);
}

TEST(EngineRandom, RangesIncludeBothEndsAndRepeatFromASeed) {
    Engine::Random::InitState(42);
    const float first = Engine::Random::Range(10, 20);
    for (int i = 0; i < 1000; ++i) {
        const float v = Engine::Random::Range(10, 20);
        EXPECT_GE(v, 10.0f);
        EXPECT_LE(v, 20.0f);
    }
    // The same seed must give the same first draw exactly, so the floats are compared without a
    // tolerance.
    Engine::Random::InitState(42);
    EXPECT_EQ(Engine::Random::Range(10, 20), first);
    // Equal bounds are a valid range with one value.
    EXPECT_EQ(Engine::Random::Range(5, 5), 5.0f);
}
