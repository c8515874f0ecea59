#pragma once
// Built-in scenes, registered by name with a function that builds their objects, and their
// loading and unloading.
//
// - LoadScene takes effect at once. Single mode first destroys every object of the other loaded
//   scenes (the persistent scene "DontDestroyOnLoad" is kept) and raises sceneUnloaded for each,
//   then builds the new scene, makes it the active scene (activeSceneChanged), wakes its objects
//   and raises sceneLoaded. Additive mode builds, wakes and raises sceneLoaded; the active scene
//   stays.
// - The async forms complete on a later frame: an operation asked for in frame N is carried out
//   at the start of frame N+1 (before the fixed steps), in the order asked. A load whose
//   allowSceneActivation is false waits at progress 0.9, holding up the operations behind it.
// - An unknown scene name is logged as an error and nothing happens (the async forms return null).
// - The persistent scene is not counted by SceneCount() and not listed by GetSceneAt, but objects in
//   it are found by GameObject::Find and Object::FindObjectOfType.
// - Objects created before any scene is loaded go to an empty scene named "Untitled".

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/AsyncOperation.h"
#include "platform/engine/Scene.h"
#include "platform/runtime/Event.h"

namespace Engine {

enum class LoadSceneMode { Single = 0, Additive = 1 };

class SceneManager {
public:
    // Registers (or replaces) a built-in scene; its build index is its place in registration order.
    // An empty name is an ArgumentException, an empty builder an ArgumentNullException.
    // `path` is what Scene::Path() answers for its loads (the scene's name when empty).
    static void RegisterScene(const std::string& name, std::function<void(Scene&)> build,
                              const std::string& path = {});
    static bool IsRegistered(const std::string& name);

    static void LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name,
                                                          LoadSceneMode mode = LoadSceneMode::Single);
    // Null (with an error logged) for a scene that is not loaded, and for the last loaded scene.
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(const Scene& scene);
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(const std::string& name);

    static Scene GetActiveScene();
    // False (nothing changes) for a scene that is not loaded.
    static bool SetActiveScene(const Scene& scene);
    // The first loaded scene of that name, or an invalid Scene.
    static Scene GetSceneByName(const std::string& name);
    static int SceneCount();
    // Throws Runtime::ArgumentOutOfRangeException outside 0..SceneCount()-1.
    static Scene GetSceneAt(int index);

    static Runtime::Event<Scene, LoadSceneMode>& SceneLoaded();
    static Runtime::Event<Scene>& SceneUnloaded();
    // (previous active scene, new active scene)
    static Runtime::Event<Scene, Scene>& ActiveSceneChanged();

    // Engine-internal.
    // Carries out the async operations asked for before this frame (the Player, once a frame).
    static void ProcessPendingOperations();
    // Destroys every object of every scene (the persistent one too) and forgets the loaded scenes
    // and pending operations; registrations and event handlers stay (the Player's shutdown).
    static void UnloadAll();
    // Where new root objects go: the scene being built, else the active scene.
    static std::shared_ptr<SceneDetail::SceneData> CreationTarget();
    static std::shared_ptr<SceneDetail::SceneData> PersistentData();
    // The loaded scenes in load order, then the persistent scene when it exists.
    static std::vector<std::shared_ptr<SceneDetail::SceneData>> AllLoadedData();
    // Makes `root` (a root object or one not yet placed) a root of `scene`, last among its roots.
    static void MoveToScene(const std::shared_ptr<GameObject>& root,
                            const std::shared_ptr<SceneDetail::SceneData>& scene);
};

} // namespace Engine
