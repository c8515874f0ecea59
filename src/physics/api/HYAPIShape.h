#pragma once
// Binding of the native physics library's functions for shape definitions, made free-standing and used by
// fixtures, particle groups and queries.
// Each operation calls the C function of the same name, looked up on its first call (see HYNativeLibrary).
// Bools cross as 1 and 0; arrays are checked against their leading count before the call; a returned pointer
// is a result buffer that the library owns and keeps valid until the next call into it (HYNativeBuffers
// copies and decodes them).

#include <cstdint>
#include <span>

#include "physics/api/HYNativeTypes.h"
#include "platform/engine/Vector2.h"

namespace Orbina::Physics {

class HYAPIShape {
public:
    HYAPIShape() = delete;

    static NativeHandle GetCircleShapeDef(float radius, float centreX, float centreY);
    static NativeHandle GetPolygonShapeDef(std::span<const float> vertexArray);
    static NativeHandle GetChainShapeDef(std::span<const float> vertexArray, bool loop);
    static NativeHandle GetEdgeShapeDef(float x1, float y1, float x2, float y2);
    static NativeHandle GetBoxShapeDef(float width, float height, float centreX, float centreY, float angle);
    static NativeHandle GetEllipseShapeDef(float radiusX, float radiusY, float centreX, float centreY,
                                           int32_t numberOfVertices);
    static const float* GetPolyShapeCentroid(NativeHandle shape);

    // The centroid of a polygon shape, from the two words of GetPolyShapeCentroid (x, then y).
    static Engine::Vector2 GetPolygonShapeCentroid(NativeHandle shape);
};

} // namespace Orbina::Physics
