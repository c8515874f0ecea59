#pragma once
// The crossing record of two edges: the point, where it lies along each edge, a label and whether
// the first edge enters or leaves the second polygon there. Copied by value.

#include <string>
#include <utility>

namespace Orbina::Modules::External::Slice2D {

enum class IntersectionType { NONE = 0, IN = 1, OUT = 2 };

struct Vector2D {
    float x = 0.0f;
    float y = 0.0f;
    float crossA = 0.0f; // parameter along the first edge: 0 at its start, 1 at its end
    float crossB = 0.0f; // parameter along the second edge
    std::string name;
    IntersectionType type = IntersectionType::NONE;

    Vector2D() = default;
    Vector2D(float x_, float y_, float crossA_ = 0.0f, float crossB_ = 0.0f, std::string name_ = "",
             IntersectionType type_ = IntersectionType::NONE)
        : x(x_), y(y_), crossA(crossA_), crossB(crossB_), name(std::move(name_)), type(type_) {}

    float sqrMagnitude() const { return x * x + y * y; }

    static float Cross(const Vector2D& a, const Vector2D& b) { return a.x * b.y - a.y * b.x; }

    // Component-wise on the point only; the result is a plain point (no parameters, label or kind).
    friend Vector2D operator+(const Vector2D& a, const Vector2D& b) { return Vector2D(a.x + b.x, a.y + b.y); }
    friend Vector2D operator-(const Vector2D& a, const Vector2D& b) { return Vector2D(a.x - b.x, a.y - b.y); }
};

} // namespace Orbina::Modules::External::Slice2D
