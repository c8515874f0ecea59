#pragma once
// The mouse messages of 2D colliders. Once a frame, in the input phase, the collider under the
// mouse (seen through the main camera; the nearest to the camera when several overlap) is the
// hovered one; the behaviours of its object that implement IMouseHandler receive:
//   OnMouseDown when the left button goes down over it (it becomes the pressed object),
//   OnMouseDrag on the pressed object on each later frame the button stays down,
//   OnMouseUp on the pressed object when the button goes up, and OnMouseUpAsButton as well when
//   the pointer is still over it;
//   OnMouseEnter when an object becomes the hovered one, OnMouseExit when it stops being it, and
//   OnMouseOver on every frame it is hovered.
// The messages run from the first frame after a collider was enabled. Main thread only.

namespace Engine {

class MouseEvents {
public:
    MouseEvents() = delete;

    // Hooks the per-frame pass into the current Player (once per Player).
    static void EnsureHooked();
    // The per-frame pass.
    static void Send();
};

} // namespace Engine
