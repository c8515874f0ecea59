#pragma once
// Draws screen-space canvases into the software renderer's targets.
//
// Overlay canvases, and camera canvases without a camera, are drawn over the whole screen after
// every camera has rendered; there one world unit is one screen pixel, as the graphic raycaster
// reads them. Camera canvases are drawn by their camera through its view, over what it drew and
// before its image handlers, when the camera's culling mask holds the canvas's layer. World-space
// canvases are not drawn.
//
// Canvases draw in sorting order, lowest first, a tie in the order they were found. A nested
// canvas with overrideSorting draws at its own sorting order; any other nested canvas draws with
// the canvas above it. Within a canvas, graphics draw in hierarchy order (a parent before its
// children, children in order), each blended over what is there: an image shows its sprite's
// rectangle of the texture (white without a sprite), a raw image its texture's uvRect (white
// without a texture), both in the graphic's shown colour times its material's colour, stretched
// over the graphic's rectangle. Text is not drawn (fonts have no glyphs here).

namespace Engine {

class Camera;
class RenderTexture;

class CanvasRendering {
public:
    CanvasRendering() = delete;

    // Makes the renderer draw canvases from now on; canvases call it when they are enabled.
    static void Attach();
    // The canvases `camera` shows (null: those over the screen), drawn into the target.
    static void Draw(const Camera* camera, RenderTexture& target);
};

} // namespace Engine
