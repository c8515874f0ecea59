/*
 * Whole-number vectors for coordinates that must compare exactly, plus a box built from two of
 * them. Arithmetic stays in int, so the ranges and rounding of int apply; only Magnitude, Distance
 * and the conversions produce floats. Going to float is implicit, while coming back requires
 * choosing a rounding function. The box stores a corner and a size and leaves the arithmetic to
 * the vectors.
 */
#pragma once
// Integer 2D and 3D vectors (exact comparison) and the integer box. The vectors convert implicitly
// to their float forms; float vectors become integer ones through FloorToInt / CeilToInt / RoundToInt.

#include <iosfwd>
#include <string>

#include "platform/engine/Mathf.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "platform/runtime/Exceptions.h"

namespace Engine {

struct Vector2Int {
    int x = 0;
    int y = 0;

    constexpr Vector2Int() = default;
    constexpr Vector2Int(int x_, int y_) : x(x_), y(y_) {}
    // A float holds whole numbers exactly only up to 16777216; beyond that neighbours can merge,
    // as 16777217 becomes 16777216.
    constexpr operator Vector2() const { return Vector2(static_cast<float>(x), static_cast<float>(y)); }

    static const Vector2Int zero;
    static const Vector2Int one;
    static const Vector2Int up;
    static const Vector2Int down;
    static const Vector2Int left;
    static const Vector2Int right;

    // Returns a reference for writing. Unlike the float vectors, the exception text includes the
    // rejected index.
    int& operator[](int index) {
        switch (index) {
        case 0:
            return x;
        case 1:
            return y;
        default:
            throw Runtime::IndexOutOfRangeException("No Vector2Int component at index " +
                                                    std::to_string(index) + ".");
        }
    }
    int operator[](int index) const { return const_cast<Vector2Int&>(*this)[index]; }

    void Set(int newX, int newY) {
        x = newX;
        y = newY;
    }
    // The squares and their sum must fit in an int, since signed overflow is undefined. With the
    // other component 0, 46340 is the largest value that fits. Magnitude and Distance share this
    // limit because they convert to float only afterwards.
    constexpr int SqrMagnitude() const { return x * x + y * y; }
    float Magnitude() const { return Mathf::Sqrt(static_cast<float>(SqrMagnitude())); }
    static float Distance(const Vector2Int& a, const Vector2Int& b) { return (a - b).Magnitude(); }
    // Works on each component separately, so the result may equal neither input: (1, 5) and (3, 2)
    // give (1, 2). With Max it yields the corners of the rectangle around two points.
    static constexpr Vector2Int Min(const Vector2Int& a, const Vector2Int& b) {
        return Vector2Int(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y);
    }
    static constexpr Vector2Int Max(const Vector2Int& a, const Vector2Int& b) {
        return Vector2Int(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y);
    }
    static constexpr Vector2Int Scale(const Vector2Int& a, const Vector2Int& b) {
        return Vector2Int(a.x * b.x, a.y * b.y);
    }
    void Scale(const Vector2Int& s) {
        x *= s.x;
        y *= s.y;
    }
    // Clamps each component into [min, max] of the matching component.
    void Clamp(const Vector2Int& min, const Vector2Int& max) {
        // Expects min not to exceed max in either component, as no value fits a crossed range.
        x = Mathf::Clamp(x, min.x, max.x);
        y = Mathf::Clamp(y, min.y, max.y);
    }
    // Flooring goes down for negatives too: (-0.5, 1.5) gives (-1, 1), while a plain cast to int
    // would give (0, 1). This keeps cells the same width on both sides of zero.
    static Vector2Int FloorToInt(const Vector2& v) {
        return Vector2Int(Mathf::FloorToInt(v.x), Mathf::FloorToInt(v.y));
    }
    static Vector2Int CeilToInt(const Vector2& v) {
        return Vector2Int(Mathf::CeilToInt(v.x), Mathf::CeilToInt(v.y));
    }
    static Vector2Int RoundToInt(const Vector2& v) {
        return Vector2Int(Mathf::RoundToInt(v.x), Mathf::RoundToInt(v.y));
    }

    // "(x, y)".
    std::string ToString() const;

    // The most negative int has no positive counterpart, so negating it overflows.
    constexpr Vector2Int operator-() const { return Vector2Int(-x, -y); }
    friend constexpr Vector2Int operator+(const Vector2Int& a, const Vector2Int& b) {
        return Vector2Int(a.x + b.x, a.y + b.y);
    }
    friend constexpr Vector2Int operator-(const Vector2Int& a, const Vector2Int& b) {
        return Vector2Int(a.x - b.x, a.y - b.y);
    }
    friend constexpr Vector2Int operator*(const Vector2Int& a, const Vector2Int& b) {
        return Vector2Int(a.x * b.x, a.y * b.y);
    }
    // The factor is an int, so an argument of 1.5f is converted to 1 before the product. Convert
    // the vector to Vector2 first to scale by a fraction.
    friend constexpr Vector2Int operator*(const Vector2Int& a, int d) { return Vector2Int(a.x * d, a.y * d); }
    friend constexpr Vector2Int operator*(int d, const Vector2Int& a) { return Vector2Int(a.x * d, a.y * d); }
    // Integer division cuts towards zero: (-3, 3) / 2 gives (-1, 1), whereas flooring the float
    // quotient would give (-2, 1). The divisor must not be 0, which is undefined for ints.
    friend constexpr Vector2Int operator/(const Vector2Int& a, int d) { return Vector2Int(a.x / d, a.y / d); }
    Vector2Int& operator+=(const Vector2Int& o) { return *this = *this + o; }
    Vector2Int& operator-=(const Vector2Int& o) { return *this = *this - o; }
    // Compares x and y exactly, and C++20 derives != from it. Being exact, it can serve as key
    // equality, which the tolerant float version cannot.
    friend constexpr bool operator==(const Vector2Int& a, const Vector2Int& b) = default;
};

inline constexpr Vector2Int Vector2Int::zero{0, 0};
inline constexpr Vector2Int Vector2Int::one{1, 1};
inline constexpr Vector2Int Vector2Int::up{0, 1};
inline constexpr Vector2Int Vector2Int::down{0, -1};
inline constexpr Vector2Int Vector2Int::left{-1, 0};
inline constexpr Vector2Int Vector2Int::right{1, 0};

struct Vector3Int {
    int x = 0;
    int y = 0;
    int z = 0;

    constexpr Vector3Int() = default;
    // The default z lets a flat cell be written as Vector3Int(x, y).
    constexpr Vector3Int(int x_, int y_, int z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr operator Vector3() const {
        return Vector3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    }
    // Explicit because z is lost; the caller has to write static_cast<Vector2Int>(v). The float
    // vectors do the same narrowing implicitly.
    explicit constexpr operator Vector2Int() const { return Vector2Int(x, y); }

    static const Vector3Int zero;
    static const Vector3Int one;
    static const Vector3Int up;
    static const Vector3Int down;
    static const Vector3Int left;
    static const Vector3Int right;
    static const Vector3Int forward;
    static const Vector3Int back;

    int& operator[](int index) {
        switch (index) {
        case 0:
            return x;
        case 1:
            return y;
        case 2:
            return z;
        default:
            throw Runtime::IndexOutOfRangeException("No Vector3Int component at index " +
                                                    std::to_string(index) + ".");
        }
    }
    // Reuses the writable version's switch and its exception, then returns a copy.
    int operator[](int index) const { return const_cast<Vector3Int&>(*this)[index]; }

    void Set(int newX, int newY, int newZ) {
        x = newX;
        y = newY;
        z = newZ;
    }
    // Three squares share the int range here, so equal components may reach only 26754 before the
    // sum overflows.
    constexpr int SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return Mathf::Sqrt(static_cast<float>(SqrMagnitude())); }
    // The difference is taken in whole numbers and only its length is a float: (1, 2, 0) and (4,
    // 6, 0) differ by 3 and 4, giving 5.
    static float Distance(const Vector3Int& a, const Vector3Int& b) { return (a - b).Magnitude(); }
    static constexpr Vector3Int Min(const Vector3Int& a, const Vector3Int& b) {
        return Vector3Int(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
    }
    static constexpr Vector3Int Max(const Vector3Int& a, const Vector3Int& b) {
        return Vector3Int(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
    }
    static constexpr Vector3Int Scale(const Vector3Int& a, const Vector3Int& b) {
        return Vector3Int(a.x * b.x, a.y * b.y, a.z * b.z);
    }
    void Scale(const Vector3Int& s) {
        x *= s.x;
        y *= s.y;
        z *= s.z;
    }
    // Clamps each component into [min, max] of the matching component.
    void Clamp(const Vector3Int& min, const Vector3Int& max) {
        // Each axis is limited on its own, so an outside point lands on the nearest face, edge or
        // corner of the range.
        x = Mathf::Clamp(x, min.x, max.x);
        y = Mathf::Clamp(y, min.y, max.y);
        z = Mathf::Clamp(z, min.z, max.z);
    }
    // Gives the cell containing a point when cells have size 1: (-1.2, 0, 2.7) lies in (-2, 0, 2).
    static Vector3Int FloorToInt(const Vector3& v) {
        return Vector3Int(Mathf::FloorToInt(v.x), Mathf::FloorToInt(v.y), Mathf::FloorToInt(v.z));
    }
    static Vector3Int CeilToInt(const Vector3& v) {
        return Vector3Int(Mathf::CeilToInt(v.x), Mathf::CeilToInt(v.y), Mathf::CeilToInt(v.z));
    }
    static Vector3Int RoundToInt(const Vector3& v) {
        return Vector3Int(Mathf::RoundToInt(v.x), Mathf::RoundToInt(v.y), Mathf::RoundToInt(v.z));
    }

    // "(x, y, z)".
    std::string ToString() const;

    constexpr Vector3Int operator-() const { return Vector3Int(-x, -y, -z); }
    friend constexpr Vector3Int operator+(const Vector3Int& a, const Vector3Int& b) {
        return Vector3Int(a.x + b.x, a.y + b.y, a.z + b.z);
    }
    friend constexpr Vector3Int operator-(const Vector3Int& a, const Vector3Int& b) {
        return Vector3Int(a.x - b.x, a.y - b.y, a.z - b.z);
    }
    // A component-wise product with the same result as the static Scale, not a dot or cross
    // product.
    friend constexpr Vector3Int operator*(const Vector3Int& a, const Vector3Int& b) {
        return Vector3Int(a.x * b.x, a.y * b.y, a.z * b.z);
    }
    friend constexpr Vector3Int operator*(const Vector3Int& a, int d) {
        return Vector3Int(a.x * d, a.y * d, a.z * d);
    }
    friend constexpr Vector3Int operator*(int d, const Vector3Int& a) {
        return Vector3Int(a.x * d, a.y * d, a.z * d);
    }
    // Cuts each quotient towards zero, so -1 / 2 and 1 / 2 both give 0. The divisor must not be 0.
    friend constexpr Vector3Int operator/(const Vector3Int& a, int d) {
        return Vector3Int(a.x / d, a.y / d, a.z / d);
    }
    Vector3Int& operator+=(const Vector3Int& o) { return *this = *this + o; }
    Vector3Int& operator-=(const Vector3Int& o) { return *this = *this - o; }
    // Defaulted, so a component added to the struct joins the comparison automatically.
    friend constexpr bool operator==(const Vector3Int& a, const Vector3Int& b) = default;
};

// The directions follow the same axes as Vector3, so converting one of these gives the float
// constant of the same name.
inline constexpr Vector3Int Vector3Int::zero{0, 0, 0};
inline constexpr Vector3Int Vector3Int::one{1, 1, 1};
inline constexpr Vector3Int Vector3Int::up{0, 1, 0};
inline constexpr Vector3Int Vector3Int::down{0, -1, 0};
inline constexpr Vector3Int Vector3Int::left{-1, 0, 0};
inline constexpr Vector3Int Vector3Int::right{1, 0, 0};
inline constexpr Vector3Int Vector3Int::forward{0, 0, 1};
inline constexpr Vector3Int Vector3Int::back{0, 0, -1};

// An axis-aligned box of whole numbers: its minimum corner and its edge lengths.
struct BoundsInt {
    // The opposite corner is position + size: position (1, 2, 3) with size (2, 2, 2) reaches (3,
    // 4, 5). A default box has both at zero.
    Vector3Int position;
    Vector3Int size;

    constexpr BoundsInt() = default;
    // Stores both values as given, without reordering corners or rejecting negative sizes, so a
    // caller that needs a minimum corner must pass one.
    constexpr BoundsInt(const Vector3Int& position_, const Vector3Int& size_)
        : position(position_), size(size_) {}
    // Compares the stored corner and size, so two boxes covering the same space through
    // differently signed sizes are unequal.
    friend constexpr bool operator==(const BoundsInt& a, const BoundsInt& b) = default;
};

// Declaring these needs only iosfwd; code that actually writes to a stream includes ostream
// itself.
std::ostream& operator<<(std::ostream& os, const Vector2Int& v);
std::ostream& operator<<(std::ostream& os, const Vector3Int& v);

} // namespace Engine
