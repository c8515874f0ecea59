#pragma once
// Axis-aligned 2D rectangles: Rect (float) and RectInt (int), both (x, y, width, height) with
// (x, y) the minimum corner. Contains includes the minimum edges and excludes the maximum ones.
// RectInt orders its edges when the size is negative; Rect does not (see Contains' allowInverse).

#include <iosfwd>
#include <string>

#include "platform/engine/Mathf.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "platform/engine/VectorInt.h"

namespace Engine {

struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float width_, float height_)
        : x(x_), y(y_), width(width_), height(height_) {}
    constexpr Rect(const Vector2& position, const Vector2& size)
        : x(position.x), y(position.y), width(size.x), height(size.y) {}

    static const Rect zero;

    static constexpr Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) {
        return Rect(xmin, ymin, xmax - xmin, ymax - ymin);
    }

    constexpr Vector2 Position() const { return Vector2(x, y); }
    void SetPosition(const Vector2& v) {
        x = v.x;
        y = v.y;
    }
    constexpr Vector2 Size() const { return Vector2(width, height); }
    void SetSize(const Vector2& v) {
        width = v.x;
        height = v.y;
    }
    constexpr Vector2 Center() const { return Vector2(x + width / 2.0f, y + height / 2.0f); }
    // Moves the rectangle so that its centre is v (the size stays).
    void SetCenter(const Vector2& v) {
        x = v.x - width / 2.0f;
        y = v.y - height / 2.0f;
    }
    constexpr Vector2 Min() const { return Vector2(XMin(), YMin()); }
    constexpr Vector2 Max() const { return Vector2(XMax(), YMax()); }
    // Moving a minimum edge keeps the opposite (maximum) edge in place, and vice versa.
    void SetMin(const Vector2& v) {
        SetXMin(v.x);
        SetYMin(v.y);
    }
    void SetMax(const Vector2& v) {
        SetXMax(v.x);
        SetYMax(v.y);
    }
    // The edges at x and x + width (not reordered: a negative width puts XMax left of XMin).
    constexpr float XMin() const { return x; }
    constexpr float YMin() const { return y; }
    constexpr float XMax() const { return x + width; }
    constexpr float YMax() const { return y + height; }
    void SetXMin(float v) {
        float oldMax = x + width;
        x = v;
        width = oldMax - x;
    }
    void SetYMin(float v) {
        float oldMax = y + height;
        y = v;
        height = oldMax - y;
    }
    void SetXMax(float v) { width = v - x; }
    void SetYMax(float v) { height = v - y; }

    bool Contains(const Vector2& p) const {
        return p.x >= XMin() && p.x < XMax() && p.y >= YMin() && p.y < YMax();
    }
    bool Contains(const Vector3& p) const { return Contains(Vector2(p.x, p.y)); }
    // With allowInverse a rectangle of negative width or height tests its flipped extent too.
    bool Contains(const Vector3& p, bool allowInverse) const {
        if (!allowInverse) {
            return Contains(p);
        }
        bool xIn =
            (width < 0.0f && p.x <= x && p.x > x + width) || (width >= 0.0f && p.x >= x && p.x < x + width);
        bool yIn = (height < 0.0f && p.y <= y && p.y > y + height) ||
                   (height >= 0.0f && p.y >= y && p.y < y + height);
        return xIn && yIn;
    }
    // True when the two rectangles share some area (touching edges do not count).
    bool Overlaps(const Rect& o) const {
        return o.XMax() > XMin() && o.XMin() < XMax() && o.YMax() > YMin() && o.YMin() < YMax();
    }

    // Exact field comparison.
    friend constexpr bool operator==(const Rect& a, const Rect& b) = default;

    // "(x:x.xx, y:y.yy, width:w.ww, height:h.hh)".
    std::string ToString() const;
};

inline constexpr Rect Rect::zero{0.0f, 0.0f, 0.0f, 0.0f};

struct RectInt {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    constexpr RectInt() = default;
    constexpr RectInt(int x_, int y_, int width_, int height_)
        : x(x_), y(y_), width(width_), height(height_) {}
    constexpr RectInt(const Vector2Int& position, const Vector2Int& size)
        : x(position.x), y(position.y), width(size.x), height(size.y) {}

    constexpr Vector2Int Position() const { return Vector2Int(x, y); }
    constexpr Vector2Int Size() const { return Vector2Int(width, height); }
    constexpr Vector2 Center() const { return Vector2(x + width / 2.0f, y + height / 2.0f); }
    constexpr int XMin() const { return width < 0 ? x + width : x; }
    constexpr int YMin() const { return height < 0 ? y + height : y; }
    constexpr int XMax() const { return width < 0 ? x : x + width; }
    constexpr int YMax() const { return height < 0 ? y : y + height; }
    constexpr Vector2Int Min() const { return Vector2Int(XMin(), YMin()); }
    constexpr Vector2Int Max() const { return Vector2Int(XMax(), YMax()); }
    void SetMinMax(const Vector2Int& min, const Vector2Int& max) {
        x = min.x;
        y = min.y;
        width = max.x - min.x;
        height = max.y - min.y;
    }

    constexpr bool Contains(const Vector2Int& p) const {
        return p.x >= XMin() && p.y >= YMin() && p.x < XMax() && p.y < YMax();
    }
    constexpr bool Overlaps(const RectInt& o) const {
        return o.XMin() < XMax() && o.XMax() > XMin() && o.YMin() < YMax() && o.YMax() > YMin();
    }

    friend constexpr bool operator==(const RectInt& a, const RectInt& b) = default;

    // "(x:x, y:y, width:w, height:h)".
    std::string ToString() const;
};

std::ostream& operator<<(std::ostream& os, const Rect& r);
std::ostream& operator<<(std::ostream& os, const RectInt& r);

} // namespace Engine
