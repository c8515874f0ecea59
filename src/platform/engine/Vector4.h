/*
 * Value arithmetic on four floats in which w is treated like the other components: it counts in
 * lengths, dot products, interpolation and comparison. Shorter vectors widen to this type with
 * zeros and it narrows back by dropping components, both implicitly. Lerp clamps and hands over to
 * LerpUnclamped, and the compound assignments are built on the binary operators, so a change to
 * those reaches both forms.
 */
#pragma once
// A 4D single-precision vector. == and != are approximate: two vectors are equal when the squared
// distance between them is below 1e-10 (a distance below 1e-5); Equals compares exactly.
// Converts implicitly from Vector3 / Vector2 (missing components 0) and to them (extra dropped).

#include <iosfwd>
#include <string>

#include "platform/engine/Mathf.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "platform/runtime/Exceptions.h"

namespace Engine {

struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    // Bounds the length in Normalized and, squared, the distance in ==, so the two tolerances move
    // together.
    static constexpr float kEpsilon = 1e-5f;

    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr Vector4(float x_, float y_, float z_) : x(x_), y(y_), z(z_), w(0.0f) {}
    constexpr Vector4(float x_, float y_) : x(x_), y(y_), z(0.0f), w(0.0f) {}
    // With w = 0 the result acts as a direction in homogeneous coordinates, which a matrix
    // translation does not affect. A point needs w = 1, given through the four-argument
    // constructor.
    constexpr Vector4(const Vector3& v) : x(v.x), y(v.y), z(v.z), w(0.0f) {}
    constexpr Vector4(const Vector2& v) : x(v.x), y(v.y), z(0.0f), w(0.0f) {}
    constexpr operator Vector3() const { return Vector3(x, y, z); }
    // Needed beside the Vector3 conversion because C++ applies at most one user-defined conversion
    // implicitly, so a Vector4 would not reach Vector2 by way of Vector3.
    constexpr operator Vector2() const { return Vector2(x, y); }

    static const Vector4 zero;
    static const Vector4 one;

    // Returns a reference, so v[3] = 1 writes w. Negative indexes reach the default case and throw
    // like those above 3.
    float& operator[](int index) {
        switch (index) {
        case 0:
            return x;
        case 1:
            return y;
        case 2:
            return z;
        case 3:
            return w;
        default:
            throw Runtime::IndexOutOfRangeException("No Vector4 component at that index.");
        }
    }
    // Casting away const is harmless to the object because the reference is read at once and only
    // a copy leaves.
    float operator[](int index) const { return const_cast<Vector4&>(*this)[index]; }

    void Set(float newX, float newY, float newZ, float newW) {
        x = newX;
        y = newY;
        z = newZ;
        w = newW;
    }

    // To measure only the spatial part, convert to Vector3 first; otherwise a w of 1 adds 1 to the
    // sum.
    constexpr float SqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    float Magnitude() const { return Mathf::Sqrt(SqrMagnitude()); }
    static constexpr float SqrMagnitude(const Vector4& v) { return v.SqrMagnitude(); }
    static float Magnitude(const Vector4& v) { return v.Magnitude(); }

    // This vector with length 1, or zero when it is too short to normalise.
    Vector4 Normalized() const {
        float mag = Magnitude();
        // All four components are divided by the same length: (0, 0, 3, 4) becomes (0, 0, 0.6,
        // 0.8). This is not a division by w.
        if (mag > kEpsilon) {
            return Vector4(x / mag, y / mag, z / mag, w / mag);
        }
        return Vector4();
    }
    void Normalize() { *this = Normalized(); }
    static Vector4 Normalize(const Vector4& v) { return v.Normalized(); }

    // Changes this vector, while the static overload below leaves both inputs alone and returns
    // the product.
    void Scale(const Vector4& s) {
        x *= s.x;
        y *= s.y;
        z *= s.z;
        w *= s.w;
    }
    static constexpr Vector4 Scale(const Vector4& a, const Vector4& b) {
        return Vector4(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w);
    }

    static constexpr float Dot(const Vector4& a, const Vector4& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    static float Distance(const Vector4& a, const Vector4& b) { return (a - b).Magnitude(); }

    // Clamping t keeps the result between the two ends; call LerpUnclamped to extrapolate.
    static Vector4 Lerp(const Vector4& a, const Vector4& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    static constexpr Vector4 LerpUnclamped(const Vector4& a, const Vector4& b, float t) {
        return Vector4(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                       a.w + (b.w - a.w) * t);
    }
    static Vector4 MoveTowards(const Vector4& current, const Vector4& target, float maxDistanceDelta) {
        Vector4 to = target - current;
        float sqDist = to.SqrMagnitude();
        // The first test covers equal points, whose distance of 0 must not reach the division. The
        // second accepts a target within reach, and only for steps of zero or more, since a
        // squared negative step would look like a positive one.
        if (sqDist == 0.0f || (maxDistanceDelta >= 0.0f && sqDist <= maxDistanceDelta * maxDistanceDelta)) {
            return target;
        }
        float dist = Mathf::Sqrt(sqDist);
        // The difference divided by its length is a unit direction, so the step covers exactly
        // maxDistanceDelta up to rounding.
        return current + to / dist * maxDistanceDelta;
    }
    static Vector4 Min(const Vector4& a, const Vector4& b) {
        return Vector4(Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z),
                       Mathf::Min(a.w, b.w));
    }
    static Vector4 Max(const Vector4& a, const Vector4& b) {
        return Vector4(Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z),
                       Mathf::Max(a.w, b.w));
    }
    // The part of a along b (zero when b is zero).
    static Vector4 Project(const Vector4& a, const Vector4& b) {
        float sqr = Dot(b, b);
        // A squared length under the threshold returns zero instead of being used as a divisor.
        if (sqr < Mathf::Epsilon) {
            return Vector4();
        }
        // The factor is a single number, so b may have any usable length: a = (1, 2, 3, 4) on b =
        // (0, 0, 0, 2) gives 8 / 4 = 2 and the result (0, 0, 0, 4).
        return b * (Dot(a, b) / sqr);
    }

    // Exact component comparison.
    constexpr bool Equals(const Vector4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }

    // "(x.xx, y.yy, z.zz, w.ww)".
    std::string ToString() const;

    constexpr Vector4 operator-() const { return Vector4(-x, -y, -z, -w); }
    friend constexpr Vector4 operator+(const Vector4& a, const Vector4& b) {
        return Vector4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
    }
    friend constexpr Vector4 operator-(const Vector4& a, const Vector4& b) {
        return Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
    }
    friend constexpr Vector4 operator*(const Vector4& a, float d) {
        return Vector4(a.x * d, a.y * d, a.z * d, a.w * d);
    }
    friend constexpr Vector4 operator*(float d, const Vector4& a) {
        return Vector4(a.x * d, a.y * d, a.z * d, a.w * d);
    }
    // There is no zero check: dividing by 0 yields infinities or NaN under IEEE arithmetic, not an
    // exception.
    friend constexpr Vector4 operator/(const Vector4& a, float d) {
        return Vector4(a.x / d, a.y / d, a.z / d, a.w / d);
    }
    Vector4& operator+=(const Vector4& o) { return *this = *this + o; }
    Vector4& operator-=(const Vector4& o) { return *this = *this - o; }
    Vector4& operator*=(float d) { return *this = *this * d; }
    Vector4& operator/=(float d) { return *this = *this / d; }

    friend constexpr bool operator==(const Vector4& a, const Vector4& b) {
        float dx = a.x - b.x;
        float dy = a.y - b.y;
        float dz = a.z - b.z;
        float dw = a.w - b.w;
        // Differences in several components add up: 0.8e-5 in both x and y gives 1.28e-10, which
        // is over the bound although each alone is under it.
        return dx * dx + dy * dy + dz * dz + dw * dw < kEpsilon * kEpsilon;
    }
    friend constexpr bool operator!=(const Vector4& a, const Vector4& b) { return !(a == b); }
};

// Defined once the struct is complete, and constexpr so that the values can be used in constant
// expressions.
inline constexpr Vector4 Vector4::zero{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Vector4 Vector4::one{1.0f, 1.0f, 1.0f, 1.0f};

std::ostream& operator<<(std::ostream& os, const Vector4& v);

} // namespace Engine
