/*
 * Value arithmetic on three floats, used for positions, directions and scales such as those
 * Transform stores. The static functions leave their arguments alone and return a result, while
 * Set, Normalize, the one-argument Scale and the compound assignments write to the object. Angle,
 * Project and Normalized guard their divisions against near-zero lengths, but the division
 * operator does not. The implicit conversions to and from Vector2 take part in overload
 * resolution, so expressions that mix the two types need care.
 */
#pragma once
// A 3D single-precision vector. == and != are approximate: two vectors are equal when the squared
// distance between them is below 1e-10 (a distance below 1e-5); Equals compares exactly.
// Converts implicitly from a Vector2 (z = 0) and to a Vector2 (z dropped).

#include <iosfwd>
#include <string>

#include "platform/engine/Mathf.h"
#include "platform/engine/Vector2.h"
#include "platform/runtime/Exceptions.h"

namespace Engine {

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    static constexpr float kEpsilon = 1e-5f;
    static constexpr float kEpsilonNormalSqrt = 1e-15f;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vector3(float x_, float y_) : x(x_), y(y_), z(0.0f) {}
    // Left implicit so that a Vector2 can be passed where a Vector3 is expected. Adding a Vector2
    // to a Vector3 matches the operators of both types equally well, so one side must be converted
    // explicitly.
    constexpr Vector3(const Vector2& v) : x(v.x), y(v.y), z(0.0f) {}
    constexpr operator Vector2() const { return Vector2(x, y); }

    static const Vector3 zero;
    static const Vector3 one;
    static const Vector3 up;
    static const Vector3 down;
    static const Vector3 left;
    static const Vector3 right;
    // Forward is +z, with +x to the right and +y up. Transform rotates these three to get an
    // object's own axes.
    static const Vector3 forward;
    static const Vector3 back;

    float& operator[](int index) {
        switch (index) {
        case 0:
            return x;
        case 1:
            return y;
        case 2:
            return z;
        default:
            throw Runtime::IndexOutOfRangeException("No Vector3 component at that index.");
        }
    }
    // Shares the checked switch of the writable version, so a bad index throws here too.
    float operator[](int index) const { return const_cast<Vector3&>(*this)[index]; }

    void Set(float newX, float newY, float newZ) {
        x = newX;
        y = newY;
        z = newZ;
    }

    // The squares overflow to infinity once a component passes about 1.8e19, well before the
    // component itself reaches the float limit.
    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return Mathf::Sqrt(SqrMagnitude()); }
    static constexpr float SqrMagnitude(const Vector3& v) { return v.SqrMagnitude(); }
    static float Magnitude(const Vector3& v) { return v.Magnitude(); }

    // This vector with length 1, or zero when it is too short to normalise.
    Vector3 Normalized() const {
        float mag = Magnitude();
        // Strictly greater, so a length of exactly kEpsilon still gives the zero vector.
        if (mag > kEpsilon) {
            return Vector3(x / mag, y / mag, z / mag);
        }
        return Vector3();
    }
    void Normalize() { *this = Normalized(); }
    static Vector3 Normalize(const Vector3& v) { return v.Normalized(); }

    void Scale(const Vector3& s) {
        x *= s.x;
        y *= s.y;
        z *= s.z;
    }
    static constexpr Vector3 Scale(const Vector3& a, const Vector3& b) {
        return Vector3(a.x * b.x, a.y * b.y, a.z * b.z);
    }

    static constexpr float Dot(const Vector3& a, const Vector3& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z;
    }
    // The order matters: right x up gives forward, (0, 0, 1), and swapping the arguments negates
    // the result. Parallel inputs give zero.
    static constexpr Vector3 Cross(const Vector3& a, const Vector3& b) {
        return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    }
    static float Distance(const Vector3& a, const Vector3& b) { return (a - b).Magnitude(); }

    static Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    // Computed as a start plus a scaled difference, so t = 1 can miss b through rounding when the
    // two differ hugely: from 1e8 to 1 the difference rounds to -1e8 and the result is 0.
    static constexpr Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
        return Vector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
    }
    static Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta) {
        Vector3 to = target - current;
        float sqDist = to.SqrMagnitude();
        // Returning the target itself makes repeated calls arrive exactly, so a caller can test
        // for arrival. Without the zero test, equal points would divide 0 by 0. The sign test lets
        // a negative step move away from the target.
        if (sqDist == 0.0f || (maxDistanceDelta >= 0.0f && sqDist <= maxDistanceDelta * maxDistanceDelta)) {
            return target;
        }
        float dist = Mathf::Sqrt(sqDist);
        return current + to / dist * maxDistanceDelta;
    }

    // Unsigned angle in degrees between the two directions (0 when either is near zero).
    static float Angle(const Vector3& from, const Vector3& to) {
        // Multiplying the squared lengths first needs one root instead of two. Neither input has
        // to be normalised, and the result has no sign: it lies between 0 and 180.
        float denominator = Mathf::Sqrt(from.SqrMagnitude() * to.SqrMagnitude());
        if (denominator < kEpsilonNormalSqrt) {
            return 0.0f;
        }
        float dot = Mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
        return Mathf::Acos(dot) * Mathf::Rad2Deg;
    }

    static Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
        float sqr = v.SqrMagnitude();
        // A vector within the limit is returned unchanged, free of the rounding that dividing and
        // multiplying again would add.
        if (sqr > maxLength * maxLength) {
            float mag = Mathf::Sqrt(sqr);
            return Vector3(v.x / mag * maxLength, v.y / mag * maxLength, v.z / mag * maxLength);
        }
        return v;
    }
    static Vector3 Min(const Vector3& a, const Vector3& b) {
        return Vector3(Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z));
    }
    static Vector3 Max(const Vector3& a, const Vector3& b) {
        return Vector3(Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z));
    }
    // The part of v along onNormal (zero when onNormal is zero).
    static Vector3 Project(const Vector3& v, const Vector3& onNormal) {
        // Dividing by the squared length means onNormal need not have length 1: (3, 4, 0) on (2,
        // 0, 0) has dot 6 and squared length 4, giving x = 2 * 6 / 4 = 3.
        float sqr = Dot(onNormal, onNormal);
        if (sqr < Mathf::Epsilon) {
            return Vector3();
        }
        float dot = Dot(v, onNormal);
        return Vector3(onNormal.x * dot / sqr, onNormal.y * dot / sqr, onNormal.z * dot / sqr);
    }
    static constexpr Vector3 Reflect(const Vector3& direction, const Vector3& normal) {
        // The normal must already have length 1. Direction (1, -1, 0) with (0, 1, 0) gives (1, 1,
        // 0), but with (0, 2, 0) it gives (1, 7, 0).
        float factor = -2.0f * Dot(normal, direction);
        return Vector3(factor * normal.x + direction.x, factor * normal.y + direction.y,
                       factor * normal.z + direction.z);
    }

    // Exact component comparison.
    constexpr bool Equals(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }

    // "(x.xx, y.yy, z.zz)".
    std::string ToString() const;

    constexpr Vector3 operator-() const { return Vector3(-x, -y, -z); }
    friend constexpr Vector3 operator+(const Vector3& a, const Vector3& b) {
        return Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
    }
    friend constexpr Vector3 operator-(const Vector3& a, const Vector3& b) {
        return Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
    }
    // Only scalars are accepted here; Scale does the component-wise product of two vectors.
    friend constexpr Vector3 operator*(const Vector3& a, float d) {
        return Vector3(a.x * d, a.y * d, a.z * d);
    }
    friend constexpr Vector3 operator*(float d, const Vector3& a) {
        return Vector3(a.x * d, a.y * d, a.z * d);
    }
    friend constexpr Vector3 operator/(const Vector3& a, float d) {
        return Vector3(a.x / d, a.y / d, a.z / d);
    }
    // The sum is built as a temporary before it is assigned, so adding a vector to itself works.
    Vector3& operator+=(const Vector3& o) { return *this = *this + o; }
    Vector3& operator-=(const Vector3& o) { return *this = *this - o; }
    Vector3& operator*=(float d) { return *this = *this * d; }
    Vector3& operator/=(float d) { return *this = *this / d; }

    friend constexpr bool operator==(const Vector3& a, const Vector3& b) {
        float dx = a.x - b.x;
        float dy = a.y - b.y;
        float dz = a.z - b.z;
        // A NaN component makes this false, so such a vector is unequal even to itself.
        return dx * dx + dy * dy + dz * dz < kEpsilon * kEpsilon;
    }
    friend constexpr bool operator!=(const Vector3& a, const Vector3& b) { return !(a == b); }
};

// Being inline, these definitions can sit in a header that many sources include and still name one
// object each.
inline constexpr Vector3 Vector3::zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::one{1.0f, 1.0f, 1.0f};
inline constexpr Vector3 Vector3::up{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 Vector3::down{0.0f, -1.0f, 0.0f};
inline constexpr Vector3 Vector3::left{-1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::right{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::forward{0.0f, 0.0f, 1.0f};
inline constexpr Vector3 Vector3::back{0.0f, 0.0f, -1.0f};

std::ostream& operator<<(std::ostream& os, const Vector3& v);

} // namespace Engine
