/*
 * Keeps one process-wide record of registered, loaded, active and persistent scenes and carries
 * out loads and unloads on it. LoadScene goes straight to LoadNow, while the async requests wait
 * in a queue until ProcessPendingOperations hands them to the same LoadNow and UnloadNow. Scene
 * data is shared by pointer, so a Scene held by a caller can still be read after its unload and
 * then answers that it is not loaded. New objects find their scene through CreationTarget, so the
 * building and active fields must be right before callbacks run. Nothing here takes a lock.
 */
#include "platform/engine/SceneManager.h"

#include <algorithm>
#include <deque>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ObjectLifecycle.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

namespace Engine {

using SceneDetail::SceneData;

namespace {

// A scene load or unload carried out on a later frame.
class SceneOperation : public AsyncOperation {
public:
    enum class Kind { Load, Unload };

    SceneOperation(Kind kind, std::string name, LoadSceneMode mode, std::shared_ptr<SceneData> scene,
                   int frame)
        : kind(kind), name(std::move(name)), mode(mode), scene(std::move(scene)), frame(frame) {}

    void Waiting() { SetProgress(0.9f); }
    void Done() { SetDone(); }

    Kind kind;
    std::string name;
    LoadSceneMode mode;
    std::shared_ptr<SceneData> scene; // the scene to unload
    int frame;                        // the frame in which it was asked for
};

struct BuiltInScene {
    std::string name;
    std::function<void(Scene&)> build;
    std::string path;
};

// `loaded` is in load order and leaves out the persistent scene. `active` may briefly name a scene
// that is not in `loaded`: during a Single load it already points to the scene about to be built.
// `building` is set only around a build function.
struct SceneState {
    std::vector<BuiltInScene> builtIn;
    std::vector<std::shared_ptr<SceneData>> loaded;
    std::shared_ptr<SceneData> active;
    std::shared_ptr<SceneData> persistent;
    std::shared_ptr<SceneData> building;
    // Starts at 1 because 0 is the handle of an invalid Scene, and scenes are compared by handle.
    int nextHandle = 1;
    std::deque<std::shared_ptr<SceneOperation>> pending;
    Runtime::Event<Scene, LoadSceneMode> sceneLoaded;
    Runtime::Event<Scene> sceneUnloaded;
    Runtime::Event<Scene, Scene> activeSceneChanged;
};

// Constructed on first use, so a scene can be registered from another file's static initialiser.
SceneState& State() {
    static SceneState state;
    return state;
}

// The result is neither marked loaded nor listed; the caller does both. Handles are not reused, so
// loading one name twice gives two scenes that compare unequal.
std::shared_ptr<SceneData> NewScene(std::string name, int buildIndex) {
    auto data = std::make_shared<SceneData>();
    data->handle = State().nextHandle++;
    data->name = std::move(name);
    data->buildIndex = buildIndex;
    return data;
}

// Writes `index` only on a match. The pointer leads into the registration vector, so it must not
// be kept across a call that may register a scene.
const BuiltInScene* FindBuiltIn(const std::string& name, int* index) {
    auto& list = State().builtIn;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].name == name) {
            *index = static_cast<int>(i);
            return &list[i];
        }
    }
    return nullptr;
}

void LogUnknown(const std::string& name) {
    Debug::LogError("Scene '" + name +
                    "' couldn't be loaded because it has not been added to the build settings or the "
                    "AssetBundle has not been loaded.");
}

// Raises a scene event; a handler that throws is logged and the engine goes on.
template <class... Args>
void RaiseGuarded(const Runtime::Event<Args...>& event, Args... args) {
    ObjectLifecycle::Guard([&] { event.Raise(args...); });
}

void DestroyRoots(SceneData& data) {
    // Destroying a root takes it out of the list; whatever a callback adds is destroyed too.
    for (int guard = 0; !data.roots.empty() && guard < 100000; ++guard) {
        // This copy keeps the root alive through DestroyNow, so the comparison after it is with a
        // live object.
        auto root = data.roots.front();
        ObjectLifecycle::DestroyNow(root);
        // A root that is still first after being destroyed is dropped by hand, so that the loop
        // moves on.
        if (!data.roots.empty() && data.roots.front() == root) {
            data.roots.erase(data.roots.begin());
        }
    }
    data.roots.clear();
}

// The scene leaves the list before its objects are destroyed, so their callbacks no longer find it
// among the loaded scenes. `data` must not refer to an element of state.loaded, because the erase
// shifts those. The active scene is left alone; replacing it is up to the caller.
void UnloadNow(const std::shared_ptr<SceneData>& data, bool raise) {
    auto& state = State();
    data->loaded = false;
    state.loaded.erase(std::remove(state.loaded.begin(), state.loaded.end(), data), state.loaded.end());
    DestroyRoots(*data);
    if (raise) {
        RaiseGuarded(state.sceneUnloaded, Scene(data));
    }
}

// The new scene is stored before the event is raised, so handlers that ask for the active scene
// get the new one. With no scene active before, they receive an invalid Scene as the previous one.
void SetActive(const std::shared_ptr<SceneData>& next) {
    auto& state = State();
    if (state.active == next) {
        return;
    }
    auto previous = state.active;
    state.active = next;
    RaiseGuarded(state.activeSceneChanged, Scene(previous), Scene(next));
}

bool LoadNow(const std::string& name, LoadSceneMode mode) {
    auto& state = State();
    int buildIndex = -1;
    const BuiltInScene* entry = FindBuiltIn(name, &buildIndex);
    if (entry == nullptr) {
        LogUnknown(name);
        return false;
    }
    // Copied because the build function and the callbacks below may register scenes, which can
    // move the vector that `entry` points into.
    auto build = entry->build;
    auto data = NewScene(name, buildIndex);
    data->path = entry->path;
    Scene scene(data);
    auto previousActive = state.active;
    if (mode == LoadSceneMode::Single) {
        // Objects made while the old scenes go land in the new one.
        state.active = data;
        // Iterates over a copy, since UnloadNow erases from state.loaded.
        auto old = state.loaded;
        for (auto& s : old) {
            UnloadNow(s, true);
        }
    }
    {
        // Holds back the waking of new objects until the end of this block, when the scene is
        // already listed and, in Single mode, active.
        ObjectLifecycle::Batch batch;
        // The outer value is kept for nested loads: if the build function of A loads B, objects
        // made afterwards go to A again.
        auto outerBuilding = std::exchange(state.building, data);
        // A build function that throws does not undo the load: the scene is listed with whatever
        // objects it had made.
        ObjectLifecycle::Guard([&] { build(scene); });
        state.building = outerBuilding;
        data->loaded = true;
        state.loaded.push_back(data);
        if (mode == LoadSceneMode::Single) {
            // Puts the old scene back for a moment. Otherwise SetActive would find `data` already
            // active and return without raising activeSceneChanged.
            state.active = previousActive;
            SetActive(data);
        }
        // The batch ends here: the scene's objects wake.
    }
    RaiseGuarded(state.sceneLoaded, scene, mode);
    return true;
}

// Matches by data pointer, not by name. An unloaded scene, the persistent scene and one still
// being built all give null.
std::shared_ptr<SceneData> FindLoaded(const Scene& scene) {
    auto& loaded = State().loaded;
    auto it = std::find(loaded.begin(), loaded.end(), scene.Data());
    return it == loaded.end() ? nullptr : *it;
}

} // namespace

// Returns a reference even for an invalid scene, which is why the empty string is static.
const std::string& Scene::Name() const {
    static const std::string empty;
    return data_ ? data_->name : empty;
}

const std::string& Scene::Path() const {
    static const std::string empty;
    if (!data_) {
        return empty;
    }
    return data_->path.empty() ? data_->name : data_->path;
}

// The list is a snapshot, so the caller may destroy or move roots while going through it.
std::vector<Ref<GameObject>> Scene::GetRootGameObjects() const {
    std::vector<Ref<GameObject>> roots;
    if (data_) {
        for (const auto& r : data_->roots) {
            roots.emplace_back(r);
        }
    }
    return roots;
}

void SceneManager::RegisterScene(const std::string& name, std::function<void(Scene&)> build,
                                 const std::string& path) {
    if (name.empty()) {
        throw Runtime::ArgumentException("A scene needs a name.", "name");
    }
    if (!build) {
        throw Runtime::ArgumentNullException("build");
    }
    int index = -1;
    // Replacing an entry in place keeps its build index. Scenes loaded from it earlier keep the
    // path they were given.
    if (FindBuiltIn(name, &index) != nullptr) {
        auto& entry = State().builtIn[static_cast<std::size_t>(index)];
        entry.build = std::move(build);
        entry.path = path;
        return;
    }
    State().builtIn.push_back({name, std::move(build), path});
}

bool SceneManager::IsRegistered(const std::string& name) {
    int index = -1;
    return FindBuiltIn(name, &index) != nullptr;
}

void SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) {
    LoadNow(name, mode);
}

// The name is checked now but looked up again when the load runs, so a builder replaced in between
// is the one used.
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
    if (!IsRegistered(name)) {
        LogUnknown(name);
        return nullptr;
    }
    auto op =
        std::make_shared<SceneOperation>(SceneOperation::Kind::Load, name, mode, nullptr, Time::FrameCount());
    State().pending.push_back(op);
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(const Scene& scene) {
    auto data = FindLoaded(scene);
    if (!data) {
        Debug::LogError("Scene to unload is invalid");
        return nullptr;
    }
    if (State().loaded.size() <= 1) {
        Debug::LogError("Unloading the last loaded scene " + data->name +
                        " is refused: load another scene in its place instead.");
        return nullptr;
    }
    // The mode is only a filler here; it is not read for an unload.
    auto op = std::make_shared<SceneOperation>(SceneOperation::Kind::Unload, data->name,
                                               LoadSceneMode::Additive, data, Time::FrameCount());
    State().pending.push_back(op);
    return op;
}

// Of several loaded scenes with this name the first is taken. An unknown name becomes an invalid
// Scene, which the other overload logs and refuses.
std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(const std::string& name) {
    return UnloadSceneAsync(GetSceneByName(name));
}

void SceneManager::ProcessPendingOperations() {
    auto& state = State();
    int frame = Time::FrameCount();
    while (!state.pending.empty()) {
        auto op = state.pending.front();
        // An operation asked for in frame 10 stays queued while the frame is 10 and runs at 11.
        // Requests made by callbacks during this pass carry the current frame, so they wait for a
        // later one.
        if (op->frame >= frame) {
            return;
        }
        if (op->kind == SceneOperation::Kind::Load) {
            if (!op->AllowSceneActivation()) {
                // The operation stays at the head of the queue, so the next call asks it again.
                op->Waiting();
                return;
            }
            // Removed before loading, because callbacks of the load may add to the queue or clear
            // it.
            state.pending.pop_front();
            LoadNow(op->name, op->mode);
        } else {
            state.pending.pop_front();
            auto data = op->scene;
            bool stillLoaded =
                std::find(state.loaded.begin(), state.loaded.end(), data) != state.loaded.end();
            // Checked again because things may have changed since the request. With A and B
            // loaded, unloads of both are accepted; the first leaves one scene, so the second is
            // skipped.
            if (stillLoaded && state.loaded.size() > 1) {
                bool wasActive = state.active == data;
                UnloadNow(data, true);
                if (wasActive) {
                    // The earliest loaded of the remaining scenes takes over as the active one.
                    SetActive(state.loaded.front());
                }
            }
        }
        // Also reached when an unload was skipped, so whoever waits on the operation is released.
        op->Done();
    }
}

// This getter can change state: the scene it makes counts in SceneCount() and is unloaded by the
// next Single load. No event is raised for it.
Scene SceneManager::GetActiveScene() {
    auto& state = State();
    if (!state.active && state.loaded.empty()) {
        // Objects made before any scene is loaded live in an empty scene of their own.
        auto data = NewScene("Untitled", -1);
        data->loaded = true;
        state.loaded.push_back(data);
        state.active = data;
    }
    return Scene(state.active);
}

// A build function that passes its own scene gets false, as the scene is listed only after the
// build.
bool SceneManager::SetActiveScene(const Scene& scene) {
    auto data = FindLoaded(scene);
    if (!data) {
        return false;
    }
    SetActive(data);
    return true;
}

Scene SceneManager::GetSceneByName(const std::string& name) {
    for (const auto& s : State().loaded) {
        if (s->name == name) {
            return Scene(s);
        }
    }
    return Scene();
}

int SceneManager::SceneCount() {
    return static_cast<int>(State().loaded.size());
}

Scene SceneManager::GetSceneAt(int index) {
    auto& loaded = State().loaded;
    if (index < 0 || index >= static_cast<int>(loaded.size())) {
        throw Runtime::ArgumentOutOfRangeException("index", "Index out of range");
    }
    return Scene(loaded[static_cast<std::size_t>(index)]);
}

Runtime::Event<Scene, LoadSceneMode>& SceneManager::SceneLoaded() {
    return State().sceneLoaded;
}
Runtime::Event<Scene>& SceneManager::SceneUnloaded() {
    return State().sceneUnloaded;
}
Runtime::Event<Scene, Scene>& SceneManager::ActiveSceneChanged() {
    return State().activeSceneChanged;
}

void SceneManager::UnloadAll() {
    auto& state = State();
    // The dropped operations are not marked done.
    state.pending.clear();
    // OnDestroy handlers may make new objects; a few rounds destroy those too.
    for (int round = 0; round < 8; ++round) {
        auto loaded = state.loaded;
        for (auto& s : loaded) {
            UnloadNow(s, false);
        }
        if (state.persistent) {
            DestroyRoots(*state.persistent);
        }
        state.active.reset();
        // Another round runs if something is left, for example a scene that an OnDestroy handler
        // loaded.
        if (state.loaded.empty() && (!state.persistent || state.persistent->roots.empty())) {
            break;
        }
    }
    state.loaded.clear();
    state.active.reset();
    state.persistent.reset();
    state.building.reset();
}

// The scene being built comes first, so objects made by an additive build land in it although
// another scene is active.
std::shared_ptr<SceneData> SceneManager::CreationTarget() {
    auto& state = State();
    if (state.building) {
        return state.building;
    }
    if (!state.active) {
        GetActiveScene();
    }
    return state.active;
}

std::shared_ptr<SceneData> SceneManager::PersistentData() {
    auto& state = State();
    if (!state.persistent) {
        state.persistent = NewScene("DontDestroyOnLoad", -1);
        state.persistent->loaded = true;
    }
    return state.persistent;
}

// Returns a copy, so callers can go through it while scenes load or unload.
std::vector<std::shared_ptr<SceneData>> SceneManager::AllLoadedData() {
    auto& state = State();
    auto all = state.loaded;
    if (state.persistent) {
        all.push_back(state.persistent);
    }
    return all;
}

void SceneManager::MoveToScene(const std::shared_ptr<GameObject>& root,
                               const std::shared_ptr<SceneData>& scene) {
    if (!root || !scene) {
        return;
    }
    auto& t = *root->transform_;
    // A root that is already in this scene keeps its place among the roots instead of moving to
    // the end.
    if (t.parent_ == nullptr && root->scene_.lock() == scene) {
        return;
    }
    if (auto* siblings = t.Siblings()) {
        // `root` must not refer to an element of this list, because the erase shifts the elements.
        siblings->erase(std::remove(siblings->begin(), siblings->end(), root), siblings->end());
    }
    t.parent_ = nullptr;
    root->scene_ = scene;
    scene->roots.push_back(root);
}

} // namespace Engine
