#pragma once
// A component with an enabled flag and the engine's callbacks.
//
// Lifecycle:
// - Awake runs once, when the behaviour is added to an object active in the hierarchy, or else when
//   its object first becomes active in the hierarchy (after a scene is built or a copy made, for
//   all of its objects at once). OnEnable follows Awake when the behaviour is enabled.
// - Start runs once, in the Start phase of the first frame in which the behaviour is awake,
//   enabled and active; the per-frame calls (FixedUpdate, Update, LateUpdate) run only on started
//   behaviours, so they come after Start.
// - Disabling the behaviour or deactivating its object (or an ancestor) runs OnDisable and stops
//   its routines; enabling it again runs OnEnable.
// - Destruction runs OnDisable (when it was enabled) and then OnDestroy (when it had woken).
// - Each phase walks the behaviours as they were when the phase began: a behaviour added or
//   enabled during a phase waits for the next phase; one destroyed or disabled during a phase is
//   skipped from then on.
// - An exception thrown by a callback is logged with Debug::LogException and the frame goes on.

#include "platform/engine/Component.h"
#include "platform/engine/CoroutineRunner.h"

namespace Engine {

class Behaviour : public Component {
public:
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, on an object active in the hierarchy, and woken (OnEnable has run).
    bool IsActiveAndEnabled() const { return enabledCalled_; }

    // Starts a routine owned by this behaviour; its first step runs at once. On an inactive object
    // nothing starts: the error is logged and an empty handle returned.
    CoroutineHandle StartCoroutine(Coroutine routine);
    void StopCoroutine(const CoroutineHandle& handle);
    void StopAllCoroutines();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationFocus(bool hasFocus) { (void)hasFocus; }
    virtual void OnApplicationPause(bool paused) { (void)paused; }
    virtual void OnApplicationQuit() {}

protected:
    Behaviour() = default;
    // A copy keeps the enabled flag; it has not woken or started.
    Behaviour(const Behaviour& other) : Component(other), enabled_(other.enabled_) {}

private:
    friend class ObjectLifecycle;

    bool enabled_ = true;
    bool awoken_ = false;
    bool enabledCalled_ = false;
    bool started_ = false;
};

} // namespace Engine
