/*
 * Pins down the exact results of SliceMath::GetCrossPoint and the arithmetic of Vector2D.
 * Coordinates are compared with EXPECT_EQ instead of a tolerance, because a crossing is expected
 * to lie on the grid of thousandths, with ties going to the even neighbour. Pairs of edges without
 * a usable crossing go through ExpectEmpty, which asks for one common empty record.
 */
#include <vector>

#include <gtest/gtest.h>

#include "geometry/SliceMath.h"
#include "geometry/Vector2D.h"

namespace {

using Engine::Vector3;
using Orbina::Modules::External::Slice2D::IntersectionType;
using Orbina::Modules::External::Slice2D::SliceMath;
using Orbina::Modules::External::Slice2D::Vector2D;

// A point at (0, 0) is also a legal crossing, as the entering case in ParametersAndKind shows, so
// the type and the other fields are compared as well.
void ExpectEmpty(const Vector2D& r, const char* label) {
    EXPECT_EQ(r.x, 0.0f) << label;
    EXPECT_EQ(r.y, 0.0f) << label;
    EXPECT_EQ(r.crossA, 0.0f) << label;
    EXPECT_EQ(r.crossB, 0.0f) << label;
    EXPECT_EQ(r.name, "") << label;
    EXPECT_EQ(r.type, IntersectionType::NONE) << label;
}

TEST(SliceMathGetCrossPoint, PointOnTheThousandthGridWithTiesToEven) {
    struct Case {
        float lineX;
        float expected;
    };
    // Edge A runs from (0, 0.5) to (2, 0.5), so the crossing's x is 2 * (lineX / 2) = lineX exactly.
    const std::vector<Case> cases = {
        {1.0625f, 1.062f}, // 1062.5 is an exact tie: to the even 1062
        {1.0635f, 1.064f}, // 1063.5 (in single precision) is a tie too: to the even 1064
        {1.0626f, 1.063f},   {1.0624f, 1.062f}, {0.0005f, 0.0f}, // 0.5: to the even 0
        {0.0015f, 0.002f},                                       // 1.5: to 2
        {-1.0625f, -1.062f},
    };
    // The tie exists only after the product is rounded to single precision, so the second case
    // rests on this equality.
    ASSERT_EQ(1.0635f * 1000.0f, 1063.5f) << "the single-precision product is a tie";
    for (const auto& c : cases) {
        // The edge moves to the negative side with lineX so that the crossing stays inside it:
        // -1.0625 lies at (-1.0625 + 2) / 2 = 0.46875 of the way from -2 to 0.
        const float start = c.lineX < 0 ? -2.0f : 0.0f;
        const float end = c.lineX < 0 ? 0.0f : 2.0f;
        const Vector2D r =
            SliceMath::GetCrossPoint({start, 0.5f, 0}, {end, 0.5f, 0}, {c.lineX, 0, 0}, {c.lineX, 1, 0});
        EXPECT_EQ(r.x, c.expected) << c.lineX;
        EXPECT_EQ(r.y, 0.5f) << c.lineX;
    }
}

TEST(SliceMathGetCrossPoint, ParametersAndKind) {
    // A horizontal edge crossing B's edges of a counter-clockwise square (0,-1)-(2,-1)-(2,1)-(0,1).
    const Vector2D entering = SliceMath::GetCrossPoint({-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0});
    // B's left edge runs downwards with the square on its left-hand side, so moving right passes
    // into it.
    EXPECT_EQ(entering.type, IntersectionType::IN);
    EXPECT_EQ(entering.x, 0.0f);
    EXPECT_EQ(entering.y, 0.0f);
    EXPECT_EQ(entering.crossA, 0.5f);
    EXPECT_EQ(entering.crossB, 0.5f);

    const Vector2D leaving = SliceMath::GetCrossPoint({1, 0, 0}, {3, 0, 0}, {2, -1, 0}, {2, 3, 0});
    EXPECT_EQ(leaving.type, IntersectionType::OUT);
    EXPECT_EQ(leaving.x, 2.0f);
    EXPECT_EQ(leaving.crossA, 0.5f);
    // B climbs from -1 to 3, so y = 0 is a quarter of the way. Unequal parameters show up a swap
    // of crossA and crossB.
    EXPECT_EQ(leaving.crossB, 0.25f);
}

// Both parameters must lie strictly between 0 and 1. The last call has u = 0.5 but t = 3, so one
// bad parameter is enough.
TEST(SliceMathGetCrossPoint, EndPointsParallelAndDegenerateGiveTheEmptyRecord) {
    ExpectEmpty(SliceMath::GetCrossPoint({0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}),
                "meeting at an end (t = 1)");
    ExpectEmpty(SliceMath::GetCrossPoint({0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {1, 1, 0}), "T junction (u = 0)");
    ExpectEmpty(SliceMath::GetCrossPoint({0, 0, 0}, {2, 0, 0}, {1, -1, 0}, {1, 0, 0}), "T junction (u = 1)");
    ExpectEmpty(SliceMath::GetCrossPoint({0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}), "parallel");
    ExpectEmpty(SliceMath::GetCrossPoint({0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}), "collinear");
    ExpectEmpty(SliceMath::GetCrossPoint({1, 1, 0}, {1, 1, 0}, {0, 0, 0}, {2, 2, 0}), "zero-length edge");
    ExpectEmpty(SliceMath::GetCrossPoint({0, 0, 0}, {1, 0, 0}, {3, -1, 0}, {3, 1, 0}),
                "beyond the end (t > 1)");
}

TEST(SliceMathVector2D, ArithmeticAndCross) {
    // Parameters, name and type are filled in so that the sum and the difference can be seen to
    // reset them.
    const Vector2D a(3, 4, 0.25f, 0.75f, "a", IntersectionType::IN);
    const Vector2D b(1, -2, 0.5f, 0.5f, "b", IntersectionType::OUT);
    EXPECT_EQ(a.sqrMagnitude(), 25.0f);
    const Vector2D sum = a + b;
    const Vector2D diff = a - b;
    EXPECT_EQ(sum.x, 4.0f);
    EXPECT_EQ(sum.y, 2.0f);
    EXPECT_EQ(diff.x, 2.0f);
    EXPECT_EQ(diff.y, 6.0f);
    for (const Vector2D& r : {sum, diff}) {
        EXPECT_EQ(r.crossA, 0.0f);
        EXPECT_EQ(r.crossB, 0.0f);
        EXPECT_EQ(r.name, "");
        EXPECT_EQ(r.type, IntersectionType::NONE);
    }
    // The cross product is -6 - 4 = -10, and its sign flips when the operands are swapped.
    EXPECT_EQ(Vector2D::Cross(a, b), 3.0f * -2.0f - 4.0f * 1.0f);
}

} // namespace
