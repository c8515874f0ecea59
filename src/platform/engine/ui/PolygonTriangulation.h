#pragma once
// Triangulates a plane region given by closed outlines, as the 2D colliders' mesh conversion does:
// which outlines are holes follows from nesting (an outline inside an odd number of others bounds a
// hole of the one it lies in directly). Each outer outline and its holes become one polygon by
// bridging every hole to a vertex of the outline that sees it, and that polygon is cut into
// triangles by ear clipping. Outlines may come in either winding; outlines of fewer than 3 points or
// without area are left out. The result is meant for drawing and areas: it assumes outlines that do
// not cross each other or themselves.

#include <vector>

#include "platform/engine/Vector2.h"

namespace Engine {

struct Triangulation {
    // Every point of the outlines kept, outline by outline, in their order.
    std::vector<Vector2> vertices;
    // Three indices into vertices per triangle, each triangle counter-clockwise.
    std::vector<int> triangles;
};

class PolygonTriangulation {
public:
    PolygonTriangulation() = delete;

    static Triangulation Triangulate(const std::vector<std::vector<Vector2>>& paths);
};

} // namespace Engine
