#pragma once
// The convex decomposition's line searches on their own, without any splitting: what the benchmark
// times to show how the searches grow with the polygon, and what the tests hold to scans of every
// edge.

#include <vector>

#include "geometry/PolygonDecomposerAPI.h"

namespace Orbina::Geometry {

// What the searches find from one reflex vertex. The lower crossing is that of the edge arriving at
// the vertex, extended past it, named by the end vertex of the edge it meets; the upper one that of
// the leaving edge, named by the start vertex of the edge it meets. A blocked flag says whether an
// edge other than those at either end meets the diagonal from the vertex to the one the crossing
// names; it stays false where there is no crossing or that vertex is the reflex vertex or one of
// its neighbours.
struct ReflexVertexSearch {
    int vertex = 0;
    bool lowerFound = false;
    bool upperFound = false;
    int lowerIndex = 0;
    int upperIndex = 0;
    Engine::Vector2 lowerPoint;
    Engine::Vector2 upperPoint;
    bool lowerBlocked = false;
    bool upperBlocked = false;
};

// For every reflex vertex of the simple counter-clockwise polygon, in vertex order, what the
// decomposition's searches over a tree of the whole polygon find, as they would in a part of its
// own. Empty for fewer than three vertices or a coordinate that is not finite.
std::vector<ReflexVertexSearch> SearchFromReflexVertices(const Vertices& polygon);

} // namespace Orbina::Geometry
