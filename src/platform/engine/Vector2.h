/*
 * Arithmetic on a pair of floats held by value. Operations either return a new vector or, like
 * Set, Normalize and the compound assignments, change this one in place. Length-based work starts
 * from SqrMagnitude, so limits are compared as squares and a root is taken where a real length is
 * needed. The text functions are defined out of line, which lets this header include only iosfwd.
 */
#pragma once
// A 2D single-precision vector. == and != are approximate: two vectors are equal when the squared
// distance between them is below 1e-10 (a distance below 1e-5); Equals compares exactly.

#include <iosfwd>
#include <string>

#include "platform/engine/Mathf.h"
#include "platform/runtime/Exceptions.h"

namespace Engine {

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    // Serves two checks: the shortest length Normalized will divide by and, squared, the bound of
    // ==. Changing it moves both.
    static constexpr float kEpsilon = 1e-5f;
    // Angle compares this with the product of two lengths, so it is far below kEpsilon: two
    // vectors of length 1e-6 give 1e-12 and still get an angle.
    static constexpr float kEpsilonNormalSqrt = 1e-15f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    // Declared here and defined after the struct, because a constexpr member cannot have the
    // enclosing type while that type is still incomplete.
    static const Vector2 zero;
    static const Vector2 one;
    static const Vector2 up;
    static const Vector2 down;
    static const Vector2 left;
    static const Vector2 right;

    float& operator[](int index) {
        switch (index) {
        case 0:
            return x;
        case 1:
            return y;
        default:
            throw Runtime::IndexOutOfRangeException("No Vector2 component at that index.");
        }
    }
    // The cast reuses the range check above; the component is returned by value, so nothing is
    // written through it.
    float operator[](int index) const { return const_cast<Vector2&>(*this)[index]; }

    void Set(float newX, float newY) {
        x = newX;
        y = newY;
    }

    float SqrMagnitude() const { return x * x + y * y; }
    float Magnitude() const { return Mathf::Sqrt(SqrMagnitude()); }
    static float SqrMagnitude(const Vector2& v) { return v.SqrMagnitude(); }
    static float Magnitude(const Vector2& v) { return v.Magnitude(); }

    // This vector with length 1, or zero when it is too short to normalise.
    Vector2 Normalized() const {
        float mag = Magnitude();
        // The bound also keeps a zero vector from being divided by its zero length. (3, 4) has
        // length 5 and gives (0.6, 0.8).
        if (mag > kEpsilon) {
            return Vector2(x / mag, y / mag);
        }
        return Vector2();
    }
    void Normalize() { *this = Normalized(); }
    static Vector2 Normalize(const Vector2& v) { return v.Normalized(); }

    void Scale(const Vector2& s) {
        x *= s.x;
        y *= s.y;
    }
    static constexpr Vector2 Scale(const Vector2& a, const Vector2& b) {
        return Vector2(a.x * b.x, a.y * b.y);
    }

    static constexpr float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
    static float Distance(const Vector2& a, const Vector2& b) { return (a - b).Magnitude(); }

    static Vector2 Lerp(const Vector2& a, const Vector2& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    // With t outside 0..1 this runs past the ends: between 0 and 10, t = 1.5 gives 15.
    static constexpr Vector2 LerpUnclamped(const Vector2& a, const Vector2& b, float t) {
        return Vector2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
    }
    static Vector2 MoveTowards(const Vector2& current, const Vector2& target, float maxDistanceDelta) {
        Vector2 to = target - current;
        float sqDist = to.SqrMagnitude();
        // The zero test prevents a division by zero below. Squaring loses the sign of the step, so
        // it is tested first; a negative step falls through and moves away from the target. From
        // (0, 0) to (3, 4), a step of 2 gives (1.2, 1.6), while 5 or more returns the target
        // itself without overshooting.
        if (sqDist == 0.0f || (maxDistanceDelta >= 0.0f && sqDist <= maxDistanceDelta * maxDistanceDelta)) {
            return target;
        }
        float dist = Mathf::Sqrt(sqDist);
        return current + to / dist * maxDistanceDelta;
    }

    // Unsigned angle in degrees between the two directions (0 when either is near zero).
    static float Angle(const Vector2& from, const Vector2& to) {
        float denominator = Mathf::Sqrt(from.SqrMagnitude() * to.SqrMagnitude());
        if (denominator < kEpsilonNormalSqrt) {
            return 0.0f;
        }
        // Rounding can push the quotient slightly past 1 or -1, where the arc cosine has no real
        // value.
        float dot = Mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
        return Mathf::Acos(dot) * Mathf::Rad2Deg;
    }
    // Angle in degrees from `from` to `to`, positive counter-clockwise.
    static float SignedAngle(const Vector2& from, const Vector2& to) {
        // The 2D cross product carries the turning direction: from (1, 0) to (0, 1) it is 1,
        // giving +90, and the reverse order gives -90.
        float sign = Mathf::Sign(from.x * to.y - from.y * to.x);
        return Angle(from, to) * sign;
    }

    static Vector2 ClampMagnitude(const Vector2& v, float maxLength) {
        float sqr = v.SqrMagnitude();
        // Comparing squares spares short vectors the root. (6, 8) with a limit of 5 has length 10
        // and becomes (3, 4).
        if (sqr > maxLength * maxLength) {
            float mag = Mathf::Sqrt(sqr);
            return Vector2(v.x / mag * maxLength, v.y / mag * maxLength);
        }
        return v;
    }
    static Vector2 Min(const Vector2& a, const Vector2& b) {
        return Vector2(Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y));
    }
    static Vector2 Max(const Vector2& a, const Vector2& b) {
        return Vector2(Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y));
    }
    static Vector2 Reflect(const Vector2& direction, const Vector2& normal) {
        // Mirrors only when the normal has length 1, which is not enforced. Direction (1, -1) on
        // normal (0, 1) gives factor 2 and result (1, 1).
        float factor = -2.0f * Dot(normal, direction);
        return Vector2(factor * normal.x + direction.x, factor * normal.y + direction.y);
    }

    // Exact component comparison.
    constexpr bool Equals(const Vector2& o) const { return x == o.x && y == o.y; }

    // "(x.xx, y.yy)".
    std::string ToString() const;

    constexpr Vector2 operator-() const { return Vector2(-x, -y); }
    friend constexpr Vector2 operator+(const Vector2& a, const Vector2& b) {
        return Vector2(a.x + b.x, a.y + b.y);
    }
    friend constexpr Vector2 operator-(const Vector2& a, const Vector2& b) {
        return Vector2(a.x - b.x, a.y - b.y);
    }
    // Component-wise product and quotient.
    friend constexpr Vector2 operator*(const Vector2& a, const Vector2& b) {
        // Multiplies matching components; the scalar product is Dot.
        return Vector2(a.x * b.x, a.y * b.y);
    }
    friend constexpr Vector2 operator/(const Vector2& a, const Vector2& b) {
        return Vector2(a.x / b.x, a.y / b.y);
    }
    friend constexpr Vector2 operator*(const Vector2& a, float d) { return Vector2(a.x * d, a.y * d); }
    friend constexpr Vector2 operator*(float d, const Vector2& a) { return Vector2(a.x * d, a.y * d); }
    friend constexpr Vector2 operator/(const Vector2& a, float d) { return Vector2(a.x / d, a.y / d); }
    Vector2& operator+=(const Vector2& o) { return *this = *this + o; }
    Vector2& operator-=(const Vector2& o) { return *this = *this - o; }
    Vector2& operator*=(float d) { return *this = *this * d; }
    Vector2& operator/=(float d) { return *this = *this / d; }

    // Closeness does not carry over: with x values 0, 0.8e-5 and 1.6e-5, neighbours are equal but
    // the outer two are not. This makes it unsuitable as key equality in a hash table.
    friend constexpr bool operator==(const Vector2& a, const Vector2& b) {
        float dx = a.x - b.x;
        float dy = a.y - b.y;
        return dx * dx + dy * dy < kEpsilon * kEpsilon;
    }
    friend constexpr bool operator!=(const Vector2& a, const Vector2& b) { return !(a == b); }
};

inline constexpr Vector2 Vector2::zero{0.0f, 0.0f};
inline constexpr Vector2 Vector2::one{1.0f, 1.0f};
inline constexpr Vector2 Vector2::up{0.0f, 1.0f};
inline constexpr Vector2 Vector2::down{0.0f, -1.0f};
inline constexpr Vector2 Vector2::left{-1.0f, 0.0f};
inline constexpr Vector2 Vector2::right{1.0f, 0.0f};

std::ostream& operator<<(std::ostream& os, const Vector2& v);

} // namespace Engine
