#pragma once
// A loaded (or once loaded) scene, as a value: copies name the same scene. A default Scene is
// invalid. Root objects are owned by their scene.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Ref.h"

namespace Engine {

class GameObject;

namespace SceneDetail {
struct SceneData {
    int handle = 0;
    std::string name;
    std::string path;
    int buildIndex = -1;
    bool loaded = false;
    std::vector<std::shared_ptr<GameObject>> roots;
};
} // namespace SceneDetail

class Scene {
public:
    Scene() = default;
    explicit Scene(std::shared_ptr<SceneDetail::SceneData> data) : data_(std::move(data)) {}

    bool IsValid() const { return data_ != nullptr; }
    // Unique per loaded scene instance; 0 for an invalid scene.
    int Handle() const { return data_ ? data_->handle : 0; }
    const std::string& Name() const;
    // The scene's asset path (its address for a scene of the content store); its name when it has
    // none.
    const std::string& Path() const;
    // Place in the registration order of the built-in scenes; -1 for scenes that are not registered
    // (the persistent scene, the scene made when objects are created before any load).
    int BuildIndex() const { return data_ ? data_->buildIndex : -1; }
    bool IsLoaded() const { return data_ && data_->loaded; }
    int RootCount() const { return data_ ? static_cast<int>(data_->roots.size()) : 0; }
    std::vector<Ref<GameObject>> GetRootGameObjects() const;

    bool operator==(const Scene& other) const { return Handle() == other.Handle(); }

    const std::shared_ptr<SceneDetail::SceneData>& Data() const { return data_; }

private:
    std::shared_ptr<SceneDetail::SceneData> data_;
};

} // namespace Engine
