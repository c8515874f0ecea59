/*
 * Pins down the numeric conventions of the engine's math types by comparing them with values
 * worked out by hand. It covers scalar helpers, vectors, quaternions, matrices, colours,
 * rectangles and bounds, including degenerate input such as zero vectors and matrices that cannot
 * be inverted. The tests share no state, and results that pick up rounding error are compared
 * within a tolerance. For vectors, operator== is itself approximate, so EXPECT_EQ on them allows a
 * tiny difference, while Equals is used where the exact value matters.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "platform/engine/Bounds.h"
#include "platform/engine/Color.h"
#include "platform/engine/Mathf.h"
#include "platform/engine/Matrix4x4.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Rect.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "platform/engine/Vector4.h"
#include "platform/engine/VectorInt.h"

using namespace Engine;

namespace {

// Compares each component separately and prints both vectors on failure, since a single component
// says little about a wrong rotation.
void ExpectNear(const Vector3& a, const Vector3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol) << a << " vs " << b;
    EXPECT_NEAR(a.y, b.y, tol) << a << " vs " << b;
    EXPECT_NEAR(a.z, b.z, tol) << a << " vs " << b;
}

} // namespace

TEST(MathfTest, RoundingTiesGoToEven) {
    struct Case {
        float in;
        int out;
    };
    // A tie goes to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. The last three inputs are
    // not ties and go to the nearest integer.
    const Case cases[] = {{0.5f, 0},   {1.5f, 2},   {2.5f, 2}, {3.5f, 4}, {-0.5f, 0},
                          {-1.5f, -2}, {-2.5f, -2}, {2.4f, 2}, {2.6f, 3}, {-2.6f, -3}};
    for (const auto& c : cases) {
        EXPECT_EQ(Mathf::RoundToInt(c.in), c.out) << c.in;
        // A negative zero from rounding -0.5 would also pass, because -0.0f == 0.0f.
        EXPECT_EQ(Mathf::Round(c.in), static_cast<float>(c.out)) << c.in;
    }
    // Floor goes towards negative infinity, where a plain cast of -1.2 to int would give -1.
    EXPECT_EQ(Mathf::FloorToInt(-1.2f), -2);
    EXPECT_EQ(Mathf::CeilToInt(-1.2f), -1);
    EXPECT_EQ(Mathf::CeilToInt(1.2f), 2);
}

TEST(MathfTest, SignClampLerpAndWrapping) {
    // Zero counts as positive, whatever its sign bit, so Sign never yields 0 here.
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-3.0f), -1.0f);
    EXPECT_EQ(Mathf::Clamp(5, 0, 3), 3);
    EXPECT_EQ(Mathf::Clamp01(-2.0f), 0.0f);
    // Lerp clamps the factor 2 to 1 and stops at 20; the unclamped form goes on to 10 + 10 * 2 =
    // 30.
    EXPECT_EQ(Mathf::Lerp(10.0f, 20.0f, 2.0f), 20.0f);
    EXPECT_EQ(Mathf::LerpUnclamped(10.0f, 20.0f, 2.0f), 30.0f);
    EXPECT_EQ(Mathf::InverseLerp(10.0f, 20.0f, 15.0f), 0.5f);
    // An empty range gives 0 instead of a division by zero.
    EXPECT_EQ(Mathf::InverseLerp(3.0f, 3.0f, 15.0f), 0.0f);
    // The result is kept within the length even for negative input: -1 + 3 = 2, where fmod would
    // give -1.
    EXPECT_FLOAT_EQ(Mathf::Repeat(-1.0f, 3.0f), 2.0f);
    EXPECT_FLOAT_EQ(Mathf::Repeat(7.0f, 3.0f), 1.0f);
    // One full swing takes 6, so 4 is on the way back at 6 - 4 = 2, and 7 has wrapped to 1.
    EXPECT_FLOAT_EQ(Mathf::PingPong(4.0f, 3.0f), 2.0f);
    EXPECT_FLOAT_EQ(Mathf::PingPong(7.0f, 3.0f), 1.0f);
    // The shortest signed turn: 10 - 350 = -340, plus 360 is 20. For 540 the remainder is exactly
    // half a circle, which is reported as +180.
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350.0f, 10.0f), 20.0f);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(10.0f, 350.0f), -20.0f);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(0.0f, 540.0f), 180.0f);
    EXPECT_EQ(Mathf::MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
    // The step is cut to the distance left, as 9 + 3 would pass the target.
    EXPECT_EQ(Mathf::MoveTowards(9.0f, 10.0f, 3.0f), 10.0f);
    EXPECT_EQ(Mathf::MoveTowards(0.0f, -10.0f, 3.0f), -3.0f);
    // In float the sum becomes the next value above 1, so this checks two different neighbouring
    // numbers.
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.0001f));
    EXPECT_TRUE(Mathf::Approximately(0.0f, 0.0f));
}

TEST(MathfTest, PowersOfTwo) {
    // Exact powers stay as they are, and 0 stays 0 instead of becoming 1.
    const std::pair<int, int> next[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {1000, 1024}, {1024, 1024}};
    for (auto [in, out] : next) {
        EXPECT_EQ(Mathf::NextPowerOfTwo(in), out) << in;
    }
    EXPECT_TRUE(Mathf::IsPowerOfTwo(1));
    EXPECT_TRUE(Mathf::IsPowerOfTwo(64));
    // Zero needs care, since the usual v & (v - 1) test alone would accept it.
    EXPECT_FALSE(Mathf::IsPowerOfTwo(0));
    EXPECT_FALSE(Mathf::IsPowerOfTwo(96));
    EXPECT_FALSE(Mathf::IsPowerOfTwo(-4));
}

TEST(MathfTest, SmoothDampConvergesWithoutOvershoot) {
    float velocity = 0.0f;
    float value = 0.0f;
    float previous = value;
    for (int i = 0; i < 600; ++i) {
        // velocity lives outside the loop because it carries the speed from one step to the next.
        // The 600 steps cover 10 seconds, long against a smoothing time of 0.3.
        value = Mathf::SmoothDamp(value, 10.0f, velocity, 0.3f, Mathf::Infinity, 1.0f / 60.0f);
        ASSERT_LE(value, 10.0f);
        ASSERT_GE(value, previous);
        previous = value;
    }
    EXPECT_NEAR(value, 10.0f, 1e-3f);
    // A speed limit bounds the distance covered per step.
    velocity = 0.0f;
    // At most 1 unit per second for 1/60 second, so about 0.0167 however far away the target is.
    float limited = Mathf::SmoothDamp(0.0f, 100.0f, velocity, 0.1f, 1.0f, 1.0f / 60.0f);
    EXPECT_LE(limited, 1.0f / 60.0f + 1e-4f);
}

TEST(VectorTest, ApproximateAndExactEquality) {
    Vector3 a(1.0f, 2.0f, 3.0f);
    // The offset 5e-6 is within the tolerance of operator== and 2e-5 is outside it, while Equals
    // already rejects the smaller one.
    Vector3 nearBy(1.0f + 5e-6f, 2.0f, 3.0f);
    Vector3 far(1.0f + 2e-5f, 2.0f, 3.0f);
    EXPECT_TRUE(a == nearBy);
    EXPECT_FALSE(a.Equals(nearBy));
    EXPECT_TRUE(a != far);
    EXPECT_TRUE(Vector2(1, 1) == Vector2(1, 1 + 5e-6f));
    EXPECT_TRUE(Vector4(1, 1, 1, 1) != Vector4(1, 1, 1, 1.001f));
}

TEST(VectorTest, Vector3Operations) {
    EXPECT_EQ(Vector3::Cross(Vector3::right, Vector3::up), Vector3::forward);
    EXPECT_EQ(Vector3::Dot(Vector3(1, 2, 3), Vector3(4, 5, 6)), 32.0f);
    EXPECT_EQ(Vector3(3, 4, 0).Magnitude(), 5.0f);
    EXPECT_EQ(Vector3(3, 4, 0).SqrMagnitude(), 25.0f);
    EXPECT_EQ(Vector3(0, 0, 5).Normalized(), Vector3::forward);
    // A vector this short is treated as having no direction and becomes exactly zero instead of
    // being scaled up to length 1.
    EXPECT_TRUE(Vector3(1e-6f, 0, 0).Normalized().Equals(Vector3::zero));
    Vector3 n(0, 10, 0);
    n.Normalize();
    EXPECT_EQ(n, Vector3::up);
    // The difference is (0, 3, 4), whose length is 5.
    EXPECT_EQ(Vector3::Distance(Vector3(1, 1, 1), Vector3(1, 4, 5)), 5.0f);
    EXPECT_EQ(Vector3::Lerp(Vector3::zero, Vector3(10, 0, 0), 1.5f), Vector3(10, 0, 0));
    EXPECT_EQ(Vector3::LerpUnclamped(Vector3::zero, Vector3(10, 0, 0), 1.5f), Vector3(15, 0, 0));
    EXPECT_EQ(Vector3::MoveTowards(Vector3::zero, Vector3(10, 0, 0), 4.0f), Vector3(4, 0, 0));
    EXPECT_EQ(Vector3::MoveTowards(Vector3::zero, Vector3(1, 0, 0), 4.0f), Vector3(1, 0, 0));
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::right, Vector3::up), 90.0f);
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::right, Vector3::left), 180.0f);
    // The zero vector has no direction, so the angle is defined as 0 rather than NaN.
    EXPECT_EQ(Vector3::Angle(Vector3::zero, Vector3::up), 0.0f);
    EXPECT_EQ(Vector3::ClampMagnitude(Vector3(0, 10, 0), 2.0f), Vector3(0, 2, 0));
    EXPECT_EQ(Vector3::ClampMagnitude(Vector3(0, 1, 0), 2.0f), Vector3(0, 1, 0));
    EXPECT_EQ(Vector3::Min(Vector3(1, 5, 3), Vector3(4, 2, 6)), Vector3(1, 2, 3));
    EXPECT_EQ(Vector3::Max(Vector3(1, 5, 3), Vector3(4, 2, 6)), Vector3(4, 5, 6));
    // The axis need not have unit length: the dot product 8 over the squared length 4 is 2, and 2
    // * (0, 2, 0) is (0, 4, 0). A zero axis would divide by zero and gives zero instead.
    EXPECT_EQ(Vector3::Project(Vector3(3, 4, 5), Vector3(0, 2, 0)), Vector3(0, 4, 0));
    EXPECT_EQ(Vector3::Project(Vector3(3, 4, 5), Vector3::zero), Vector3::zero);
    // The dot product with the normal is -1, so v + 2 * normal turns (1, -1, 0) into (1, 1, 0).
    EXPECT_EQ(Vector3::Reflect(Vector3(1, -1, 0), Vector3::up), Vector3(1, 1, 0));
    EXPECT_EQ(Vector3::Scale(Vector3(1, 2, 3), Vector3(2, 3, 4)), Vector3(2, 6, 12));
    Vector3 idx(7, 8, 9);
    idx[1] = 4;
    EXPECT_EQ(idx[1], 4.0f);
    EXPECT_THROW(idx[3], Runtime::IndexOutOfRangeException);
}

TEST(VectorTest, Vector2AnglesAndConversions) {
    // Counterclockwise turns are positive, so swapping the arguments flips the sign.
    EXPECT_FLOAT_EQ(Vector2::SignedAngle(Vector2::right, Vector2::up), 90.0f);
    EXPECT_FLOAT_EQ(Vector2::SignedAngle(Vector2::up, Vector2::right), -90.0f);
    EXPECT_FLOAT_EQ(Vector2::Angle(Vector2(1, 1), Vector2(-1, 1)), 90.0f);
    EXPECT_EQ(Vector2::Reflect(Vector2(1, -1), Vector2::up), Vector2(1, 1));
    EXPECT_EQ(Vector2(1, 2) * Vector2(3, 4), Vector2(3, 8));

    // Copy initialisation compiles only while these conversions stay implicit. Widening fills the
    // new components with 0 and narrowing drops the trailing ones.
    Vector3 from2 = Vector2(1, 2);
    EXPECT_TRUE(from2.Equals(Vector3(1, 2, 0)));
    Vector2 from3 = Vector3(1, 2, 3);
    EXPECT_TRUE(from3.Equals(Vector2(1, 2)));
    Vector4 from3to4 = Vector3(1, 2, 3);
    EXPECT_TRUE(from3to4.Equals(Vector4(1, 2, 3, 0)));
    Vector3 from4 = Vector4(1, 2, 3, 4);
    EXPECT_TRUE(from4.Equals(Vector3(1, 2, 3)));
}

TEST(VectorTest, IntegerVectors) {
    EXPECT_EQ(Vector2Int(1, 2) + Vector2Int(3, 4), Vector2Int(4, 6));
    EXPECT_EQ(Vector3Int(1, 2, 3) * 2, Vector3Int(2, 4, 6));
    // Follows the same ties-to-even rule as Mathf: 2.5 goes to 2 and 3.5 to 4.
    EXPECT_EQ(Vector2Int::RoundToInt(Vector2(2.5f, 3.5f)), Vector2Int(2, 4));
    // -0.5 floors to -1, not to 0 as a cast would give.
    EXPECT_EQ(Vector3Int::FloorToInt(Vector3(-0.5f, 1.5f, 2.0f)), Vector3Int(-1, 1, 2));
    Vector2 asFloat = Vector2Int(3, 4);
    EXPECT_EQ(asFloat.Magnitude(), 5.0f);
    Vector3Int c(5, -5, 0);
    // Each component is limited on its own: 5 drops to 3 and -5 rises to 0.
    c.Clamp(Vector3Int(0, 0, 0), Vector3Int(3, 3, 3));
    EXPECT_EQ(c, Vector3Int(3, 0, 0));
}

TEST(VectorTest, TextFormsUseTwoDecimalsInvariant) {
    EXPECT_EQ(Vector2(1, 2).ToString(), "(1.00, 2.00)");
    // -3.125 is exact in binary and so a true tie; text gives -3.13, unlike the ties-to-even rule
    // of Mathf::Round.
    EXPECT_EQ(Vector3(1, 2.5f, -3.125f).ToString(), "(1.00, 2.50, -3.13)");
    EXPECT_EQ(Vector4(0, 0, 0, 1).ToString(), "(0.00, 0.00, 0.00, 1.00)");
    // Halves round away from zero on the float's exact value; carries ripple into the integer part.
    EXPECT_EQ(Vector2(0.125f, 9.999f).ToString(), "(0.13, 10.00)");
    EXPECT_EQ(Vector2(1.005f, -0.375f).ToString(), "(1.00, -0.38)"); // 1.005f is 1.00499...
    EXPECT_EQ(Vector2(123456.0f, 0.0f).ToString(), "(123456.00, 0.00)");
    EXPECT_EQ(Vector2Int(1, -2).ToString(), "(1, -2)");
    EXPECT_EQ(Vector3Int(1, 2, 3).ToString(), "(1, 2, 3)");
    EXPECT_EQ(Quaternion::identity.ToString(), "(0.00, 0.00, 0.00, 1.00)");
    EXPECT_EQ(Rect(1, 2, 3, 4).ToString(), "(x:1.00, y:2.00, width:3.00, height:4.00)");
    // The constructor takes the full size, but the text shows the extents, which are half of it.
    EXPECT_EQ(Bounds(Vector3::zero, Vector3::one).ToString(),
              "Center: (0.00, 0.00, 0.00), Extents: (0.50, 0.50, 0.50)");
    // Float colours print three decimals, unlike the two used for vectors, and byte colours print
    // plain integers.
    EXPECT_EQ(Color::red.ToString(), "RGBA(1.000, 0.000, 0.000, 1.000)");
    EXPECT_EQ(Color32(1, 2, 3, 4).ToString(), "RGBA(1, 2, 3, 4)");
    std::ostringstream os;
    os << Vector3::up;
    EXPECT_EQ(os.str(), "(0.00, 1.00, 0.00)");
}

TEST(QuaternionTest, EulerRoundTrip) {
    const Vector3 cases[] = {{30, 45, 60},  {0, 0, 0},    {10, 200, 300},
                             {359, 1, 179}, {80, 10, 20}, {270, 90, 0}};
    for (const auto& e : cases) {
        Quaternion q = Quaternion::Euler(e);
        Vector3 back = q.eulerAngles();
        // Same rotation, and the same angles when they were already in canonical range.
        EXPECT_LT(Quaternion::Angle(q, Quaternion::Euler(back)), 1e-2f) << e << " -> " << back;
        // Only the 270 case is skipped. There X points straight along the pole, where many pairs
        // of Y and Z describe the same rotation, so just the rotation itself can be compared.
        if (e.x < 90.0f || e.x > 270.0f) {
            ExpectNear(back, e, 2e-3f);
        }
    }
    // Out-of-range input comes back in [0, 360).
    ExpectNear(Quaternion::Euler(-10, 370, 0).eulerAngles(), Vector3(350, 10, 0), 2e-3f);
    // Past the pole X folds back and Y and Z turn half a circle.
    ExpectNear(Quaternion::Euler(100, 0, 0).eulerAngles(), Vector3(80, 180, 180), 2e-3f);
}

TEST(QuaternionTest, EulerOrderIsZThenXThenY) {
    Quaternion q = Quaternion::Euler(30, 40, 50);
    // The rightmost factor acts on a vector first, so Z is written last and Y first.
    Quaternion composed = Quaternion::AngleAxis(40, Vector3::up) * Quaternion::AngleAxis(30, Vector3::right) *
                          Quaternion::AngleAxis(50, Vector3::forward);
    EXPECT_TRUE(q == composed);
    // 90 degrees about Y takes +Z to +X; about X takes +Y to +Z; about Z takes +X to +Y.
    ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::forward, Vector3::right);
    ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::up, Vector3::forward);
    ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3::right, Vector3::up);
    // Z first, then X: +X goes to +Y (Z), which X then turns to +Z.
    ExpectNear(Quaternion::Euler(90, 0, 90) * Vector3::right, Vector3::forward);
}

TEST(QuaternionTest, InverseAngleAndInterpolation) {
    Quaternion q = Quaternion::Euler(20, 70, -30);
    EXPECT_TRUE(q * Quaternion::Inverse(q) == Quaternion::identity);
    Vector3 p(1, 2, 3);
    ExpectNear(Quaternion::Inverse(q) * (q * p), p);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, Quaternion::AngleAxis(90, Vector3::up)), 90.0f,
                1e-3f);
    // An exact comparison: a dot product that rounding leaves slightly off 1 must still count as
    // no turn.
    EXPECT_EQ(Quaternion::Angle(q, q), 0.0f);

    Quaternion a = Quaternion::identity;
    Quaternion b = Quaternion::AngleAxis(90, Vector3::up);
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Slerp(a, b, 0.5f)), 45.0f, 1e-2f);
    // The factor 2 is clamped to 1, so the result stops at b.
    EXPECT_TRUE(Quaternion::Slerp(a, b, 2.0f) == b);
    Quaternion l = Quaternion::Lerp(a, b, 0.5f);
    EXPECT_NEAR(Quaternion::Angle(a, l), 45.0f, 1e-2f);
    // A plain blend of the two would have a squared length of about 0.85, so a value of 1 shows
    // that Lerp normalizes its result.
    EXPECT_NEAR(Quaternion::Dot(l, l), 1.0f, 1e-5f);
    // Both take the short way round to a negated (equivalent) target.
    Quaternion negB(-b.x, -b.y, -b.z, -b.w);
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Slerp(a, negB, 0.5f)), 45.0f, 1e-2f);
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Lerp(a, negB, 0.5f)), 45.0f, 1e-2f);

    // Neither a zero quaternion nor a zero axis can be normalized, so both fall back to the
    // identity instead of producing NaN.
    EXPECT_TRUE(Quaternion::Normalize(Quaternion(0, 0, 0, 0)).Equals(Quaternion::identity));
    EXPECT_TRUE(Quaternion::AngleAxis(45, Vector3::zero).Equals(Quaternion::identity));
}

TEST(QuaternionTest, LookAndFromToRotations) {
    ExpectNear(Quaternion::LookRotation(Vector3::right) * Vector3::forward, Vector3::right);
    ExpectNear(Quaternion::LookRotation(Vector3::right) * Vector3::up, Vector3::up);
    Vector3 dir = Vector3(1, 2, -3).Normalized();
    Quaternion look = Quaternion::LookRotation(dir, Vector3::up);
    ExpectNear(look * Vector3::forward, dir);
    // The rotated up stays in the plane of world up and forward, above the horizon.
    EXPECT_GT((look * Vector3::up).y, 0.0f);
    // The right axis stays horizontal, which means that the look rotation adds no roll.
    EXPECT_NEAR(Vector3::Dot(look * Vector3::right, Vector3::up), 0.0f, 1e-5f);
    EXPECT_TRUE(Quaternion::LookRotation(Vector3::zero).Equals(Quaternion::identity));
    // Here forward is parallel to the default up, so their cross product gives no right axis. The
    // roll is then arbitrary and only the forward direction is checked.
    ExpectNear(Quaternion::LookRotation(Vector3::up) * Vector3::forward, Vector3::up);

    // Includes inputs of unequal length, opposite vectors, whose cross product is zero and so
    // yields no rotation axis, and equal vectors, which need no turn.
    const std::pair<Vector3, Vector3> pairs[] = {{Vector3::right, Vector3::up},
                                                 {Vector3(1, 2, 3), Vector3(-2, 0, 1)},
                                                 {Vector3::up, Vector3::down},
                                                 {Vector3::forward, Vector3::forward}};
    for (const auto& [from, to] : pairs) {
        // A rotation keeps length, so both sides are normalized before their directions are
        // compared.
        ExpectNear(Quaternion::FromToRotation(from, to) * from.Normalized(), to.Normalized());
    }
}

TEST(MatrixTest, TrsInverseTimesPointIsTheInverseTransform) {
    Vector3 pos(3, -2, 5);
    Quaternion rot = Quaternion::Euler(15, 60, -25);
    Vector3 scale(2, 0.5f, 3);
    Matrix4x4 m = Matrix4x4::TRS(pos, rot, scale);
    Vector3 p(1, 2, 3);
    Vector3 world = m.MultiplyPoint3x4(p);
    // TRS scales first, then rotates, then translates; any other order gives another point because
    // the scale is not uniform.
    ExpectNear(world, pos + rot * Vector3::Scale(p, scale));
    ExpectNear(m.Inverse().MultiplyPoint(world), p);
    ExpectNear(Matrix4x4::Inverse(m).MultiplyPoint3x4(world), p);
    // A direction ignores the translation but still takes the scale, so forward comes out with
    // length 3.
    ExpectNear(m.MultiplyVector(Vector3::forward), rot * Vector3(0, 0, 3));
    Matrix4x4 composed = Matrix4x4::Translate(pos) * Matrix4x4::Rotate(rot) * Matrix4x4::Scale(scale);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(composed[i], m[i], 1e-5f) << i;
    }
    Matrix4x4 prod = m * m.Inverse();
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(prod(r, c), r == c ? 1.0f : 0.0f, 1e-5f);
        }
    }
    // The determinant is the product of the scales, 2 * 0.5 * 3 = 3; rotation contributes 1 and
    // translation nothing.
    EXPECT_NEAR(m.Determinant(), 3.0f, 1e-4f);
    // A scale of 0 on Y flattens space and cannot be undone, so the inverse is reported as the
    // zero matrix. Callers can test for that.
    EXPECT_EQ(Matrix4x4::Scale(Vector3(1, 0, 1)).Inverse(), Matrix4x4::zero);
}

TEST(MatrixTest, StorageTransposeAndProjections) {
    Matrix4x4 t = Matrix4x4::Translate(Vector3(7, 8, 9));
    // Column-major: the translation is the last column, elements 12..14.
    EXPECT_EQ(t[12], 7.0f);
    EXPECT_EQ(t.m13, 8.0f);
    // The call form takes row, then column, so (2, 3) is element 3 * 4 + 2 = 14.
    EXPECT_EQ(t(2, 3), 9.0f);
    EXPECT_TRUE(t.GetColumn(3).Equals(Vector4(7, 8, 9, 1)));
    EXPECT_TRUE(t.Transpose().GetRow(3).Equals(Vector4(7, 8, 9, 1)));
    EXPECT_TRUE(Matrix4x4::identity.IsIdentity());
    // With w = 1 the translation is added once, 1 + 7 = 8.
    EXPECT_TRUE((t * Vector4(1, 1, 1, 1)).Equals(Vector4(8, 9, 10, 1)));
    EXPECT_THROW(t[16], Runtime::IndexOutOfRangeException);

    Matrix4x4 ortho = Matrix4x4::Ortho(-2, 2, -1, 1, 0.1f, 100);
    // The view looks down -Z, so the far plane at 100 is z = -100 and maps to +1, while the near
    // plane maps to -1.
    ExpectNear(ortho.MultiplyPoint(Vector3(2, 1, -100)), Vector3(1, 1, 1));
    ExpectNear(ortho.MultiplyPoint(Vector3(-2, -1, -0.1f)), Vector3(-1, -1, -1));
    // At 90 degrees the half height at distance 1 is tan(45) = 1, and the aspect of 2 makes the
    // half width 2. The point (2, 1, -1) therefore lands on the corner of the near plane.
    Matrix4x4 persp = Matrix4x4::Perspective(90, 2, 1, 10);
    ExpectNear(persp.MultiplyPoint(Vector3(0, 0, -1)), Vector3(0, 0, -1));
    // Correct only because MultiplyPoint divides by w, which is 10 at this depth.
    ExpectNear(persp.MultiplyPoint(Vector3(0, 0, -10)), Vector3(0, 0, 1));
    ExpectNear(persp.MultiplyPoint(Vector3(2, 1, -1)), Vector3(1, 1, -1));
}

TEST(ColorTest, ByteConversionRoundsAndClamps) {
    struct Case {
        float in;
        std::uint8_t out;
    };
    // 0.5 * 255 = 127.5 rounds to even (128); 0.502 -> 128.01; values outside [0, 1] clamp.
    const Case cases[] = {{0.0f, 0},   {1.0f, 255}, {0.5f, 128}, {-1.0f, 0},
                          {2.0f, 255}, {0.2f, 51},  {0.1f, 26}};
    for (const auto& c : cases) {
        // 0.1 * 255 is about 25.5 and goes to 26. One channel is enough, as all four receive the
        // same input.
        EXPECT_EQ(Color32(Color(c.in, c.in, c.in, c.in)).r, c.out) << c.in;
    }
    Color back = Color32(255, 0, 51, 128);
    EXPECT_TRUE(back.Equals(Color(1.0f, 0.0f, 51 / 255.0f, 128 / 255.0f)));
    // A byte colour survives the round trip through floats.
    for (int v = 0; v < 256; ++v) {
        auto b = static_cast<std::uint8_t>(v);
        // v / 255 is mostly inexact in float, so the way back has to round; truncating could lose
        // one step.
        EXPECT_EQ(Color32(Color(Color32(b, b, b, b))), Color32(b, b, b, b));
    }
}

TEST(ColorTest, PresetsLerpAndOperators) {
    // The preset is not pure red plus green: its green is 235 and its blue 4.
    EXPECT_EQ(Color32(Color::yellow), Color32(255, 235, 4, 255));
    EXPECT_TRUE(Color::Lerp(Color::black, Color::white, 0.5f) == Color(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_TRUE(Color::Lerp(Color::black, Color::white, 3.0f) == Color::white);
    EXPECT_TRUE(Color::red * Color(0.5f, 1, 1, 0.5f) == Color(0.5f, 0, 0, 0.5f));
    EXPECT_TRUE(Color::clear != Color::black);
    // Interpolating bytes truncates 127.5 to 127, whereas converting a float colour of 0.5 rounds
    // to 128.
    EXPECT_EQ(Color32::Lerp(Color32(0, 0, 0, 0), Color32(255, 255, 255, 255), 0.5f),
              Color32(127, 127, 127, 127));
    Vector4 v = Color::red;
    EXPECT_TRUE(v.Equals(Vector4(1, 0, 0, 1)));
}

TEST(RectTest, EdgesContainsAndOverlaps) {
    Rect r(10, 20, 30, 40);
    EXPECT_EQ(r.Center(), Vector2(25, 40));
    EXPECT_EQ(r.Max(), Vector2(40, 60));
    EXPECT_TRUE(r.Contains(Vector2(10, 20)));
    // The right edge is 10 + 30 = 40 and lies outside, while the left edge at 10 is inside, so
    // adjacent rectangles never both contain a point.
    EXPECT_FALSE(r.Contains(Vector2(40, 30)));
    EXPECT_FALSE(r.Contains(Vector2(9.99f, 30)));
    EXPECT_TRUE(r.Overlaps(Rect(39, 59, 5, 5)));
    // Sharing just the edge at x = 40 is not an overlap.
    EXPECT_FALSE(r.Overlaps(Rect(40, 20, 5, 5)));
    EXPECT_EQ(Rect::MinMaxRect(1, 2, 4, 6), Rect(1, 2, 3, 4));
    Rect moved = r;
    // Moves the left edge and leaves the right one at 40, so the width grows from 30 to 40.
    // SetCenter below keeps the size.
    moved.SetXMin(0);
    EXPECT_EQ(moved, Rect(0, 20, 40, 40));
    moved.SetCenter(Vector2(0, 0));
    EXPECT_EQ(moved, Rect(-20, -20, 40, 40));
    // Negative sizes make this cover 5 to 10 on both axes. The point at 8 is found only when the
    // last argument allows inverted rectangles.
    Rect flipped(10, 10, -5, -5);
    EXPECT_FALSE(flipped.Contains(Vector3(8, 8, 0), false));
    EXPECT_TRUE(flipped.Contains(Vector3(8, 8, 0), true));

    RectInt ri(0, 0, 4, 3);
    // The maximum is exclusive here too: x runs from 0 to 3 and y from 0 to 2.
    EXPECT_TRUE(ri.Contains(Vector2Int(3, 2)));
    EXPECT_FALSE(ri.Contains(Vector2Int(4, 2)));
    EXPECT_TRUE(ri.Overlaps(RectInt(3, 2, 2, 2)));
    EXPECT_FALSE(ri.Overlaps(RectInt(4, 0, 2, 2)));
    EXPECT_EQ(ri.ToString(), "(x:0, y:0, width:4, height:3)");
}

TEST(BoundsTest, EncapsulateContainsIntersectsExpand) {
    Bounds b(Vector3(1, 1, 1), Vector3(2, 2, 2));
    EXPECT_EQ(b.Min(), Vector3(0, 0, 0));
    EXPECT_EQ(b.Max(), Vector3(2, 2, 2));
    // Unlike Rect, bounds include their maximum faces.
    EXPECT_TRUE(b.Contains(Vector3(2, 2, 2)));
    EXPECT_FALSE(b.Contains(Vector3(2.01f, 1, 1)));
    // Grows just the sides the point lies beyond: the X minimum goes to -2 and the Z maximum to 4.
    b.Encapsulate(Vector3(-2, 1, 4));
    EXPECT_EQ(b.Min(), Vector3(-2, 0, 0));
    EXPECT_EQ(b.Max(), Vector3(2, 2, 4));
    EXPECT_EQ(b.Size(), Vector3(4, 2, 4));
    // The added box is 2 wide around x = 10, so it reaches 11.
    b.Encapsulate(Bounds(Vector3(10, 0, 0), Vector3(2, 2, 2)));
    EXPECT_EQ(b.Max().x, 11.0f);
    // Spans 11 to 13 on X and meets b at the face x = 11, which counts as intersecting, again
    // unlike Rect.
    Bounds touching(Vector3(12, 1, 1), Vector3(2, 2, 2));
    EXPECT_TRUE(b.Intersects(touching));
    EXPECT_FALSE(b.Intersects(Bounds(Vector3(20, 1, 1), Vector3(2, 2, 2))));
    Bounds e(Vector3::zero, Vector3::one);
    // The amount is added to the full size, not to each side: 1 + 1 = 2. The next call makes X 2 +
    // 2 = 4, hence an extent of 2.
    e.Expand(1.0f);
    EXPECT_EQ(e.Size(), Vector3(2, 2, 2));
    e.Expand(Vector3(2, 0, 0));
    EXPECT_EQ(e.extents, Vector3(2, 1, 1));
}
