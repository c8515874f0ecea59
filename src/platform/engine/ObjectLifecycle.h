#pragma once
// The engine's bookkeeping of behaviours: waking, enabling and disabling them as objects change,
// destroying objects, the pending destroys of the end of the frame, and the per-frame phases that
// the Player runs. Engine-internal; engine users go through Object, GameObject and Behaviour.

#include <functional>
#include <memory>
#include <span>

namespace Engine {

class Object;
class GameObject;
class Behaviour;

class ObjectLifecycle {
public:
    // While a Batch lives, objects and components that appear or change activity do not wake;
    // when the outermost Batch ends, all of them are brought up to date together (a scene being
    // built, a hierarchy being copied).
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    };

    // Brings the behaviours of `go` and its descendants in line with their activity: Awake,
    // OnEnable or OnDisable as needed.
    static void Refresh(GameObject& go);
    static void Refresh(Behaviour& behaviour);
    static void Register(const std::shared_ptr<Behaviour>& behaviour);

    // Destroys now (OnDisable, OnDestroy, then the object is gone).
    static void DestroyNow(const std::shared_ptr<Object>& obj);
    // DestroyNow for objects that are neither game objects nor components (assets, whose
    // destruction is only their mark): the caller knows their kind, so nothing is looked up.
    static void DestroyAssets(std::span<Object* const> assets);
    static void QueueDestroy(const std::shared_ptr<Object>& obj, double due);
    // Destroys what was queued with a due time at or before `now`, including what those
    // destructions queue for now.
    static void ProcessPendingDestroys(double now);

    // The per-frame phases.
    static void RunStart();
    static void RunFixedUpdate();
    static void RunUpdate();
    static void RunLateUpdate();
    // Every live behaviour in creation order (focus, pause and quit delivery); exceptions are logged.
    static void ForEachBehaviour(const std::function<void(Behaviour&)>& call);

    // Runs `call`, logging whatever it throws with Debug::LogException.
    static void Guard(const std::function<void()>& call);

    // Forgets pending destroys and deferred work (the Player's shutdown).
    static void Reset();

private:
    static void RefreshTree(GameObject& go);
    static void DestroyGameObject(const std::shared_ptr<GameObject>& go);
    static void DestroyComponent(const std::shared_ptr<Object>& component);
};

} // namespace Engine
