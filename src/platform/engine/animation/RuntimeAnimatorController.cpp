/*
 * Builds a controller from its layers and gathers the distinct clips that their states play.
 */
#include "platform/engine/animation/RuntimeAnimatorController.h"

#include <algorithm>

namespace Engine {

RuntimeAnimatorController::RuntimeAnimatorController(std::string name,
                                                     std::vector<AnimatorControllerLayer> layers)
    : layers_(std::move(layers)) {
    SetName(std::move(name));
}

std::vector<std::shared_ptr<AnimationClip>> RuntimeAnimatorController::animationClips() const {
    std::vector<std::shared_ptr<AnimationClip>> clips;
    for (const auto& layer : layers_) {
        for (const auto& state : layer.states) {
            // States without a clip are skipped. The linear search keeps first-seen order: clips
            // A, B, A give A, B. Clips are compared by pointer, not by content.
            if (state.clip && std::find(clips.begin(), clips.end(), state.clip) == clips.end()) {
                clips.push_back(state.clip);
            }
        }
    }
    return clips;
}

} // namespace Engine
