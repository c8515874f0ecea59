/*
 * Declares a purely static class and registers its methods by name, so the same functions serve
 * C++ callers and callers that go through the type registry. Lookups and event calls take a scene
 * object, while the Lua data calls accept any engine object. Handle and UnHandle come in pairs
 * that must be given the same object and callback. A new operation needs a declaration, a
 * definition in the source file and a line in the registration block at the end.
 */
#pragma once
// Extension operations on scene objects that scripts call:
// - lookups of the Lua tables of the object's Lua-bound components (on the object, in its
//   children, in its parents) by script name;
// - per-object Lua data: one table of the Lua host's machine per object, kept by the object's
//   instance id until it is deleted; disposing the machine deletes all of it (the Lua host calls
//   DeleteAllLuaData), and DeleteDieLuaData drops the tables of objects that are destroyed;
// - subscriptions of Lua functions to one engine event of one object, through relay components
//   added on the first subscription (MonoEvents.h).
// A missing object is a NullReferenceException. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "framework/behaviours/MonoEvents.h"
#include "platform/engine/GameObject.h"
#include "platform/lua/LuaTable.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Framework::Lunexs {

// Holds no state of its own; the map behind the Lua data calls is local to the source file. The
// object comes first in the methods that take one, and the aliases keep the signatures short: Name
// is optional so that "any script" differs from an empty name.
class GameObjectExtension {
public:
    // Deleting the constructor keeps the class a mere holder of static functions.
    GameObjectExtension() = delete;
    using GameObjectPtr = std::shared_ptr<Engine::GameObject>;
    using Name = std::optional<std::string>;
    using Tables = Runtime::Array<Lua::LuaTable>;
    using Callback = SimpleEvent::Listener;
    using Callback1 = SimpleEvent1::Listener;

    // A component matches when the name is none, equals its script path's file name without the
    // last extension, or equals its script file name exactly.
    static Lua::LuaTable GetLuaTable(const GameObjectPtr& go, const Name& name);
    // Returns one table per matching component, in component order, and an empty array when none
    // match.
    static Tables GetLuaTables(const GameObjectPtr& go, const Name& name);
    // The includeInactive flag is handed to the engine's child search, so inactive children are
    // left out there, before any name is compared.
    static Lua::LuaTable GetLuaTableInChildren(const GameObjectPtr& go, const Name& name,
                                               bool includeInactive);
    // The plural form of the child lookup, with the same name rule and flag; it does not stop at
    // the first match.
    static Tables GetLuaTablesInChildren(const GameObjectPtr& go, const Name& name, bool includeInactive);
    // The search includes the object itself before its ancestors. With includeInactive false, a
    // level that is not active in the hierarchy is skipped, the starting object too.
    static Lua::LuaTable GetLuaTableInParent(const GameObjectPtr& go, const Name& name, bool includeInactive);
    // The tables come nearest level first, so index 0 is what GetLuaTableInParent would return for
    // the same arguments.
    static Tables GetLuaTablesInParent(const GameObjectPtr& go, const Name& name, bool includeInactive);

    // Does not create the table, unlike GetLuaData, so it suits a test for whether data was ever
    // requested and not yet deleted.
    static bool HasLuaData(const std::shared_ptr<Engine::Object>& obj);
    // The object's table, made empty in the Lua host's machine on the first request.
    static Lua::LuaTable GetLuaData(const std::shared_ptr<Engine::Object>& obj);
    // Does nothing when the object has no table, but a null object throws. A destroyed object is
    // accepted as long as the caller still holds it.
    static void DeleteLuaData(const std::shared_ptr<Engine::Object>& obj);
    // Needs no object and no running machine, so it can be called while the Lua host shuts down.
    static void DeleteAllLuaData();
    // Drops the tables of destroyed objects.
    static void DeleteDieLuaData();

    // Adds to the object's existing start relay or to a new one, so the call may change the
    // object's component list. No check is made for a callback that was added before.
    static void HandleStartEvent(const GameObjectPtr& go, const Callback& callback);
    // Quietly does nothing when the object has no start relay, but a null or destroyed object
    // throws.
    static void UnHandleStartEvent(const GameObjectPtr& go, const Callback& callback);
    // Each kind of update has its own relay type. An object listening only to Update therefore
    // gets no relay for FixedUpdate or LateUpdate.
    static void HandleUpdateEvent(const GameObjectPtr& go, const Callback& callback);
    static void UnHandleUpdateEvent(const GameObjectPtr& go, const Callback& callback);
    static void HandleFixedUpdateEvent(const GameObjectPtr& go, const Callback& callback);
    static void UnHandleFixedUpdateEvent(const GameObjectPtr& go, const Callback& callback);
    static void HandleLateUpdateEvent(const GameObjectPtr& go, const Callback& callback);
    static void UnHandleLateUpdateEvent(const GameObjectPtr& go, const Callback& callback);
    // A listener that subscribes again while its relay is being destroyed lands on another relay,
    // added if needed.
    static void HandleOnDestroyEvent(const GameObjectPtr& go, const Callback& callback);
    static void UnHandleOnDestroyEvent(const GameObjectPtr& go, const Callback& callback);
    // Shares its relay component with HandleOnDisableEvent, though the two keep separate
    // listeners.
    static void HandleOnEnableEvent(const GameObjectPtr& go, const Callback& callback);
    static void UnHandleOnEnableEvent(const GameObjectPtr& go, const Callback& callback);
    static void HandleOnDisableEvent(const GameObjectPtr& go, const Callback& callback);
    static void UnHandleOnDisableEvent(const GameObjectPtr& go, const Callback& callback);
    // From here to the trigger events the callbacks are Callback1, so a listener written for the
    // plain events above does not fit.
    static void HandleApplicationPauseEvent(const GameObjectPtr& go, const Callback1& callback);
    static void UnHandleApplicationPauseEvent(const GameObjectPtr& go, const Callback1& callback);
    // The three collision events use one relay, so subscribing to enter, stay and exit adds at
    // most one component.
    static void HandleOnCollisionEnterEvent(const GameObjectPtr& go, const Callback1& callback);
    static void UnHandleOnCollisionEnterEvent(const GameObjectPtr& go, const Callback1& callback);
    static void HandleOnCollisionStayEvent(const GameObjectPtr& go, const Callback1& callback);
    static void UnHandleOnCollisionStayEvent(const GameObjectPtr& go, const Callback1& callback);
    static void HandleOnCollisionExitEvent(const GameObjectPtr& go, const Callback1& callback);
    static void UnHandleOnCollisionExitEvent(const GameObjectPtr& go, const Callback1& callback);
    // The trigger events have a relay apart from the collision ones; unsubscribing through the
    // collision methods would not find these listeners.
    static void HandleOnTriggerEnterEvent(const GameObjectPtr& go, const Callback1& callback);
    static void UnHandleOnTriggerEnterEvent(const GameObjectPtr& go, const Callback1& callback);
    static void HandleOnTriggerStayEvent(const GameObjectPtr& go, const Callback1& callback);
    static void UnHandleOnTriggerStayEvent(const GameObjectPtr& go, const Callback1& callback);
    static void HandleOnTriggerExitEvent(const GameObjectPtr& go, const Callback1& callback);
    static void UnHandleOnTriggerExitEvent(const GameObjectPtr& go, const Callback1& callback);
    // The 2D collision and trigger events mirror the 3D ones on two further relay types.
    static void HandleOnCollisionEnter2DEvent(const GameObjectPtr& go, const Callback1& callback);
    static void UnHandleOnCollisionEnter2DEvent(const GameObjectPtr& go, const Callback1& callback);
    static void HandleOnCollisionStay2DEvent(const GameObjectPtr& go, const Callback1& callback);
    static void UnHandleOnCollisionStay2DEvent(const GameObjectPtr& go, const Callback1& callback);
    static void HandleOnCollisionExit2DEvent(const GameObjectPtr& go, const Callback1& callback);
    static void UnHandleOnCollisionExit2DEvent(const GameObjectPtr& go, const Callback1& callback);
    static void HandleOnTriggerEnter2DEvent(const GameObjectPtr& go, const Callback1& callback);
    static void UnHandleOnTriggerEnter2DEvent(const GameObjectPtr& go, const Callback1& callback);
    static void HandleOnTriggerStay2DEvent(const GameObjectPtr& go, const Callback1& callback);
    static void UnHandleOnTriggerStay2DEvent(const GameObjectPtr& go, const Callback1& callback);
    static void HandleOnTriggerExit2DEvent(const GameObjectPtr& go, const Callback1& callback);
    static void UnHandleOnTriggerExit2DEvent(const GameObjectPtr& go, const Callback1& callback);
    // Back to the plain Callback type; the two gizmo events share one relay.
    static void HandleOnDrawGizmosEvent(const GameObjectPtr& go, const Callback& callback);
    static void UnHandleOnDrawGizmosEvent(const GameObjectPtr& go, const Callback& callback);
    static void HandleOnDrawGizmosSelectedEvent(const GameObjectPtr& go, const Callback& callback);
    static void UnHandleOnDrawGizmosSelectedEvent(const GameObjectPtr& go, const Callback& callback);
};

// Registers each static method of the class. The string is the registered name and is independent
// of the member pointer, so renaming a C++ method does not change what callers of the registry ask
// for unless the string is edited too.
ORBINA_TYPE(GameObjectExtension, "Orbina.Framework.Lunexs.GameObjectExtension",
            "orbina_framework_behaviours") {
    using G = GameObjectExtension;
    using S = Runtime::MemberFlags;
    // The one default fills the last parameter, the name, with an empty box, so a registry call
    // may give only the object. C++ callers get no such default, as the declaration has none.
    t.Method<&G::GetLuaTable>("GetLuaTable", S::Static).Defaults({Runtime::Boxed()});
    t.Method<&G::GetLuaTables>("GetLuaTables", S::Static).Defaults({Runtime::Boxed()});
    // Defaults line up with the trailing parameters in order: the empty box for the name, false
    // for includeInactive. A call with only the object thus searches for any script and skips
    // inactive children.
    t.Method<&G::GetLuaTableInChildren>("GetLuaTableInChildren", S::Static)
        .Defaults({Runtime::Boxed(), Runtime::Boxed(false)});
    t.Method<&G::GetLuaTablesInChildren>("GetLuaTablesInChildren", S::Static)
        .Defaults({Runtime::Boxed(), Runtime::Boxed(false)});
    // The same two defaults as for the child lookups, so leaving out the flag skips inactive
    // levels on the way up.
    t.Method<&G::GetLuaTableInParent>("GetLuaTableInParent", S::Static)
        .Defaults({Runtime::Boxed(), Runtime::Boxed(false)});
    t.Method<&G::GetLuaTablesInParent>("GetLuaTablesInParent", S::Static)
        .Defaults({Runtime::Boxed(), Runtime::Boxed(false)});
    // The data methods are registered without defaults, so their object argument has to be given.
    t.Method<&G::HasLuaData>("HasLuaData", S::Static);
    t.Method<&G::GetLuaData>("GetLuaData", S::Static);
    t.Method<&G::DeleteLuaData>("DeleteLuaData", S::Static);
    t.Method<&G::DeleteAllLuaData>("DeleteAllLuaData", S::Static);
    t.Method<&G::DeleteDieLuaData>("DeleteDieLuaData", S::Static);
    // The event methods take exactly an object and a callback. Each Handle line is followed by its
    // UnHandle line; registering one without the other would leave registry callers no way to undo
    // a subscription.
    t.Method<&G::HandleStartEvent>("HandleStartEvent", S::Static);
    t.Method<&G::UnHandleStartEvent>("UnHandleStartEvent", S::Static);
    t.Method<&G::HandleUpdateEvent>("HandleUpdateEvent", S::Static);
    t.Method<&G::UnHandleUpdateEvent>("UnHandleUpdateEvent", S::Static);
    t.Method<&G::HandleFixedUpdateEvent>("HandleFixedUpdateEvent", S::Static);
    t.Method<&G::UnHandleFixedUpdateEvent>("UnHandleFixedUpdateEvent", S::Static);
    t.Method<&G::HandleLateUpdateEvent>("HandleLateUpdateEvent", S::Static);
    t.Method<&G::UnHandleLateUpdateEvent>("UnHandleLateUpdateEvent", S::Static);
    t.Method<&G::HandleOnDestroyEvent>("HandleOnDestroyEvent", S::Static);
    t.Method<&G::UnHandleOnDestroyEvent>("UnHandleOnDestroyEvent", S::Static);
    t.Method<&G::HandleOnEnableEvent>("HandleOnEnableEvent", S::Static);
    t.Method<&G::UnHandleOnEnableEvent>("UnHandleOnEnableEvent", S::Static);
    t.Method<&G::HandleOnDisableEvent>("HandleOnDisableEvent", S::Static);
    t.Method<&G::UnHandleOnDisableEvent>("UnHandleOnDisableEvent", S::Static);
    t.Method<&G::HandleApplicationPauseEvent>("HandleApplicationPauseEvent", S::Static);
    t.Method<&G::UnHandleApplicationPauseEvent>("UnHandleApplicationPauseEvent", S::Static);
    t.Method<&G::HandleOnCollisionEnterEvent>("HandleOnCollisionEnterEvent", S::Static);
    t.Method<&G::UnHandleOnCollisionEnterEvent>("UnHandleOnCollisionEnterEvent", S::Static);
    t.Method<&G::HandleOnCollisionStayEvent>("HandleOnCollisionStayEvent", S::Static);
    t.Method<&G::UnHandleOnCollisionStayEvent>("UnHandleOnCollisionStayEvent", S::Static);
    t.Method<&G::HandleOnCollisionExitEvent>("HandleOnCollisionExitEvent", S::Static);
    t.Method<&G::UnHandleOnCollisionExitEvent>("UnHandleOnCollisionExitEvent", S::Static);
    t.Method<&G::HandleOnTriggerEnterEvent>("HandleOnTriggerEnterEvent", S::Static);
    t.Method<&G::UnHandleOnTriggerEnterEvent>("UnHandleOnTriggerEnterEvent", S::Static);
    t.Method<&G::HandleOnTriggerStayEvent>("HandleOnTriggerStayEvent", S::Static);
    t.Method<&G::UnHandleOnTriggerStayEvent>("UnHandleOnTriggerStayEvent", S::Static);
    t.Method<&G::HandleOnTriggerExitEvent>("HandleOnTriggerExitEvent", S::Static);
    t.Method<&G::UnHandleOnTriggerExitEvent>("UnHandleOnTriggerExitEvent", S::Static);
    t.Method<&G::HandleOnCollisionEnter2DEvent>("HandleOnCollisionEnter2DEvent", S::Static);
    t.Method<&G::UnHandleOnCollisionEnter2DEvent>("UnHandleOnCollisionEnter2DEvent", S::Static);
    t.Method<&G::HandleOnCollisionStay2DEvent>("HandleOnCollisionStay2DEvent", S::Static);
    t.Method<&G::UnHandleOnCollisionStay2DEvent>("UnHandleOnCollisionStay2DEvent", S::Static);
    t.Method<&G::HandleOnCollisionExit2DEvent>("HandleOnCollisionExit2DEvent", S::Static);
    t.Method<&G::UnHandleOnCollisionExit2DEvent>("UnHandleOnCollisionExit2DEvent", S::Static);
    t.Method<&G::HandleOnTriggerEnter2DEvent>("HandleOnTriggerEnter2DEvent", S::Static);
    t.Method<&G::UnHandleOnTriggerEnter2DEvent>("UnHandleOnTriggerEnter2DEvent", S::Static);
    t.Method<&G::HandleOnTriggerStay2DEvent>("HandleOnTriggerStay2DEvent", S::Static);
    t.Method<&G::UnHandleOnTriggerStay2DEvent>("UnHandleOnTriggerStay2DEvent", S::Static);
    t.Method<&G::HandleOnTriggerExit2DEvent>("HandleOnTriggerExit2DEvent", S::Static);
    t.Method<&G::UnHandleOnTriggerExit2DEvent>("UnHandleOnTriggerExit2DEvent", S::Static);
    t.Method<&G::HandleOnDrawGizmosEvent>("HandleOnDrawGizmosEvent", S::Static);
    t.Method<&G::UnHandleOnDrawGizmosEvent>("UnHandleOnDrawGizmosEvent", S::Static);
    t.Method<&G::HandleOnDrawGizmosSelectedEvent>("HandleOnDrawGizmosSelectedEvent", S::Static);
    t.Method<&G::UnHandleOnDrawGizmosSelectedEvent>("UnHandleOnDrawGizmosSelectedEvent", S::Static);
}

} // namespace Orbina::Framework::Lunexs
