/*
 * Reads and activates a scene load through state that copies of the instance share.
 */
#include "platform/engine/addressables/SceneInstance.h"

namespace Engine::AddressableAssets {

Engine::Scene SceneInstance::Scene() const {
    return state_ ? state_->scene : Engine::Scene();
}

std::shared_ptr<Engine::AsyncOperation> SceneInstance::ActivateAsync() const {
    // The state exists before its engine operation is set.
    if (!state_ || !state_->operation) {
        return nullptr;
    }
    state_->operation->SetAllowSceneActivation(true);
    return state_->operation;
}

} // namespace Engine::AddressableAssets
