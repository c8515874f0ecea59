#pragma once
// Engine-internal: the animation phase of the frame. Animators and graphs call Attach when they
// appear; it hooks the phase into the current Player once (again for a new Player, after
// destroying the graphs left from the one before). Each frame
// the phase plays the animators' own states, then evaluates every playing graph.

namespace Engine {

class AnimationSystem {
public:
    AnimationSystem() = delete;
    static void Attach();
};

} // namespace Engine
