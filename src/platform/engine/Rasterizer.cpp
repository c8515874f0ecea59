/*
 * Draws indexed triangles into a render texture on the CPU and fills rectangles of it.
 * DrawTriangles cuts each triangle at the near plane, projects the rest to pixels and passes it as
 * a fan to FillTriangle, which tests pixel centres, interpolates and blends. No depth is compared,
 * so later triangles paint over earlier ones. Both entry points create the target if needed, stop
 * when that fails, and limit their writes through Intersect.
 */
#include "platform/engine/Rasterizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace Engine {
namespace {

// A projected vertex. Values divided by w vary linearly across the screen, unlike the originals,
// so FillTriangle interpolates them and divides by the interpolated invW to get them back.
struct ScreenVertex {
    float x, y;  // pixels
    float invW;  // 1 / w
    float u, v;  // divided by w
    Color color; // divided by w
};

RasterVertex Lerp(const RasterVertex& a, const RasterVertex& b, float t) {
    RasterVertex r;
    r.clip = Vector4(a.clip.x + (b.clip.x - a.clip.x) * t, a.clip.y + (b.clip.y - a.clip.y) * t,
                     a.clip.z + (b.clip.z - a.clip.z) * t, a.clip.w + (b.clip.w - a.clip.w) * t);
    r.uv = Vector2(a.uv.x + (b.uv.x - a.uv.x) * t, a.uv.y + (b.uv.y - a.uv.y) * t);
    r.color = Color::LerpUnclamped(a.color, b.color, t);
    return r;
}

// Keeps the part of the polygon in front of the near plane (z >= -w) and with a positive w.
std::vector<RasterVertex> ClipNear(const std::vector<RasterVertex>& poly) {
    constexpr float kMinW = 1e-6f;
    // Negative when either limit is broken, so one pass handles both. ToScreen relies on the
    // positive w for its division.
    auto distance = [](const RasterVertex& v) {
        return std::min(v.clip.z + v.clip.w, v.clip.w - kMinW);
    };
    std::vector<RasterVertex> out;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const RasterVertex& a = poly[i];
        const RasterVertex& b = poly[(i + 1) % poly.size()];
        const float da = distance(a);
        const float db = distance(b);
        if (da >= 0.0f) {
            out.push_back(a);
        }
        // The two distances lie on different sides of the limit, so da - db is not zero; distances
        // 2 and -1 put the new vertex at t = 2/3. A triangle ends up with 0, 3 or 4 vertices.
        if ((da >= 0.0f) != (db >= 0.0f)) {
            out.push_back(Lerp(a, b, da / (da - db)));
        }
    }
    return out;
}

ScreenVertex ToScreen(const RasterVertex& v, const Rect& viewport) {
    const float invW = 1.0f / v.clip.w;
    ScreenVertex s;
    // Maps -1..1 onto the viewport: with w = 2, a clip x of 1 lands at 75 in a viewport 100 wide
    // that starts at 0.
    s.x = viewport.x + (v.clip.x * invW + 1.0f) * 0.5f * viewport.width;
    s.y = viewport.y + (v.clip.y * invW + 1.0f) * 0.5f * viewport.height;
    s.invW = invW;
    s.u = v.uv.x * invW;
    s.v = v.uv.y * invW;
    s.color = v.color * invW;
    return s;
}

// Twice the signed area of a, b and the point, positive when the point lies left of the edge with
// y up. It serves as both triangle area and edge test.
float Orient(const ScreenVertex& a, const ScreenVertex& b, float px, float py) {
    return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

// Top-left rule for counter-clockwise triangles with y up: left edges run downwards, top edges
// run leftwards.
bool IsTopLeft(const ScreenVertex& a, const ScreenVertex& b) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    return dy < 0.0f || (dy == 0.0f && dx < 0.0f);
}

std::uint8_t ToByte(float f) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f));
}

void FillTriangle(RenderTexture& target, const Rect& clipRect, ScreenVertex a, ScreenVertex b, ScreenVertex c,
                  const Texture* texture, const Color& tint) {
    float area = Orient(a, b, c.x, c.y);
    if (area == 0.0f || !std::isfinite(area)) {
        return;
    }
    // Clockwise triangles are turned round instead of dropped, so both faces are drawn and points
    // inside have positive weights.
    if (area < 0.0f) {
        std::swap(b, c);
        area = -area;
    }
    // The bounds stay within clipRect, which Intersect keeps inside the target, so PixelPointer is
    // not asked for a pixel beyond it.
    const int minX =
        std::max(static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))), static_cast<int>(clipRect.x));
    const int maxX =
        std::min(static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))), static_cast<int>(clipRect.XMax()));
    const int minY =
        std::max(static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))), static_cast<int>(clipRect.y));
    const int maxY =
        std::min(static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))), static_cast<int>(clipRect.YMax()));
    const bool tlA = IsTopLeft(b, c);
    const bool tlB = IsTopLeft(c, a);
    const bool tlC = IsTopLeft(a, b);
    for (int y = minY; y < maxY; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        for (int x = minX; x < maxX; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            const float w0 = Orient(b, c, px, py);
            const float w1 = Orient(c, a, px, py);
            const float w2 = Orient(a, b, px, py);
            // A centre exactly on an edge shared by two triangles must belong to one of them;
            // blended twice, it would show as a seam in translucent surfaces.
            if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f || (w0 == 0.0f && !tlA) || (w1 == 0.0f && !tlB) ||
                (w2 == 0.0f && !tlC)) {
                continue;
            }
            const float l0 = w0 / area;
            const float l1 = w1 / area;
            const float l2 = w2 / area;
            const float invW = l0 * a.invW + l1 * b.invW + l2 * c.invW;
            const float wz = invW != 0.0f ? 1.0f / invW : 0.0f;
            Color src = (a.color * l0 + b.color * l1 + c.color * l2) * wz;
            if (texture != nullptr) {
                const float u = (l0 * a.u + l1 * b.u + l2 * c.u) * wz;
                const float v = (l0 * a.v + l1 * b.v + l2 * c.v) * wz;
                src = src * texture->Sample(u, v);
            }
            src = src * tint;
            const float alpha = std::clamp(src.a, 0.0f, 1.0f);
            if (alpha <= 0.0f) {
                continue;
            }
            std::uint8_t* p = target.PixelPointer(x, y);
            const float keep = 1.0f - alpha;
            // Colours are weighted by alpha here, so src is not premultiplied. Red at alpha 0.5
            // over opaque black stores 128, 0, 0, 255.
            p[0] = ToByte(src.r * alpha + p[0] / 255.0f * keep);
            p[1] = ToByte(src.g * alpha + p[1] / 255.0f * keep);
            p[2] = ToByte(src.b * alpha + p[2] / 255.0f * keep);
            p[3] = ToByte(alpha + p[3] / 255.0f * keep);
        }
    }
}

Rect Intersect(const Rect& viewport, const RenderTexture& target) {
    // Rounds outwards to whole pixels and clamps to the target. A viewport that misses it gets a
    // size of 0, not a negative one.
    const float x0 = std::max(0.0f, std::floor(viewport.x));
    const float y0 = std::max(0.0f, std::floor(viewport.y));
    const float x1 = std::min(static_cast<float>(target.Width()), std::ceil(viewport.XMax()));
    const float y1 = std::min(static_cast<float>(target.Height()), std::ceil(viewport.YMax()));
    return Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}

} // namespace

void Rasterizer::DrawTriangles(RenderTexture& target, const Rect& viewport,
                               const std::vector<RasterVertex>& vertices, const std::vector<int>& indices,
                               const Texture* texture, const Color& tint) {
    if (!target.IsCreated() && !target.Create()) {
        return;
    }
    const Rect clipRect = Intersect(viewport, target);
    if (clipRect.width <= 0.0f || clipRect.height <= 0.0f) {
        return;
    }
    // An empty texture has nothing to sample, so vertex colour and tint are used alone.
    if (texture != nullptr && (texture->Width() == 0 || texture->Height() == 0)) {
        texture = nullptr;
    }
    const int count = static_cast<int>(vertices.size());
    // Adding to i, not subtracting from the unsigned size, avoids wrap-around on short lists.
    // Seven indices give two triangles and the last index is ignored.
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const int ia = indices[i];
        const int ib = indices[i + 1];
        const int ic = indices[i + 2];
        if (ia < 0 || ib < 0 || ic < 0 || ia >= count || ib >= count || ic >= count) {
            continue;
        }
        const std::vector<RasterVertex> poly = ClipNear({vertices[ia], vertices[ib], vertices[ic]});
        if (poly.size() < 3) {
            continue;
        }
        // Projection uses the full viewport, not clipRect, so one partly off the target is cropped
        // rather than squeezed. Four vertices become the triangles 0, 1, 2 and 0, 2, 3.
        const ScreenVertex first = ToScreen(poly[0], viewport);
        for (std::size_t k = 1; k + 1 < poly.size(); ++k) {
            FillTriangle(target, clipRect, first, ToScreen(poly[k], viewport),
                         ToScreen(poly[k + 1], viewport), texture, tint);
        }
    }
}

void Rasterizer::Clear(RenderTexture& target, const Rect& area, const Color& color) {
    if (!target.IsCreated() && !target.Create()) {
        return;
    }
    const Rect r = Intersect(area, target);
    const int x0 = static_cast<int>(r.x);
    const int x1 = static_cast<int>(r.XMax());
    const int y0 = static_cast<int>(r.y);
    const int y1 = static_cast<int>(r.YMax());
    if (x1 <= x0 || y1 <= y0) {
        return;
    }
    const Color32 c(color);
    // The colour replaces the old pixels, alpha included, without blending. One row is built pixel
    // by pixel and then copied whole to the others, each located through PixelPointer.
    std::uint8_t* first = target.PixelPointer(x0, y0);
    for (int x = x0; x < x1; ++x) {
        std::uint8_t* p = first + static_cast<std::size_t>(x - x0) * 4u;
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(x1 - x0) * 4u;
    for (int y = y0 + 1; y < y1; ++y) {
        std::memcpy(target.PixelPointer(x0, y), first, rowBytes);
    }
}

} // namespace Engine
