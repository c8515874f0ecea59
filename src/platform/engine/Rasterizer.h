#pragma once
// The software rasteriser: fills triangles given in clip space into a render target, sampling a
// texture (perspective-correct), multiplying by the vertex colour and a tint, and blending over
// the target by the result's alpha (colour: src * a + dst * (1 - a); alpha: a + dst * (1 - a)).
// Pixel centres sit at half-integers; an edge shared by two triangles fills its pixels once
// (top-left rule). Triangles are clipped at the near plane and cut to the viewport.

#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/Rect.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Texture.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector4.h"

namespace Engine {

struct RasterVertex {
    Vector4 clip;
    Vector2 uv;
    Color color = Color::white;
};

class Rasterizer {
public:
    Rasterizer() = delete;

    // `viewport` is in pixels of the target; `texture` null samples white.
    static void DrawTriangles(RenderTexture& target, const Rect& viewport,
                              const std::vector<RasterVertex>& vertices, const std::vector<int>& indices,
                              const Texture* texture, const Color& tint);
    // Fills the part of the target inside `area` (pixels) with the colour, without blending.
    static void Clear(RenderTexture& target, const Rect& area, const Color& color);
};

} // namespace Engine
