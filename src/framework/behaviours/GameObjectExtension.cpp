/*
 * Answers lookups of Lua tables on scene objects, keeps one Lua table per engine object, and hooks
 * callbacks to engine events. A lookup first collects components from the object, its children or
 * its parents, then passes the list through one shared name filter that returns either the first
 * match or all of them. The per-object tables sit in one static map keyed by instance id, filled
 * on demand by GetLuaData and emptied by the delete calls. A Handle call finds or adds a relay
 * component and adds the listener to it, while its UnHandle counterpart only touches a relay that
 * already exists.
 */
#include "framework/behaviours/GameObjectExtension.h"

#include <map>

#include "framework/behaviours/LuaBehaviour.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Framework::Lunexs {

namespace {

using Views::FileNameWithoutExtension;
using Views::LuaTableBehaviour;

// Hands back the reference it was given, so a caller can check and use the pointer in one
// expression. An object that memory still holds but the engine has destroyed is refused just like
// a null one.
const GameObjectExtension::GameObjectPtr& Checked(const GameObjectExtension::GameObjectPtr& go) {
    // The null test has to stand first: the short circuit keeps IsDestroyed from being called
    // through an empty pointer.
    if (!go || go->IsDestroyed())
        throw Runtime::NullReferenceException("No object: the scene object is null.");
    return go;
}

// The relay of that kind on the object, added when there is none; one whose destruction is running
// (a listener of its own OnDestroy subscribing again) counts as none, so the subscription outlives it.
template <class R>
std::shared_ptr<R> RelayOf(const GameObjectExtension::GameObjectPtr& go) {
    // Walks all relays of the type instead of taking the first, because a dying relay may sit
    // before a usable one. With the relays [dying, live] the second is returned; with [dying]
    // alone the loop falls through and a new one is added.
    for (const auto& ref : Checked(go)->template GetComponents<R>())
        if (auto relay = ref.Lock(); relay && !relay->IsBeingDestroyed())
            return relay;
    // The pointer needs no second check, since the loop header above has already run Checked on it
    // even when the list was empty. Callers dereference the result at once, without testing it.
    return go->template AddComponent<R>().Lock();
}

// Comparison is exact and case-sensitive. With the path "ui/shop.view.lua" the first comparison
// accepts "shop.view" but not "shop", as only the last extension is cut. A name that is present
// but empty is not the same as none: it is compared like any other string.
bool Matches(const LuaTableBehaviour& b, const GameObjectExtension::Name& name) {
    return !name || *name == FileNameWithoutExtension(b.GetLuaPath()) || *name == b.GetFileName();
}

// Stops at the first match, so the order of the candidates decides which table wins when several
// components share a script.
template <class List>
Lua::LuaTable First(const List& candidates, const GameObjectExtension::Name& name) {
    // The references are weak, so a component that no longer locks is passed over before its name
    // is read.
    for (const auto& ref : candidates)
        if (auto b = ref.Lock(); b && Matches(*b, name))
            return b->GetLuaTable();
    // No match is not an error: the caller gets a default-constructed table and has to test for
    // it.
    return Lua::LuaTable();
}

// Same filter as First, but it runs to the end of the list and keeps its order. Two components
// with the same script give two entries.
template <class List>
GameObjectExtension::Tables All(const List& candidates, const GameObjectExtension::Name& name) {
    GameObjectExtension::Tables out;
    for (const auto& ref : candidates)
        if (auto b = ref.Lock(); b && Matches(*b, name))
            out.push_back(b->GetLuaTable());
    return out;
}

// The object and its ancestors, nearest first.
std::vector<Engine::Ref<LuaTableBehaviour>> InParents(const GameObjectExtension::GameObjectPtr& go,
                                                      bool includeInactive) {
    std::vector<Engine::Ref<LuaTableBehaviour>> out;
    // The climb begins at the object's own transform and ends where the parent reference no longer
    // locks, which is how the root is recognised.
    for (auto t = Checked(go)->Transform().Lock(); t; t = t->Parent().Lock()) {
        auto owner = t->GameObject().Lock();
        // Skipping with continue still runs the loop step, so an inactive level is left out
        // without ending the climb. If the middle of three levels is inactive, the walk still
        // reaches and examines the top one.
        if (!owner || (!includeInactive && !owner->ActiveInHierarchy()))
            continue;
        // Appending level by level is what makes First return the closest match for the parent
        // lookups.
        for (auto& c : owner->GetComponents<LuaTableBehaviour>())
            out.push_back(c);
    }
    return out;
}

// One record of the per-object data map. It must not own the object, or having Lua data would by
// itself keep the object in memory.
struct Entry {
    std::weak_ptr<Engine::Object> object;
    Lua::LuaTable table;
};

// The map is built on the first call and shared by all the Lua data methods. It has no lock, so
// its callers have to stay on one thread.
std::map<int, Entry>& Data() {
    static std::map<int, Entry> data;
    return data;
}

// Tests for null only. Unlike Checked it lets a destroyed object through, so the data of such an
// object can still be read or deleted while someone holds its pointer.
const std::shared_ptr<Engine::Object>& CheckedObject(const std::shared_ptr<Engine::Object>& obj) {
    if (!obj)
        throw Runtime::NullReferenceException("No object: the object is null.");
    return obj;
}

} // namespace

// Fetches all Lua components rather than one, because an object can carry several and the name
// picks among them. With no name the first live component answers.
Lua::LuaTable GameObjectExtension::GetLuaTable(const GameObjectPtr& go, const Name& name) {
    return First(Checked(go)->GetComponents<LuaTableBehaviour>(), name);
}

// Gives an empty array, not an exception, when the object has no matching component.
GameObjectExtension::Tables GameObjectExtension::GetLuaTables(const GameObjectPtr& go, const Name& name) {
    return All(Checked(go)->GetComponents<LuaTableBehaviour>(), name);
}

// When several descendants match, the order in which GetComponentsInChildren lists them decides
// the result.
Lua::LuaTable GameObjectExtension::GetLuaTableInChildren(const GameObjectPtr& go, const Name& name,
                                                         bool includeInactive) {
    return First(Checked(go)->GetComponentsInChildren<LuaTableBehaviour>(includeInactive), name);
}

GameObjectExtension::Tables
GameObjectExtension::GetLuaTablesInChildren(const GameObjectPtr& go, const Name& name, bool includeInactive) {
    return All(Checked(go)->GetComponentsInChildren<LuaTableBehaviour>(includeInactive), name);
}

// Collects the whole ancestor chain before filtering, so a match on the object itself wins over
// one on its parent.
Lua::LuaTable GameObjectExtension::GetLuaTableInParent(const GameObjectPtr& go, const Name& name,
                                                       bool includeInactive) {
    return First(InParents(go, includeInactive), name);
}

GameObjectExtension::Tables
GameObjectExtension::GetLuaTablesInParent(const GameObjectPtr& go, const Name& name, bool includeInactive) {
    return All(InParents(go, includeInactive), name);
}

// A pure lookup that creates no table, so asking leaves the map unchanged.
bool GameObjectExtension::HasLuaData(const std::shared_ptr<Engine::Object>& obj) {
    return Data().count(CheckedObject(obj)->GetInstanceID()) != 0;
}

// Looks up first and creates on a miss. A table already stored is returned without asking for the
// Lua machine, so only a first request can fail for lack of one.
Lua::LuaTable GameObjectExtension::GetLuaData(const std::shared_ptr<Engine::Object>& obj) {
    auto& data = Data();
    const int id = CheckedObject(obj)->GetInstanceID();
    if (auto it = data.find(id); it != data.end())
        return it->second.table;
    // The table is made before anything is stored: if CurrentLuaEnv throws, the map holds no
    // half-made entry and a later call can try again.
    Lua::LuaTable table = Views::CurrentLuaEnv()->NewTable();
    // The stored and the returned handle come from the same NewTable call. If the object's id is
    // 7, the first call stores a table under 7 and the second finds that one, so fields set in
    // between are still there.
    data.emplace(id, Entry{obj, table});
    return table;
}

// Erasing an id that has no entry does nothing, so a repeated delete is harmless. A later
// GetLuaData for the same object starts from an empty table.
void GameObjectExtension::DeleteLuaData(const std::shared_ptr<Engine::Object>& obj) {
    Data().erase(CheckedObject(obj)->GetInstanceID());
}

// The map itself stays usable afterwards and fills again with the next GetLuaData.
void GameObjectExtension::DeleteAllLuaData() {
    Data().clear();
}

// An entry goes in either of two cases: the weak pointer no longer locks because the object's
// memory is gone, or it locks but the engine has marked the object destroyed. Testing only the
// first would keep tables for destroyed objects that something still points to.
void GameObjectExtension::DeleteDieLuaData() {
    std::erase_if(Data(), [](const auto& e) {
        auto object = e.second.object.lock();
        return !object || object->IsDestroyed();
    });
}

// Later subscriptions on the same object reuse the relay that the first one added. The handlers
// below follow this pattern and differ in relay type, event and callback type.
void GameObjectExtension::HandleStartEvent(const GameObjectPtr& go, const Callback& callback) {
    RelayOf<MonoEventStart>(go)->StartEvent()->AddListener(callback);
}
// Uses GetComponent instead of RelayOf so that unsubscribing does not add a relay. Without one the
// call does nothing, and the relay stays on the object after its listener is removed.
void GameObjectExtension::UnHandleStartEvent(const GameObjectPtr& go, const Callback& callback) {
    if (auto relay = Checked(go)->GetComponent<MonoEventStart>().Lock())
        relay->StartEvent()->RemoveListener(callback);
}

void GameObjectExtension::HandleUpdateEvent(const GameObjectPtr& go, const Callback& callback) {
    RelayOf<MonoEventUpdate>(go)->UpdateEvent()->AddListener(callback);
}
void GameObjectExtension::UnHandleUpdateEvent(const GameObjectPtr& go, const Callback& callback) {
    if (auto relay = Checked(go)->GetComponent<MonoEventUpdate>().Lock())
        relay->UpdateEvent()->RemoveListener(callback);
}

void GameObjectExtension::HandleFixedUpdateEvent(const GameObjectPtr& go, const Callback& callback) {
    RelayOf<MonoEventFixedUpdate>(go)->FixedUpdateEvent()->AddListener(callback);
}
void GameObjectExtension::UnHandleFixedUpdateEvent(const GameObjectPtr& go, const Callback& callback) {
    if (auto relay = Checked(go)->GetComponent<MonoEventFixedUpdate>().Lock())
        relay->FixedUpdateEvent()->RemoveListener(callback);
}

void GameObjectExtension::HandleLateUpdateEvent(const GameObjectPtr& go, const Callback& callback) {
    RelayOf<MonoEventLateUpdate>(go)->LateUpdateEvent()->AddListener(callback);
}
void GameObjectExtension::UnHandleLateUpdateEvent(const GameObjectPtr& go, const Callback& callback) {
    if (auto relay = Checked(go)->GetComponent<MonoEventLateUpdate>().Lock())
        relay->LateUpdateEvent()->RemoveListener(callback);
}

void GameObjectExtension::HandleOnDestroyEvent(const GameObjectPtr& go, const Callback& callback) {
    RelayOf<MonoEventOnDestroy>(go)->OnDestroyEvent()->AddListener(callback);
}
// Checked refuses a destroyed object, so this and the other UnHandle calls have to run before the
// object is gone; afterwards they throw.
void GameObjectExtension::UnHandleOnDestroyEvent(const GameObjectPtr& go, const Callback& callback) {
    if (auto relay = Checked(go)->GetComponent<MonoEventOnDestroy>().Lock())
        relay->OnDestroyEvent()->RemoveListener(callback);
}

// Enable and disable are two events of one relay type, so subscribing to both needs a single
// component on the object.
void GameObjectExtension::HandleOnEnableEvent(const GameObjectPtr& go, const Callback& callback) {
    RelayOf<MonoEventOnEnableDisable>(go)->OnEnableEvent()->AddListener(callback);
}
void GameObjectExtension::UnHandleOnEnableEvent(const GameObjectPtr& go, const Callback& callback) {
    if (auto relay = Checked(go)->GetComponent<MonoEventOnEnableDisable>().Lock())
        relay->OnEnableEvent()->RemoveListener(callback);
}

void GameObjectExtension::HandleOnDisableEvent(const GameObjectPtr& go, const Callback& callback) {
    RelayOf<MonoEventOnEnableDisable>(go)->OnDisableEvent()->AddListener(callback);
}
void GameObjectExtension::UnHandleOnDisableEvent(const GameObjectPtr& go, const Callback& callback) {
    if (auto relay = Checked(go)->GetComponent<MonoEventOnEnableDisable>().Lock())
        relay->OnDisableEvent()->RemoveListener(callback);
}

// Takes Callback1, the listener type of SimpleEvent1, as do the physics handlers that follow.
void GameObjectExtension::HandleApplicationPauseEvent(const GameObjectPtr& go, const Callback1& callback) {
    RelayOf<MonoEventOnPause>(go)->OnPauseEvent()->AddListener(callback);
}
void GameObjectExtension::UnHandleApplicationPauseEvent(const GameObjectPtr& go, const Callback1& callback) {
    if (auto relay = Checked(go)->GetComponent<MonoEventOnPause>().Lock())
        relay->OnPauseEvent()->RemoveListener(callback);
}

// Enter, stay and exit share one collision relay. Each has its own listener list, so removing an
// enter callback leaves the same callback on exit in place.
void GameObjectExtension::HandleOnCollisionEnterEvent(const GameObjectPtr& go, const Callback1& callback) {
    RelayOf<MonoEventPhysicsCollision>(go)->OnCollisionEnterEvent()->AddListener(callback);
}
void GameObjectExtension::UnHandleOnCollisionEnterEvent(const GameObjectPtr& go, const Callback1& callback) {
    if (auto relay = Checked(go)->GetComponent<MonoEventPhysicsCollision>().Lock())
        relay->OnCollisionEnterEvent()->RemoveListener(callback);
}

void GameObjectExtension::HandleOnCollisionStayEvent(const GameObjectPtr& go, const Callback1& callback) {
    RelayOf<MonoEventPhysicsCollision>(go)->OnCollisionStayEvent()->AddListener(callback);
}
void GameObjectExtension::UnHandleOnCollisionStayEvent(const GameObjectPtr& go, const Callback1& callback) {
    if (auto relay = Checked(go)->GetComponent<MonoEventPhysicsCollision>().Lock())
        relay->OnCollisionStayEvent()->RemoveListener(callback);
}

void GameObjectExtension::HandleOnCollisionExitEvent(const GameObjectPtr& go, const Callback1& callback) {
    RelayOf<MonoEventPhysicsCollision>(go)->OnCollisionExitEvent()->AddListener(callback);
}
void GameObjectExtension::UnHandleOnCollisionExitEvent(const GameObjectPtr& go, const Callback1& callback) {
    if (auto relay = Checked(go)->GetComponent<MonoEventPhysicsCollision>().Lock())
        relay->OnCollisionExitEvent()->RemoveListener(callback);
}

// Triggers use a relay type of their own, so an object that listens to both collisions and
// triggers carries two relays.
void GameObjectExtension::HandleOnTriggerEnterEvent(const GameObjectPtr& go, const Callback1& callback) {
    RelayOf<MonoEventPhysicsTrigger>(go)->OnTriggerEnterEvent()->AddListener(callback);
}
void GameObjectExtension::UnHandleOnTriggerEnterEvent(const GameObjectPtr& go, const Callback1& callback) {
    if (auto relay = Checked(go)->GetComponent<MonoEventPhysicsTrigger>().Lock())
        relay->OnTriggerEnterEvent()->RemoveListener(callback);
}

void GameObjectExtension::HandleOnTriggerStayEvent(const GameObjectPtr& go, const Callback1& callback) {
    RelayOf<MonoEventPhysicsTrigger>(go)->OnTriggerStayEvent()->AddListener(callback);
}
void GameObjectExtension::UnHandleOnTriggerStayEvent(const GameObjectPtr& go, const Callback1& callback) {
    if (auto relay = Checked(go)->GetComponent<MonoEventPhysicsTrigger>().Lock())
        relay->OnTriggerStayEvent()->RemoveListener(callback);
}

void GameObjectExtension::HandleOnTriggerExitEvent(const GameObjectPtr& go, const Callback1& callback) {
    RelayOf<MonoEventPhysicsTrigger>(go)->OnTriggerExitEvent()->AddListener(callback);
}
void GameObjectExtension::UnHandleOnTriggerExitEvent(const GameObjectPtr& go, const Callback1& callback) {
    if (auto relay = Checked(go)->GetComponent<MonoEventPhysicsTrigger>().Lock())
        relay->OnTriggerExitEvent()->RemoveListener(callback);
}

// The 2D events do not share a relay with their 3D counterparts; a callback added here has to be
// removed through the 2D method.
void GameObjectExtension::HandleOnCollisionEnter2DEvent(const GameObjectPtr& go, const Callback1& callback) {
    RelayOf<MonoEventPhysicsCollision2D>(go)->OnCollisionEnter2DEvent()->AddListener(callback);
}
void GameObjectExtension::UnHandleOnCollisionEnter2DEvent(const GameObjectPtr& go,
                                                          const Callback1& callback) {
    if (auto relay = Checked(go)->GetComponent<MonoEventPhysicsCollision2D>().Lock())
        relay->OnCollisionEnter2DEvent()->RemoveListener(callback);
}

void GameObjectExtension::HandleOnCollisionStay2DEvent(const GameObjectPtr& go, const Callback1& callback) {
    RelayOf<MonoEventPhysicsCollision2D>(go)->OnCollisionStay2DEvent()->AddListener(callback);
}
void GameObjectExtension::UnHandleOnCollisionStay2DEvent(const GameObjectPtr& go, const Callback1& callback) {
    if (auto relay = Checked(go)->GetComponent<MonoEventPhysicsCollision2D>().Lock())
        relay->OnCollisionStay2DEvent()->RemoveListener(callback);
}

void GameObjectExtension::HandleOnCollisionExit2DEvent(const GameObjectPtr& go, const Callback1& callback) {
    RelayOf<MonoEventPhysicsCollision2D>(go)->OnCollisionExit2DEvent()->AddListener(callback);
}
void GameObjectExtension::UnHandleOnCollisionExit2DEvent(const GameObjectPtr& go, const Callback1& callback) {
    if (auto relay = Checked(go)->GetComponent<MonoEventPhysicsCollision2D>().Lock())
        relay->OnCollisionExit2DEvent()->RemoveListener(callback);
}

void GameObjectExtension::HandleOnTriggerEnter2DEvent(const GameObjectPtr& go, const Callback1& callback) {
    RelayOf<MonoEventPhysicsTrigger2D>(go)->OnTriggerEnter2DEvent()->AddListener(callback);
}
void GameObjectExtension::UnHandleOnTriggerEnter2DEvent(const GameObjectPtr& go, const Callback1& callback) {
    if (auto relay = Checked(go)->GetComponent<MonoEventPhysicsTrigger2D>().Lock())
        relay->OnTriggerEnter2DEvent()->RemoveListener(callback);
}

void GameObjectExtension::HandleOnTriggerStay2DEvent(const GameObjectPtr& go, const Callback1& callback) {
    RelayOf<MonoEventPhysicsTrigger2D>(go)->OnTriggerStay2DEvent()->AddListener(callback);
}
void GameObjectExtension::UnHandleOnTriggerStay2DEvent(const GameObjectPtr& go, const Callback1& callback) {
    if (auto relay = Checked(go)->GetComponent<MonoEventPhysicsTrigger2D>().Lock())
        relay->OnTriggerStay2DEvent()->RemoveListener(callback);
}

void GameObjectExtension::HandleOnTriggerExit2DEvent(const GameObjectPtr& go, const Callback1& callback) {
    RelayOf<MonoEventPhysicsTrigger2D>(go)->OnTriggerExit2DEvent()->AddListener(callback);
}
void GameObjectExtension::UnHandleOnTriggerExit2DEvent(const GameObjectPtr& go, const Callback1& callback) {
    if (auto relay = Checked(go)->GetComponent<MonoEventPhysicsTrigger2D>().Lock())
        relay->OnTriggerExit2DEvent()->RemoveListener(callback);
}

// Both gizmo events live on one relay, and their callbacks are of the plain Callback type again.
void GameObjectExtension::HandleOnDrawGizmosEvent(const GameObjectPtr& go, const Callback& callback) {
    RelayOf<MonoEventOnDrawGizmos>(go)->OnDrawGizmosEvent()->AddListener(callback);
}
void GameObjectExtension::UnHandleOnDrawGizmosEvent(const GameObjectPtr& go, const Callback& callback) {
    if (auto relay = Checked(go)->GetComponent<MonoEventOnDrawGizmos>().Lock())
        relay->OnDrawGizmosEvent()->RemoveListener(callback);
}

void GameObjectExtension::HandleOnDrawGizmosSelectedEvent(const GameObjectPtr& go, const Callback& callback) {
    RelayOf<MonoEventOnDrawGizmos>(go)->OnDrawGizmosSelectedEvent()->AddListener(callback);
}
void GameObjectExtension::UnHandleOnDrawGizmosSelectedEvent(const GameObjectPtr& go,
                                                            const Callback& callback) {
    if (auto relay = Checked(go)->GetComponent<MonoEventOnDrawGizmos>().Lock())
        relay->OnDrawGizmosSelectedEvent()->RemoveListener(callback);
}

} // namespace Orbina::Framework::Lunexs
