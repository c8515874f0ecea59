#pragma once
// The result of a scene load through the store: the loaded scene and, for a load started without
// activation, the way to let it activate.

#include <memory>

#include "platform/engine/AsyncOperation.h"
#include "platform/engine/Scene.h"

namespace Engine::AddressableAssets {

namespace Detail {
struct SceneState {
    Engine::Scene scene;
    std::shared_ptr<Engine::AsyncOperation> operation;
};
} // namespace Detail

class SceneInstance {
public:
    SceneInstance() = default;
    explicit SceneInstance(std::shared_ptr<Detail::SceneState> state) : state_(std::move(state)) {}

    // The loaded scene; invalid while it waits for activation.
    Engine::Scene Scene() const;
    // Lets a load started with activateOnLoad false finish (the scene then loads and becomes
    // active as a single or additive load does); returns the engine operation to wait on.
    std::shared_ptr<Engine::AsyncOperation> ActivateAsync() const;

    // The engine's scene operation (null for a default instance).
    std::shared_ptr<Engine::AsyncOperation> Operation() const { return state_ ? state_->operation : nullptr; }

private:
    std::shared_ptr<Detail::SceneState> state_;
};

} // namespace Engine::AddressableAssets
