#pragma once
// An axis-aligned 3D box kept as centre and extents (half the size). Contains and Intersects
// include the faces.

#include <iosfwd>
#include <string>

#include "platform/engine/Vector3.h"

namespace Engine {

struct Bounds {
    Vector3 center;
    Vector3 extents;

    constexpr Bounds() = default;
    // size is the full edge lengths.
    constexpr Bounds(const Vector3& center_, const Vector3& size) : center(center_), extents(size * 0.5f) {}

    constexpr Vector3 Size() const { return extents * 2.0f; }
    void SetSize(const Vector3& size) { extents = size * 0.5f; }
    constexpr Vector3 Min() const { return center - extents; }
    constexpr Vector3 Max() const { return center + extents; }
    void SetMin(const Vector3& min) { SetMinMax(min, Max()); }
    void SetMax(const Vector3& max) { SetMinMax(Min(), max); }
    void SetMinMax(const Vector3& min, const Vector3& max) {
        extents = (max - min) * 0.5f;
        center = min + extents;
    }

    // Grows the box to include the point (or the other box).
    void Encapsulate(const Vector3& point) {
        SetMinMax(Vector3::Min(Min(), point), Vector3::Max(Max(), point));
    }
    void Encapsulate(const Bounds& b) {
        Encapsulate(b.center - b.extents);
        Encapsulate(b.center + b.extents);
    }
    // Grows the size by amount along every axis (extents by half of it).
    void Expand(float amount) { extents += Vector3(amount, amount, amount) * 0.5f; }
    void Expand(const Vector3& amount) { extents += amount * 0.5f; }

    bool Contains(const Vector3& p) const {
        Vector3 mn = Min();
        Vector3 mx = Max();
        return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z && p.z <= mx.z;
    }
    bool Intersects(const Bounds& b) const {
        Vector3 mn = Min();
        Vector3 mx = Max();
        Vector3 bmn = b.Min();
        Vector3 bmx = b.Max();
        return mn.x <= bmx.x && mx.x >= bmn.x && mn.y <= bmx.y && mx.y >= bmn.y && mn.z <= bmx.z &&
               mx.z >= bmn.z;
    }

    // Approximate, as Vector3 ==.
    friend constexpr bool operator==(const Bounds& a, const Bounds& b) {
        return a.center == b.center && a.extents == b.extents;
    }
    friend constexpr bool operator!=(const Bounds& a, const Bounds& b) { return !(a == b); }

    // "Center: (x.xx, y.yy, z.zz), Extents: (x.xx, y.yy, z.zz)".
    std::string ToString() const;
};

std::ostream& operator<<(std::ostream& os, const Bounds& b);

} // namespace Engine
