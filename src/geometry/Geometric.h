#pragma once
// Predicates and constructions on plane polygons: point on segment, proper segment crossing,
// point in polygon, the relationship of two polygons, area, winding and the crossing point of two
// lines. Tests compare exactly (no tolerance).

#include "geometry/PlanePolygon.h"
#include "platform/engine/Vector3.h"

namespace Orbina::Modules::External::MathLib {

using Orbina::Geometry::PlanePolygon;

enum class PointWithPoly { INPOLY = 0, INEDGE = 1, OUTPOLY = 2 };

// Relationship of polygon A to polygon B. NONE is declared for completeness and never produced.
enum class PolyWithPoly { NOINCLUDE = 0, INTERSECT = 1, AINCLUDEB = 2, BINCLUDEA = 3, NONE = 4 };

enum class PolyOrder { CLOCKWISE = 0, COUNTERCLOCKWISE = 1 };

class Geometric {
public:
    Geometric() = delete;

    // Area of the polygon, never negative; 0 for an empty list. Summed in double precision relative
    // to the first vertex, so a small polygon far from the origin keeps its area.
    static float PolyArea(const PlanePolygon& poly);

    // Winding judged at the vertex of largest x (the first on ties); collinear counts as
    // counter-clockwise.
    static PolyOrder GetPolyOrder(const PlanePolygon& poly);

    // The point lies on the closed segment pt1-pt2 (exact collinearity, bounds inclusive).
    static bool PointInLine(const Engine::Vector3& point, const Engine::Vector3& pt1,
                            const Engine::Vector3& pt2);

    // Segments p1-p2 and q1-q2 cross properly: touching at an end point, an end point on the other
    // segment and collinear overlap are not crossings.
    static bool LineLine(const Engine::Vector3& p1, const Engine::Vector3& p2, const Engine::Vector3& q1,
                         const Engine::Vector3& q2);

    // Segment a1-a2 crosses some edge of poly properly.
    static bool LinePoly(const Engine::Vector3& a1, const Engine::Vector3& a2, const PlanePolygon& poly);

    // Classifies the point against the polygon. Reverses poly in place when it is not
    // counter-clockwise; the caller's list stays reversed.
    static PointWithPoly PointInPoly(const Engine::Vector3& point, PlanePolygon& poly);

    // The two polygons cross or overlap partly. May reverse either list in place.
    static bool PolyPoly(PlanePolygon& poly1, PlanePolygon& poly2);

    // Every vertex of poly2 lies strictly inside poly1. May reverse poly1 in place.
    static bool PolyInPoly(PlanePolygon& poly1, PlanePolygon& poly2);

    // Relationship of poly1 (A) to poly2 (B). May reverse either list in place.
    static PolyWithPoly GetPolyRelationShip(PlanePolygon& poly1, PlanePolygon& poly2);

    // Crossing point of the lines through p1-p2 and q1-q2 when the segments cross properly, with
    // z = 0; otherwise (-100000, -100000, 0).
    static Engine::Vector3 GetIntersectLineLine(const Engine::Vector3& p1, const Engine::Vector3& p2,
                                                const Engine::Vector3& q1, const Engine::Vector3& q2);
};

} // namespace Orbina::Modules::External::MathLib
