// Shape input checks and the point-to-shape distance that Box2D 2.4 no longer offers.
#include <algorithm>

#include "Objects.h"

namespace lf {

bool ReadVertexArray(const float* vertexArray, std::vector<b2Vec2>& points, int32_t maxCount) {
    points.clear();
    if (!vertexArray || !Finite(vertexArray[0]) || vertexArray[0] < 0.0f)
        return false;
    if (vertexArray[0] > static_cast<float>(maxCount))
        return false;
    const int32_t n = static_cast<int32_t>(vertexArray[0]);
    points.reserve(n);
    for (int32_t i = 0; i < n; ++i) {
        const float x = vertexArray[1 + 2 * i], y = vertexArray[2 + 2 * i];
        if (!Finite({x, y}))
            return false;
        points.emplace_back(x, y);
    }
    return true;
}

// Drops every point closer than Box2D's linear slop to the previously kept one (and, for a
// closed outline, the last points that come back onto the first).
std::vector<b2Vec2> WeldPoints(const std::vector<b2Vec2>& points, bool closed) {
    const float slopSq = b2_linearSlop * b2_linearSlop;
    std::vector<b2Vec2> out;
    for (const b2Vec2& p : points)
        if (out.empty() || b2DistanceSquared(out.back(), p) > slopSq)
            out.push_back(p);
    if (closed)
        while (out.size() > 1 && b2DistanceSquared(out.back(), out.front()) <= slopSq)
            out.pop_back();
    return out;
}

// Convex hull (anticlockwise, strictly convex) of the welded points; a hull of fewer than three
// points, more than Box2D's vertex limit, or without area gives no polygon.
bool MakePolygon(const std::vector<b2Vec2>& input, b2PolygonShape& out) {
    std::vector<b2Vec2> pts;
    const float weldSq = b2_linearSlop * b2_linearSlop;
    for (const b2Vec2& p : input) {
        bool unique = true;
        for (const b2Vec2& q : pts)
            if (b2DistanceSquared(p, q) <= weldSq) {
                unique = false;
                break;
            }
        if (unique)
            pts.push_back(p);
    }
    if (pts.size() < 3)
        return false;
    std::sort(pts.begin(), pts.end(),
              [](const b2Vec2& a, const b2Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto cross = [](const b2Vec2& o, const b2Vec2& a, const b2Vec2& b) {
        return b2Cross(a - o, b - o);
    };
    std::vector<b2Vec2> hull(2 * pts.size());
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 1e-9f)
            --k;
        hull[k++] = pts[i];
    }
    for (size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i]) <= 1e-9f)
            --k;
        hull[k++] = pts[i];
    }
    hull.resize(k > 0 ? k - 1 : 0);
    if (hull.size() < 3 || hull.size() > b2_maxPolygonVertices)
        return false;
    float area = 0.0f;
    for (size_t i = 0; i < hull.size(); ++i)
        area += b2Cross(hull[i], hull[(i + 1) % hull.size()]);
    if (!(0.5f * area > 1e-6f))
        return false;
    out.Set(hull.data(), static_cast<int32>(hull.size()));
    return true;
}

std::vector<std::pair<b2Vec2, b2Vec2>> Shape::Segments() const {
    std::vector<std::pair<b2Vec2, b2Vec2>> out;
    if (type == kEdgeShape)
        out.emplace_back(edge.m_vertex1, edge.m_vertex2);
    if (type == kChainShape && chain.size() >= 2) {
        for (size_t i = 0; i + 1 < chain.size(); ++i)
            out.emplace_back(chain[i], chain[i + 1]);
        if (loop && chain.size() >= 3)
            out.emplace_back(chain.back(), chain.front());
    }
    return out;
}

namespace {

void SegmentDistance(const b2Vec2& a, const b2Vec2& b, const b2Vec2& p, float& distance, b2Vec2& normal) {
    const b2Vec2 e = b - a;
    const float len2 = b2Dot(e, e);
    float t = len2 > 0.0f ? b2Dot(p - a, e) / len2 : 0.0f;
    t = b2Clamp(t, 0.0f, 1.0f);
    const b2Vec2 d = p - (a + t * e);
    distance = d.Length();
    if (distance > b2_epsilon) {
        normal = (1.0f / distance) * d;
    } else { // on the segment: take its left normal
        normal = b2Vec2(-e.y, e.x);
        normal.Normalize();
    }
}

} // namespace

void ShapeDistance(const b2Shape* shape, const b2Transform& xf, int32_t childIndex, const b2Vec2& p,
                   float& distance, b2Vec2& normal) {
    (void)childIndex;
    const b2Vec2 local = b2MulT(xf, p);
    b2Vec2 n(0.0f, 1.0f);
    float d = 0.0f;
    switch (shape->GetType()) {
    case b2Shape::e_circle: {
        const auto* c = static_cast<const b2CircleShape*>(shape);
        b2Vec2 r = local - c->m_p;
        const float len = r.Length();
        d = len - c->m_radius;
        if (len > b2_epsilon)
            n = (1.0f / len) * r;
        break;
    }
    case b2Shape::e_polygon: {
        const auto* poly = static_cast<const b2PolygonShape*>(shape);
        float maxSep = -b2_maxFloat;
        int32 best = 0;
        for (int32 i = 0; i < poly->m_count; ++i) {
            const float s = b2Dot(poly->m_normals[i], local - poly->m_vertices[i]);
            if (s > maxSep) {
                maxSep = s;
                best = i;
            }
        }
        if (maxSep <= 0.0f) {
            d = maxSep;
            n = poly->m_normals[best];
        } else {
            d = b2_maxFloat;
            for (int32 i = 0; i < poly->m_count; ++i) {
                float sd;
                b2Vec2 sn;
                SegmentDistance(poly->m_vertices[i], poly->m_vertices[(i + 1) % poly->m_count], local, sd,
                                sn);
                if (sd < d) {
                    d = sd;
                    n = sn;
                }
            }
        }
        break;
    }
    case b2Shape::e_edge: {
        const auto* e = static_cast<const b2EdgeShape*>(shape);
        SegmentDistance(e->m_vertex1, e->m_vertex2, local, d, n);
        break;
    }
    default:
        d = b2_maxFloat;
        break;
    }
    distance = d;
    normal = b2Mul(xf.q, n);
}

} // namespace lf
