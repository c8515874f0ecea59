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
        if (!InReach({x, y}))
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

namespace {

// Box2D's own polygon set-up, step for step and in the same single-precision arithmetic: the
// welding, the gift-wrapping hull, the edge normals and the centroid. Box2D asserts (and so
// aborts the process) wherever this returns false: too few points after welding, a hull that
// does not close within the vertex limit, an edge of no length or an area of at most epsilon.
// The polygon's mass uses the very same area sum, so a polygon made here never trips that
// assertion either. On success the result is exactly what b2PolygonShape::Set would produce.
bool BuildLikeBox2D(const b2Vec2* vertices, int32 count, b2PolygonShape& out, float& area) {
    if (count < 3 || count > b2_maxPolygonVertices)
        return false;
    b2Vec2 ps[b2_maxPolygonVertices];
    int32 n = 0;
    for (int32 i = 0; i < count; ++i) {
        const b2Vec2 v = vertices[i];
        bool unique = true;
        for (int32 j = 0; j < n; ++j)
            if (b2DistanceSquared(v, ps[j]) < ((0.5f * b2_linearSlop) * (0.5f * b2_linearSlop))) {
                unique = false;
                break;
            }
        if (unique)
            ps[n++] = v;
    }
    if (n < 3)
        return false;

    int32 i0 = 0;
    float x0 = ps[0].x;
    for (int32 i = 1; i < n; ++i) {
        const float x = ps[i].x;
        if (x > x0 || (x == x0 && ps[i].y < ps[i0].y)) {
            i0 = i;
            x0 = x;
        }
    }
    int32 hull[b2_maxPolygonVertices];
    int32 m = 0;
    int32 ih = i0;
    for (;;) {
        if (m >= b2_maxPolygonVertices) // the wrap does not come back to its start
            return false;
        hull[m] = ih;
        int32 ie = 0;
        for (int32 j = 1; j < n; ++j) {
            if (ie == ih) {
                ie = j;
                continue;
            }
            const b2Vec2 r = ps[ie] - ps[hull[m]];
            const b2Vec2 v = ps[j] - ps[hull[m]];
            const float c = b2Cross(r, v);
            if (c < 0.0f)
                ie = j;
            if (c == 0.0f && v.LengthSquared() > r.LengthSquared())
                ie = j;
        }
        ++m;
        ih = ie;
        if (ie == i0)
            break;
    }
    if (m < 3)
        return false;

    b2Vec2 vs[b2_maxPolygonVertices];
    b2Vec2 normals[b2_maxPolygonVertices];
    for (int32 i = 0; i < m; ++i)
        vs[i] = ps[hull[i]];
    for (int32 i = 0; i < m; ++i) {
        const b2Vec2 edge = vs[i + 1 < m ? i + 1 : 0] - vs[i];
        if (!(edge.LengthSquared() > b2_epsilon * b2_epsilon))
            return false;
        normals[i] = b2Cross(edge, 1.0f);
        normals[i].Normalize();
    }

    b2Vec2 c(0.0f, 0.0f);
    area = 0.0f;
    const b2Vec2 s = vs[0];
    const float inv3 = 1.0f / 3.0f;
    for (int32 i = 0; i < m; ++i) {
        const b2Vec2 p1 = vs[0] - s;
        const b2Vec2 p2 = vs[i] - s;
        const b2Vec2 p3 = i + 1 < m ? vs[i + 1] - s : vs[0] - s;
        const b2Vec2 e1 = p2 - p1;
        const b2Vec2 e2 = p3 - p1;
        const float triangleArea = 0.5f * b2Cross(e1, e2);
        area += triangleArea;
        c += triangleArea * inv3 * (p1 + p2 + p3);
    }
    if (!(area > b2_epsilon))
        return false;

    out.m_count = m;
    for (int32 i = 0; i < m; ++i) {
        out.m_vertices[i] = vs[i];
        out.m_normals[i] = normals[i];
    }
    out.m_centroid = (1.0f / area) * c + s;
    return true;
}

} // namespace

// Convex hull (anticlockwise, strictly convex) of the welded points; a hull of fewer than three
// points, more than Box2D's vertex limit, of an area up to 1e-6, or one that Box2D would not
// accept gives no polygon.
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
    // The area is judged about the first vertex, as Box2D does: about the origin, far from it
    // the cross products cancel and a sliver can pass for a sizeable area.
    b2PolygonShape polygon;
    float area = 0.0f;
    if (!BuildLikeBox2D(hull.data(), static_cast<int32>(hull.size()), polygon, area) || !(area > 1e-6f))
        return false;
    out = polygon;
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
