#pragma once
// Draws what a camera sees into its target: clears by the clear flags, then draws the enabled
// renderers on active objects whose layer the culling mask holds, by sorting layer, sorting
// order, then far to near along the camera's view.

namespace Engine {

class Camera;
struct Drawable;
struct Matrix4x4;
struct Rect;
class RenderTexture;

class SceneRenderer {
public:
    SceneRenderer() = delete;

    static void RenderCamera(const Camera& camera);
    // Draws world-space triangles with the view-projection into the target's viewport.
    static void DrawWorld(RenderTexture& target, const Rect& viewport, const Matrix4x4& viewProjection,
                          const Drawable& drawable);
};

} // namespace Engine
