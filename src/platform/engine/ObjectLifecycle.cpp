/*
 * Takes behaviours through Awake, OnEnable, Start, the update phases, OnDisable and OnDestroy, and
 * marks objects as destroyed. One static state holds the known behaviours, the queued destroys and
 * the objects whose refresh waits for a batch to end. Refresh compares what a behaviour should be
 * with its awoken_ and enabledCalled_ flags and calls only what is missing. Flags are set before
 * the callback they stand for, so a nested call does not repeat it. The per-frame passes work on
 * snapshots and test each behaviour again just before its call, because earlier callbacks may have
 * disabled or destroyed it.
 */
#include "platform/engine/ObjectLifecycle.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Debug.h"
#include "platform/engine/FrameScratch.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Transform.h"

namespace Engine {

namespace {

// The weak pointer means that a queued destroy does not keep its target alive.
struct PendingDestroy {
    std::weak_ptr<Object> target;
    double due;
};

struct LifecycleState {
    std::vector<std::weak_ptr<Behaviour>> behaviours; // creation order
    std::vector<PendingDestroy> pending;
    // Number of open batches; refreshes are deferred while it is above 0.
    int batchDepth = 0;
    std::vector<std::weak_ptr<GameObject>> deferred;
};

LifecycleState& State() {
    static LifecycleState state;
    return state;
}

// Due times are compared with a little slack so that a delay summed from frame deltas is not
// missed by a rounding error.
constexpr double kDueSlack = 1e-9;

using BehaviourScratch = FrameScratch<std::shared_ptr<Behaviour>>;

// The lists of the per-frame passes, reused from frame to frame.
BehaviourScratch& Scratch() {
    static BehaviourScratch scratch;
    return scratch;
}

// Live behaviours as they are now (into `live`, empty on entry), dropping the entries of behaviours
// that are gone.
void SnapshotBehaviours(std::vector<std::shared_ptr<Behaviour>>& live) {
    auto& list = State().behaviours;
    live.reserve(list.size());
    // Compacts the list in place and keeps creation order. For entries A, gone, C, the third moves
    // to slot 1, keep ends at 2 and the list shrinks to A, C.
    std::size_t keep = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (auto b = list[i].lock()) {
            live.push_back(b);
            if (keep != i) {
                list[keep] = std::move(list[i]);
            }
            ++keep;
        }
    }
    list.resize(keep);
}

void StopRoutines(Behaviour& b) {
    CoroutineRunner::Instance().StopAll(static_cast<const Object*>(&b));
}

// Lists a parent before its children, depth first, which is the order in which DestroyGameObject
// makes its callbacks. The strong pointers keep the whole tree alive while it is taken apart.
void CollectTree(const std::shared_ptr<GameObject>& go, std::vector<std::shared_ptr<GameObject>>& out) {
    out.push_back(go);
    auto t = go->GetComponent<Transform>().Lock();
    if (!t) {
        return;
    }
    for (int i = 0; i < t->ChildCount(); ++i) {
        if (auto child = t->GetChild(i)) {
            if (auto childGo = child->GameObject().Lock()) {
                CollectTree(childGo, out);
            }
        }
    }
}

} // namespace

ObjectLifecycle::Batch::Batch() {
    ++State().batchDepth;
}

ObjectLifecycle::Batch::~Batch() {
    auto& state = State();
    // Only the outermost batch refreshes: with two nested, the end of the inner one leaves the
    // depth at 1 and returns.
    if (--state.batchDepth > 0) {
        return;
    }
    // The list is taken out of the state first, because callbacks run by the loop may open a batch
    // and defer more objects.
    auto deferred = std::exchange(state.deferred, {});
    for (auto& weak : deferred) {
        if (auto go = weak.lock()) {
            RefreshTree(*go);
        }
    }
}

void ObjectLifecycle::Guard(const std::function<void()>& call) {
    try {
        call();
    } catch (...) {
        Debug::LogException(std::current_exception());
    }
}

void ObjectLifecycle::Register(const std::shared_ptr<Behaviour>& behaviour) {
    State().behaviours.push_back(behaviour);
}

void ObjectLifecycle::Refresh(GameObject& go) {
    auto& state = State();
    if (state.batchDepth > 0) {
        // An object may be deferred more than once; the later refreshes find its flags up to date
        // and call nothing more.
        state.deferred.push_back(std::static_pointer_cast<GameObject>(go.shared_from_this()));
        return;
    }
    RefreshTree(go);
}

void ObjectLifecycle::RefreshTree(GameObject& go) {
    if (go.destroyed_ || go.destroying_) {
        return;
    }
    // Awake, OnEnable and OnDisable may add or remove components, so the loop runs over a copy;
    // the children below are copied for the same reason.
    auto components = go.components_;
    for (auto& c : components) {
        if (auto b = std::dynamic_pointer_cast<Behaviour>(c)) {
            Refresh(*b);
        }
    }
    auto children = go.transform_ ? go.transform_->children_ : std::vector<std::shared_ptr<GameObject>>{};
    for (auto& child : children) {
        RefreshTree(*child);
    }
}

void ObjectLifecycle::Refresh(Behaviour& b) {
    auto owner = b.Owner();
    if (!owner || b.destroyed_ || b.destroying_) {
        return;
    }
    auto& state = State();
    if (state.batchDepth > 0) {
        state.deferred.push_back(owner);
        return;
    }
    // Keeps the behaviour alive to the end of this function, even if one of its callbacks destroys
    // it.
    auto keep = b.shared_from_this();
    auto activeNow = [&] {
        return owner->ActiveInHierarchy() && !owner->destroying_ && !owner->destroyed_;
    };
    // Awake depends only on the object being active, not on enabled_, so a disabled behaviour on
    // an active object still awakes.
    if (activeNow() && !b.awoken_) {
        b.awoken_ = true;
        Guard([&] { b.Awake(); });
        if (b.destroyed_ || b.destroying_) {
            return;
        }
    }
    // Worked out after Awake, which may have changed the answer. If Awake cleared enabled_ and
    // OnEnable has not run, both branches are skipped and neither OnEnable nor OnDisable is
    // called.
    bool want = b.awoken_ && b.enabled_ && activeNow() && !b.destroyed_ && !b.destroying_;
    if (want && !b.enabledCalled_) {
        b.enabledCalled_ = true;
        Guard([&] { b.OnEnable(); });
    } else if (!want && b.enabledCalled_) {
        b.enabledCalled_ = false;
        StopRoutines(b);
        Guard([&] { b.OnDisable(); });
    }
}

void ObjectLifecycle::DestroyNow(const std::shared_ptr<Object>& obj) {
    // A callback that destroys its own object again ends up here and returns, since destroying_ is
    // already set.
    if (!obj || obj->destroyed_ || obj->destroying_) {
        return;
    }
    if (auto go = std::dynamic_pointer_cast<GameObject>(obj)) {
        DestroyGameObject(go);
    } else {
        DestroyComponent(obj);
    }
}

void ObjectLifecycle::DestroyAssets(std::span<Object* const> assets) {
    // A bundle of scripts marks tens of thousands at once, each mark a miss: the marks a few
    // objects ahead are fetched while this one is written.
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < assets.size(); ++i) {
        // The last 16 entries have nothing far enough ahead: with 20 assets, only i = 0 to 3
        // prefetch. Entries must not be null, as both accesses go straight through the pointer.
        if (i + kAhead < assets.size()) {
            __builtin_prefetch(&assets[i + kAhead]->destroyed_, 1);
        }
        assets[i]->destroyed_ = true;
    }
}

void ObjectLifecycle::DestroyComponent(const std::shared_ptr<Object>& obj) {
    auto component = std::dynamic_pointer_cast<Component>(obj);
    if (!component) {
        // An object that is neither a game object nor a component, such as a mesh, has no
        // callbacks, so the mark is all it needs.
        obj->destroyed_ = true;
        return;
    }
    if (std::dynamic_pointer_cast<Transform>(component)) {
        Debug::LogError("Can't destroy Transform component of '" + component->Name() +
                        "'. If you want to destroy the game object, please call 'Destroy' on the game object "
                        "instead. Destroying the transform component is not allowed.");
        return;
    }
    component->destroying_ = true;
    if (auto b = std::dynamic_pointer_cast<Behaviour>(component)) {
        // Callbacks are paired: OnDisable runs only if OnEnable was called, and OnDestroy only if
        // Awake was.
        if (b->enabledCalled_) {
            b->enabledCalled_ = false;
            StopRoutines(*b);
            Guard([&] { b->OnDisable(); });
        }
        if (b->awoken_) {
            Guard([&] { b->OnDestroy(); });
        }
        // Stopped a second time because OnDisable or OnDestroy may have started new routines.
        StopRoutines(*b);
    }
    component->destroyed_ = true;
    component->destroying_ = false;
    if (auto owner = component->Owner()) {
        auto& list = owner->components_;
        list.erase(std::remove(list.begin(), list.end(), component), list.end());
    }
}

void ObjectLifecycle::DestroyGameObject(const std::shared_ptr<GameObject>& go) {
    std::vector<std::shared_ptr<GameObject>> tree;
    CollectTree(go, tree);
    // The whole tree is marked before any callback runs. Refresh then ignores its behaviours, so a
    // callback cannot bring one of them back to OnEnable.
    for (auto& o : tree) {
        o->destroying_ = true;
    }
    // OnDisable runs through the entire tree before the first OnDestroy, so no OnDestroy comes
    // while another behaviour of the tree still waits for its OnDisable.
    for (auto& o : tree) {
        auto components = o->components_;
        for (auto& c : components) {
            auto b = std::dynamic_pointer_cast<Behaviour>(c);
            if (b && b->enabledCalled_ && !b->destroyed_) {
                b->enabledCalled_ = false;
                StopRoutines(*b);
                Guard([&] { b->OnDisable(); });
            }
        }
    }
    for (auto& o : tree) {
        auto components = o->components_;
        for (auto& c : components) {
            auto b = std::dynamic_pointer_cast<Behaviour>(c);
            // A behaviour with destroying_ set is already inside DestroyComponent, which calls its
            // OnDestroy; skipping it here avoids a second call.
            if (b && b->awoken_ && !b->destroyed_ && !b->destroying_) {
                b->destroying_ = true;
                Guard([&] { b->OnDestroy(); });
            }
        }
    }
    // Take the object out of its parent or scene; that releases the scene graph's hold on it.
    if (auto* siblings = go->transform_->Siblings()) {
        siblings->erase(std::remove(siblings->begin(), siblings->end(), go), siblings->end());
    }
    go->transform_->parent_ = nullptr;
    go->scene_.reset();
    // Callbacks may have added children or components: mark the tree as it is now.
    tree.clear();
    CollectTree(go, tree);
    for (auto& o : tree) {
        for (auto& c : o->components_) {
            if (auto b = std::dynamic_pointer_cast<Behaviour>(c)) {
                b->enabledCalled_ = false;
                StopRoutines(*b);
            }
            c->destroyed_ = true;
            c->destroying_ = false;
        }
        o->destroyed_ = true;
        o->destroying_ = false;
    }
    // A child may outlive this call if someone else holds it, so its plain parent pointer is
    // cleared before the parent can go away.
    for (auto& o : tree) {
        for (auto& child : o->transform_->children_) {
            child->transform_->parent_ = nullptr;
        }
        o->transform_->children_.clear();
    }
}

void ObjectLifecycle::QueueDestroy(const std::shared_ptr<Object>& obj, double due) {
    State().pending.push_back({obj, due});
}

void ObjectLifecycle::ProcessPendingDestroys(double now) {
    auto& state = State();
    // Destructions may queue more for now; a few rounds take those too, and a chain that keeps
    // queueing goes on in the next frame.
    for (int round = 0; round < 8; ++round) {
        std::vector<std::shared_ptr<Object>> due;
        auto& pending = state.pending;
        std::size_t keep = 0;
        for (std::size_t i = 0; i < pending.size(); ++i) {
            auto target = pending[i].target.lock();
            // Entries whose target is gone or already destroyed are dropped. An object queued
            // twice for the same moment enters the due list twice, and the second DestroyNow
            // returns at once.
            if (!target || target->destroyed_) {
                continue;
            }
            // With the slack, a destroy due at 2.0 already runs when now is 1.9999999995.
            if (pending[i].due <= now + kDueSlack) {
                due.push_back(std::move(target));
            } else {
                if (keep != i) {
                    pending[keep] = std::move(pending[i]);
                }
                ++keep;
            }
        }
        // The queue is put in order before any destruction runs, because callbacks may append to
        // it through QueueDestroy.
        pending.resize(keep);
        if (due.empty()) {
            return;
        }
        for (auto& target : due) {
            DestroyNow(target);
        }
    }
}

namespace {

bool Runnable(const Behaviour& b) {
    return b.IsActiveAndEnabled() && !b.IsDestroyed();
}

} // namespace

// Calls Start once on each behaviour that can run. The list is fixed before the first call, so a
// behaviour created by a Start waits for the next pass. Setting started_ first means that a Start
// that throws is not tried again.
void ObjectLifecycle::RunStart() {
    BehaviourScratch::Lease snapshot(Scratch());
    SnapshotBehaviours(*snapshot);
    BehaviourScratch::Lease due(Scratch());
    for (auto& b : *snapshot) {
        if (!b->started_ && Runnable(*b)) {
            due->push_back(b);
        }
    }
    for (auto& b : *due) {
        if (!b->started_ && Runnable(*b) && !b->destroying_) {
            b->started_ = true;
            Guard([&] { b->Start(); });
        }
    }
}

namespace {

// Runs one update phase; the call object supplies the test and the action. The first test fixes
// who takes part, so a behaviour that becomes eligible during the phase waits for the next one.
// The second leaves out those that an earlier call has disabled or destroyed.
template <class Call>
void RunStartedPhase(Call call) {
    BehaviourScratch::Lease snapshot(Scratch());
    SnapshotBehaviours(*snapshot);
    BehaviourScratch::Lease due(Scratch());
    for (auto& b : *snapshot) {
        if (call.Eligible(*b)) {
            due->push_back(b);
        }
    }
    for (auto& b : *due) {
        if (call.Eligible(*b)) {
            ObjectLifecycle::Guard([&] { call.Run(*b); });
        }
    }
}

} // namespace

void ObjectLifecycle::RunFixedUpdate() {
    // A class local to a member function has that function's access rights, so it can reach
    // members of Behaviour that the free function RunStartedPhase may not.
    struct Call {
        bool Eligible(const Behaviour& b) const { return b.started_ && Runnable(b) && !b.destroying_; }
        void Run(Behaviour& b) const { b.FixedUpdate(); }
    };
    RunStartedPhase(Call{});
}

void ObjectLifecycle::RunUpdate() {
    struct Call {
        bool Eligible(const Behaviour& b) const { return b.started_ && Runnable(b) && !b.destroying_; }
        void Run(Behaviour& b) const { b.Update(); }
    };
    RunStartedPhase(Call{});
}

// Each phase takes a fresh snapshot, so a started behaviour that was enabled during an earlier
// phase takes part here.
void ObjectLifecycle::RunLateUpdate() {
    struct Call {
        bool Eligible(const Behaviour& b) const { return b.started_ && Runnable(b) && !b.destroying_; }
        void Run(Behaviour& b) const { b.LateUpdate(); }
    };
    RunStartedPhase(Call{});
}

// Disabled, inactive and not yet started behaviours are visited too; only those destroyed or being
// destroyed by the time their turn comes are left out.
void ObjectLifecycle::ForEachBehaviour(const std::function<void(Behaviour&)>& call) {
    BehaviourScratch::Lease snapshot(Scratch());
    SnapshotBehaviours(*snapshot);
    for (auto& b : *snapshot) {
        if (!b->destroyed_ && !b->destroying_) {
            Guard([&] { call(*b); });
        }
    }
}

// Queued destroys and deferred refreshes are dropped without being run. The behaviour list stays:
// its entries are weak, and the next snapshot removes those whose behaviour is gone.
void ObjectLifecycle::Reset() {
    auto& state = State();
    state.pending.clear();
    state.deferred.clear();
    state.batchDepth = 0;
}

} // namespace Engine
