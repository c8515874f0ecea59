#pragma once
// Draws what a camera sees into its target: clears by the clear flags, then draws the enabled
// renderers on active objects whose layer the culling mask holds, by sorting layer, sorting
// order, then far to near along the camera's view, then the UI pass for that camera.
//
// The UI pass belongs to the UI module, which sets it when its first canvas is enabled: called
// with a camera it draws the canvases that camera shows over what it drew (before the camera's
// image handlers); called without one, after every camera has rendered, it draws the canvases
// laid over the whole screen.

namespace Engine {

class Camera;
struct Drawable;
struct Matrix4x4;
struct Rect;
class RenderTexture;

class SceneRenderer {
public:
    SceneRenderer() = delete;

    using UiPass = void (*)(const Camera* camera, RenderTexture& target);
    static void SetUiPass(UiPass pass);
    // Runs the UI pass for the screen overlay, when there is one.
    static void DrawScreenOverlay();

    static void RenderCamera(const Camera& camera);
    // Draws world-space triangles with the view-projection into the target's viewport.
    static void DrawWorld(RenderTexture& target, const Rect& viewport, const Matrix4x4& viewProjection,
                          const Drawable& drawable);
};

} // namespace Engine
