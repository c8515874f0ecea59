/*
 * Builds native shape definitions from plain numbers or vertex arrays and hands back opaque
 * handles, which HYAPIUtility::ReleaseShape can release. Most calls forward their arguments
 * unchanged; vertex arrays and bools pass through HYNativeValues first. The centroid can be had as
 * the library's raw buffer or as a copied vector.
 */
#include "physics/api/HYAPIShape.h"

#include "liquidfundll.h"
#include "physics/api/HYNativeBuffers.h"
#include "physics/api/HYNativeLibrary.h"
#include "physics/api/HYNativeValues.h"

namespace Orbina::Physics {

namespace {

ORBINA_NATIVE_FUNCTION(GetCircleShapeDef);
ORBINA_NATIVE_FUNCTION(GetPolygonShapeDef);
ORBINA_NATIVE_FUNCTION(GetChainShapeDef);
ORBINA_NATIVE_FUNCTION(GetEdgeShapeDef);
ORBINA_NATIVE_FUNCTION(GetBoxShapeDef);
ORBINA_NATIVE_FUNCTION(GetEllipseShapeDef);
ORBINA_NATIVE_FUNCTION(GetPolyShapeCentroid);

} // namespace

NativeHandle HYAPIShape::GetCircleShapeDef(float radius, float centreX, float centreY) {
    return GetCircleShapeDef_(radius, centreX, centreY);
}

// The span has to begin with its own count, because VertexArray checks that leading value before
// the native side reads through a bare pointer that carries no length.
NativeHandle HYAPIShape::GetPolygonShapeDef(std::span<const float> vertexArray) {
    return GetPolygonShapeDef_(HYNativeValues::VertexArray(vertexArray, "vertexArray"));
}

NativeHandle HYAPIShape::GetChainShapeDef(std::span<const float> vertexArray, bool loop) {
    return GetChainShapeDef_(HYNativeValues::VertexArray(vertexArray, "vertexArray"),
                             HYNativeValues::ToNative(loop));
}

NativeHandle HYAPIShape::GetEdgeShapeDef(float x1, float y1, float x2, float y2) {
    return GetEdgeShapeDef_(x1, y1, x2, y2);
}

NativeHandle HYAPIShape::GetBoxShapeDef(float width, float height, float centreX, float centreY,
                                        float angle) {
    return GetBoxShapeDef_(width, height, centreX, centreY, angle);
}

NativeHandle HYAPIShape::GetEllipseShapeDef(float radiusX, float radiusY, float centreX, float centreY,
                                            int32_t numberOfVertices) {
    return GetEllipseShapeDef_(radiusX, radiusY, centreX, centreY, numberOfVertices);
}

const float* HYAPIShape::GetPolyShapeCentroid(NativeHandle shape) {
    return GetPolyShapeCentroid_(shape);
}

// Copies both floats straight after the native call, so the result outlives the library's buffer,
// unlike the pointer from GetPolyShapeCentroid; a null buffer throws.
Engine::Vector2 HYAPIShape::GetPolygonShapeCentroid(NativeHandle shape) {
    return HYNativeBuffers::ReadVector2(GetPolyShapeCentroid(shape));
}

} // namespace Orbina::Physics
