#pragma once
// An animator's controller asset: layers of named states, each state playing one clip at a speed.
// The first state of a layer is where the layer starts.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/engine/animation/AnimationClip.h"
#include "platform/runtime/TypeRegistry.h"

namespace Engine {

struct AnimatorState {
    std::string name;
    std::shared_ptr<AnimationClip> clip;
    float speed = 1.0f;
};

struct AnimatorControllerLayer {
    std::string name;
    std::vector<AnimatorState> states;
};

class RuntimeAnimatorController final : public Object {
public:
    RuntimeAnimatorController() = default;
    RuntimeAnimatorController(std::string name, std::vector<AnimatorControllerLayer> layers);

    const std::vector<AnimatorControllerLayer>& Layers() const { return layers_; }
    // Every clip of its states, layer by layer in state order, each clip once.
    std::vector<std::shared_ptr<AnimationClip>> animationClips() const;

private:
    std::vector<AnimatorControllerLayer> layers_;
};

ORBINA_TYPE(RuntimeAnimatorController, "Vireo.RuntimeAnimatorController", "Vireo.AnimationModule") {
    t.Base<Object>();
    t.Property<&RuntimeAnimatorController::animationClips>("animationClips");
}

} // namespace Engine
