// Listener lists, the relay components scripts subscribe through, the Lua-table lookups and the
// per-object Lua data, with real Lua listeners.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>

#include "LuaHostFixture.h"
#include "framework/behaviours/GameObjectExtension.h"
#include "framework/behaviours/LuaBehaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Messages.h"
#include "platform/engine/Player.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/Camera.h"
#include "platform/engine/ui/Collider2D.h"
#include "platform/engine/ui/Input.h"

namespace {

using namespace Orbina::Framework::Lunexs;

// Follows callbacks from plain listener lists, through relay components on game objects, to
// functions written in Lua. The lists are first driven directly from C++; the fixture then boots
// Lua and subscribes through GameObjectExtension, which puts a relay on the object when one is
// needed and adds the listener to that relay's list. Listeners append to a trace string, so an
// expected trace fixes both who ran and in what order. The last two tests use the same extension
// class to look up the Lua tables of behaviours and to keep a Lua table for an object.
TEST(SimpleEventTest, ListenersRunInOrderSkippingEmptyOnesAndPastOneThatThrows) {
    Orbina::Testing::EngineHarness engine;
    std::string trace;
    SimpleEvent e;
    SimpleEvent::Listener a = [&] {
        trace += "a";
    };
    e.AddListener(a);
    e.AddListener(nullptr);
    e.AddListener([&] {
        trace += "!";
        throw Runtime::InvalidOperationException("listener failed");
    });
    e.AddListener(a); // the same listener twice runs twice
    e.Trigger();
    EXPECT_EQ(trace, "a!a");
    // The exception is caught around the single listener and logged, which is why the "a" behind
    // it still ran and Trigger itself did not throw.
    EXPECT_EQ(engine.CountLog(Engine::LogType::Exception), 1);
    e.RemoveListener(a); // one of the two
    trace.clear();
    e.Trigger();
    // The first match is the one removed: taking out the last "a" would have given "a!" here.
    EXPECT_EQ(trace, "!a");
    e.RemoveListener([] {}); // not subscribed: nothing
    // Four listeners were added and one was removed. The null one is stored and counted although a
    // raise passes over it.
    EXPECT_EQ(e.Count(), 3);
}

TEST(SimpleEventTest, AListenerChangingItsOwnListEndsTheRaiseWithAnErrorAndTheChangeStays) {
    Orbina::Testing::EngineHarness engine;
    std::string trace;
    SimpleEvent1 e;
    // Declared ahead of its lambda so that the body can pass the listener itself to
    // RemoveListener. The lambda captures it by reference, so it must be assigned before the first
    // raise.
    SimpleEvent1::Listener self;
    e.AddListener([&](Runtime::Boxed v) { trace += "a" + v.ToString(); });
    self = [&](Runtime::Boxed) {
        trace += "s";
        e.RemoveListener(self);
    };
    e.AddListener(self);
    e.AddListener([&](Runtime::Boxed) { trace += "c"; });
    // The change is noticed after the listener returns: "s" is in the trace, but "c" behind it is
    // not reached. Unlike a listener's own exception, this error goes to the caller of Trigger.
    EXPECT_THROW(e.Trigger(Runtime::Boxed(1)), Runtime::InvalidOperationException);
    EXPECT_EQ(trace, "a1s");
    trace.clear();
    e.Trigger(Runtime::Boxed(2));
    // The removal was kept in spite of the error, so the next raise finds a list without self and
    // runs to its end.
    EXPECT_EQ(trace, "a2c");
    // Adding during the raise ends it the same way; the added listener stays.
    SimpleEvent grow;
    int calls = 0;
    grow.AddListener([&] {
        ++calls;
        grow.AddListener([&] { ++calls; });
    });
    EXPECT_THROW(grow.Trigger(), Runtime::InvalidOperationException);
    // The inner listener joined the list during the raise but was not called by it; only the outer
    // one counted.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(grow.Count(), 2);
}

// Gives each test booted scripts and a global "trace" that Lua listeners append to. Chunks run
// through Lua() share the machine's globals, so a function that a later chunk must unsubscribe has
// to be stored in a global.
class EventRelaysTest : public LuaHostTests::LuaHostTest {
protected:
    void SetUp() override {
        LuaHostTest::SetUp();
        BootScripts();
        // Joining text to a nil value is an error in Lua, so the global has to be a string before
        // any listener runs.
        Env()->DoString("trace = ''");
    }
    // Runs a chunk with the object as "go" and the extension class as "X".
    void Lua(const std::string& chunk, const std::shared_ptr<Engine::GameObject>& go) {
        const Runtime::Boxed args[] = {Runtime::Box(go)};
        Env()->DoString("local go = ...\nlocal X = CS.Orbina.Framework.Lunexs.GameObjectExtension\n" + chunk,
                        "relays", nullptr, args);
    }
    std::string Trace() { return Global("trace"); }
};

// One subscription pair: Handle<op>/UnHandle<op>, the relay kind it goes through and that relay's
// list for the event.
struct Wiring {
    // Ending of both function names. It is also the key in the Lua table "fs" and the text the
    // listener leaves in the trace.
    std::string op;
    // Number of relays of this kind on the object, to show that events of one kind do not each add
    // a relay.
    std::function<std::size_t(const Engine::GameObject&)> relays;
    // Listeners in this event's list, or -1 when the object has no such relay, so that a missing
    // relay is not taken for an empty list.
    std::function<int(const Engine::GameObject&)> count;
    // Triggers the event directly, without the engine message that would normally cause it. The
    // relay must exist, since the pointer is not checked.
    std::function<void(const Engine::GameObject&)> raise;
};

// R is the relay component and E its event type, deduced from the accessor passed in. One table
// row therefore needs just the name and the accessor, and the three lambdas keep that accessor to
// reach the right list.
template <class R, class E>
Wiring Wire(std::string op, const std::shared_ptr<E>& (R::*list)() const) {
    return {std::move(op), [](const Engine::GameObject& go) { return go.GetComponents<R>().size(); },
            [list](const Engine::GameObject& go) {
                auto relay = go.GetComponent<R>().Lock();
                return relay ? ((*relay).*list)()->Count() : -1;
            },
            [list](const Engine::GameObject& go) {
                auto relay = go.GetComponent<R>().Lock();
                // The two event types take different arguments in Trigger. The branch not chosen
                // is dropped for each instantiation, so a row compiles just the call its event
                // offers; a plain if would not build.
                if constexpr (std::is_same_v<E, SimpleEvent>)
                    ((*relay).*list)()->Trigger();
                else
                    ((*relay).*list)()->Trigger(Runtime::Boxed(7));
            }};
}

TEST_F(EventRelaysTest, EachSubscriptionPairReachesItsOwnEventOnOneSharedRelayOfItsKind) {
    // Several rows share a relay type, such as OnEnableEvent and OnDisableEvent.
    // ApplicationPauseEvent is the row whose Lua name differs from its accessor, OnPauseEvent.
    const Wiring table[] = {
        Wire("StartEvent", &MonoEventStart::StartEvent),
        Wire("UpdateEvent", &MonoEventUpdate::UpdateEvent),
        Wire("FixedUpdateEvent", &MonoEventFixedUpdate::FixedUpdateEvent),
        Wire("LateUpdateEvent", &MonoEventLateUpdate::LateUpdateEvent),
        Wire("OnDestroyEvent", &MonoEventOnDestroy::OnDestroyEvent),
        Wire("OnEnableEvent", &MonoEventOnEnableDisable::OnEnableEvent),
        Wire("OnDisableEvent", &MonoEventOnEnableDisable::OnDisableEvent),
        Wire("ApplicationPauseEvent", &MonoEventOnPause::OnPauseEvent),
        Wire("OnCollisionEnterEvent", &MonoEventPhysicsCollision::OnCollisionEnterEvent),
        Wire("OnCollisionStayEvent", &MonoEventPhysicsCollision::OnCollisionStayEvent),
        Wire("OnCollisionExitEvent", &MonoEventPhysicsCollision::OnCollisionExitEvent),
        Wire("OnTriggerEnterEvent", &MonoEventPhysicsTrigger::OnTriggerEnterEvent),
        Wire("OnTriggerStayEvent", &MonoEventPhysicsTrigger::OnTriggerStayEvent),
        Wire("OnTriggerExitEvent", &MonoEventPhysicsTrigger::OnTriggerExitEvent),
        Wire("OnCollisionEnter2DEvent", &MonoEventPhysicsCollision2D::OnCollisionEnter2DEvent),
        Wire("OnCollisionStay2DEvent", &MonoEventPhysicsCollision2D::OnCollisionStay2DEvent),
        Wire("OnCollisionExit2DEvent", &MonoEventPhysicsCollision2D::OnCollisionExit2DEvent),
        Wire("OnTriggerEnter2DEvent", &MonoEventPhysicsTrigger2D::OnTriggerEnter2DEvent),
        Wire("OnTriggerStay2DEvent", &MonoEventPhysicsTrigger2D::OnTriggerStay2DEvent),
        Wire("OnTriggerExit2DEvent", &MonoEventPhysicsTrigger2D::OnTriggerExit2DEvent),
        Wire("OnDrawGizmosEvent", &MonoEventOnDrawGizmos::OnDrawGizmosEvent),
        Wire("OnDrawGizmosSelectedEvent", &MonoEventOnDrawGizmos::OnDrawGizmosSelectedEvent),
    };
    auto go = Engine::GameObject::Create("Wired").Lock();
    // Removal has to be given the very function that was added, and a second function with the
    // same body is a different value in Lua. The table keeps each one for the last loop.
    Env()->DoString("fs = {}");
    // For the first row the chunk sets fs.StartEvent to a function that appends "StartEvent;" and
    // then calls X.HandleStartEvent(go, fs.StartEvent). All rows are subscribed before any is
    // checked, so a pair wired to a neighbour's list shows up as a count of 2 in one row and 0 in
    // the other.
    for (const auto& w : table)
        Lua("fs." + w.op + " = function() trace = trace .. '" + w.op + ";' end\nX.Handle" + w.op +
                "(go, fs." + w.op + ")",
            go);
    for (const auto& w : table) {
        EXPECT_EQ(w.relays(*go), 1u) << w.op;
        EXPECT_EQ(w.count(*go), 1) << w.op;
        // Cleared for each row, so the trace holds what this one raise caused. A listener of
        // another event on the same relay would add its own name.
        Env()->DoString("trace = ''");
        w.raise(*go);
        EXPECT_EQ(Trace(), w.op + ";");
    }
    for (const auto& w : table) {
        Lua("X.UnHandle" + w.op + "(go, fs." + w.op + ")", go);
        EXPECT_EQ(w.count(*go), 0) << w.op << ": the relay stays with an empty list";
    }
}

TEST_F(EventRelaysTest, LuaListenersOfTheFrameRelaysRunEachFrameInOrder) {
    auto go = Engine::GameObject::Create("Mover").Lock();
    Lua(R"(
        X.HandleStartEvent(go, function() trace = trace .. 'S' end)
        X.HandleUpdateEvent(go, function() trace = trace .. 'U' end)
        X.HandleLateUpdateEvent(go, function() trace = trace .. 'L' end)
        X.HandleUpdateEvent(go, function() trace = trace .. 'u' end)
    )",
        go);
    Step();
    Step();
    // The first frame gives "SUuL" and the second "UuL". The "u" listener was added after "L" but
    // runs before it, since update and late update have separate relays and order of adding counts
    // only within one list.
    EXPECT_EQ(Trace(), "SUuLUuL");
    EXPECT_EQ(go->GetComponents<MonoEventUpdate>().size(), 1u);
    Lua("X.HandleStartEvent(go, function() trace = trace .. 'late start' end)", go);
    Step();
    EXPECT_EQ(Trace(), "SUuLUuLUuL"); // a started relay never starts again
}

TEST_F(EventRelaysTest, EnableAndDisableShareOneRelayAndItsFirstEnablingReachesNoListener) {
    auto go = Engine::GameObject::Create("Toggled").Lock();
    Lua(R"(
        X.HandleOnEnableEvent(go, function() trace = trace .. '+' end)
        X.HandleOnDisableEvent(go, function() trace = trace .. '-' end)
    )",
        go);
    EXPECT_EQ(go->GetComponents<MonoEventOnEnableDisable>().size(), 1u);
    // The object is active, so the relay was enabled as it was attached, before the first listener
    // could be added to it.
    EXPECT_EQ(Trace(), "");
    go->SetActive(false);
    go->SetActive(true);
    // Switching the object off and on again reaches both listeners through the one relay.
    EXPECT_EQ(Trace(), "-+");
}

TEST_F(EventRelaysTest, UnhandleRemovesOneSubscriptionAndKeepsTheRelay) {
    auto go = Engine::GameObject::Create("Twice").Lock();
    // A global, because the later chunks have to unsubscribe this same function.
    Lua(R"(
        f = function() trace = trace .. 'f' end
        X.HandleUpdateEvent(go, f)
        X.HandleUpdateEvent(go, f)
        X.UnHandleFixedUpdateEvent(go, f) -- no such relay: nothing
    )",
        go);
    Step();
    // Two subscriptions of one function give two calls in a frame. Each removal takes one away, so
    // the following frames add one "f" and then none.
    EXPECT_EQ(Trace(), "ff");
    Lua("X.UnHandleUpdateEvent(go, f)", go);
    Step();
    EXPECT_EQ(Trace(), "fff");
    Lua("X.UnHandleUpdateEvent(go, f)", go);
    Step();
    EXPECT_EQ(Trace(), "fff");
    EXPECT_TRUE(go->GetComponent<MonoEventUpdate>());
    // Removing from an event that has no relay must not create one as a side effect.
    EXPECT_FALSE(go->GetComponent<MonoEventFixedUpdate>());
}

TEST_F(EventRelaysTest, ALuaListenerRemovingItselfEndsThatRaiseWithALoggedError) {
    auto go = Engine::GameObject::Create("Self").Lock();
    // The function "once" is global so that it can name itself when it unsubscribes. Two kinds of
    // failure are set up here: a list changed during its raise, which ends the raise, and a Lua
    // error, which is logged while the listeners after it still run.
    Lua(R"(
        X.HandleUpdateEvent(go, function() trace = trace .. 'a' end)
        function once() trace = trace .. 'o'; X.UnHandleUpdateEvent(go, once) end
        X.HandleUpdateEvent(go, once)
        X.HandleUpdateEvent(go, function() trace = trace .. 'c' end)
        X.HandleUpdateEvent(go, function() error('boom') end)
        X.HandleUpdateEvent(go, function() trace = trace .. 'd' end)
    )",
        go);
    Step();
    // The raise stops after "once", so "c", the failing listener and "d" have to wait for the next
    // frame.
    EXPECT_EQ(Trace(), "ao");
    EXPECT_TRUE(HasLog("changed while it was being raised", Engine::LogType::Exception));
    Harness().ClearLog();
    Step();
    // The second frame adds "acd": "once" is gone, and the error between "c" and "d" does not stop
    // "d".
    EXPECT_EQ(Trace(), "aoacd");
    EXPECT_TRUE(HasLog("boom", Engine::LogType::Exception));
}

TEST_F(EventRelaysTest, DestroyRaisesTheDestroyListenersOnceAndPauseAndCollisionsCarryTheirArgument) {
    auto go = Engine::GameObject::Create("Doomed").Lock();
    Lua(R"(
        X.HandleOnDestroyEvent(go, function() trace = trace .. 'D' end)
        X.HandleApplicationPauseEvent(go, function(p) trace = trace .. 'P' .. tostring(p) end)
        X.HandleOnCollisionEnter2DEvent(go, function(c) trace = trace .. 'C' .. c.relativeVelocity.x end)
        X.HandleOnCollisionExit2DEvent(go, function(c) trace = trace .. 'E' end)
        X.HandleOnTriggerEnterEvent(go, function(c) trace = trace .. 'T' .. tostring(c == nil) end)
    )",
        go);
    // The enter and exit subscriptions of 2D collisions were placed on the same relay.
    EXPECT_EQ(go->GetComponents<MonoEventPhysicsCollision2D>().size(), 1u);
    Step();
    Harness().Player().SetPause(true);
    auto contact = std::make_shared<Engine::Collision2D>();
    contact->relativeVelocity = Engine::Vector2(3, 0);
    Engine::Messages::Send<Engine::ICollision2DHandler>(
        *go, [&](Engine::ICollision2DHandler& h) { h.OnCollisionEnter2D(contact); });
    // A null collider must arrive in Lua as nil, so the listener writes "Ttrue".
    Engine::Messages::Send<Engine::ITriggerHandler>(
        *go, [](Engine::ITriggerHandler& h) { h.OnTriggerEnter(nullptr); });
    // Holding the relay keeps the C++ object alive after the engine destroys it, so its list can
    // still be looked at below.
    auto relay = go->GetComponent<MonoEventOnDestroy>().Lock();
    Engine::Object::DestroyImmediate(go);
    // Reads as pause with true, collision with velocity 3.0 (the number reaches Lua as a float),
    // trigger with nil, then one destroy. No "E" appears because no collision exit was sent.
    EXPECT_EQ(Trace(), "PtrueC3.0TtrueD");
    // The relay drops its listeners once the destroy event has been raised.
    EXPECT_EQ(relay->OnDestroyEvent()->Count(), 0);
}

TEST_F(EventRelaysTest, ASubscriptionMadeWhileItsRelayIsBeingDestroyedGoesToANewRelay) {
    auto go = Engine::GameObject::Create("Resubscribed").Lock();
    Lua(R"(
        X.HandleOnDestroyEvent(go, function()
            trace = trace .. 'a'
            X.HandleOnDestroyEvent(go, function() trace = trace .. ' later' end)
        end)
        X.HandleOnDestroyEvent(go, function() trace = trace .. 'b' end)
    )",
        go);
    auto first = go->GetComponent<MonoEventOnDestroy>().Lock();
    // Destroys the relay component alone. The object lives on, so the subscription made inside the
    // listener has somewhere to put a new relay.
    Engine::Object::DestroyImmediate(Engine::Ref<Engine::Object>(first));
    EXPECT_EQ(Trace(), "ab"); // the raise runs through: its own list did not change
    EXPECT_FALSE(HasLog("changed while it was being raised", Engine::LogType::Exception));
    auto second = go->GetComponent<MonoEventOnDestroy>().Lock();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    // Just the " later" listener is on the new relay; the ones from the old relay are not carried
    // over.
    EXPECT_EQ(second->OnDestroyEvent()->Count(), 1);
    Engine::Object::DestroyImmediate(go);
    EXPECT_EQ(Trace(), "ab later");
}

TEST_F(EventRelaysTest, TheMouseRelayRaisesItsEventsForTheObjectsCollider) {
    Engine::Screen::SetResolution(800, 600);
    auto camera = Engine::GameObject::Create("Main Camera").Lock();
    camera->SetTag("MainCamera");
    // The button is left at its default position, and the camera stands back on the z axis to look
    // at it. The pointer is later put at (400, 300), the middle of the 800 by 600 screen.
    camera->Transform()->SetPosition(Engine::Vector3(0, 0, -10));
    camera->AddComponent<Engine::Camera>();
    auto button = Engine::GameObject::Create("Button").Lock();
    button->AddComponent<Engine::BoxCollider2D>();
    // The relay is added by hand here and its events are reached as members from Lua, not through
    // a Handle function.
    auto relay = button->AddComponent<MonoEventOnMouse>().Lock();
    const Runtime::Boxed args[] = {Runtime::Box(relay)};
    Env()->DoString(R"(
        local relay = ...
        relay.OnMouseDownEvent:AddListener(function() trace = trace .. 'down;' end)
        relay.OnMouseUpAsButtonEvent:AddListener(function() trace = trace .. 'click;' end)
        relay.OnMouseEnterEvent:AddListener(function() trace = trace .. 'enter;' end)
    )",
                    "mouse", nullptr, args);
    Engine::Input::SetMousePosition(Engine::Vector3(400, 300, 0));
    Engine::Input::SetMouseButton(0, true, true);
    Step();
    // Released one frame after the press with the pointer unmoved, so press and release meet the
    // same collider and count as a click.
    Engine::Input::SetMouseButton(0, false, false, true);
    Step();
    // Within the first frame the press is reported before the enter event.
    EXPECT_EQ(Trace(), "down;enter;click;");
}

TEST_F(EventRelaysTest, LuaTablesAreFoundByScriptNameOnTheObjectItsChildrenAndItsParents) {
    Script("Game.Views.Card", "local C = {}\nfunction C.newWith(c, env) env.kind = 'card' end\nreturn C");
    Script("Game.Views.Deck", "local C = {}\nfunction C.newWith(c, env) env.kind = 'deck' end\nreturn C");
    auto root = Engine::GameObject::Create("Root").Lock();
    auto child = Engine::GameObject::Create("Child").Lock();
    child->Transform()->SetParent(root->Transform());
    // ReSetLua has to come first: it creates the script reference of a behaviour added from code,
    // and before that there is no script whose path could be set.
    auto add = [](const std::shared_ptr<Engine::GameObject>& go, const std::string& module,
                  const std::string& path) {
        auto lb = go->AddComponent<Views::LuaBehaviour>();
        lb->ReSetLua(module);
        lb->script->path = path;
        return lb;
    };
    // The root holds one "deck" and the child two "card" behaviours, which is where the counts 1,
    // 2 and 3 below come from.
    add(root, "Game.Views.Deck", "Assets/Deck.lua.bytes");
    add(child, "Game.Views.Card", "Assets/Card.lua.bytes");
    add(child, "Game.Views.Card", "Assets/Card.lua.bytes");
    using G = GameObjectExtension;
    // Without a name, a table is accepted whatever script it came from.
    EXPECT_EQ(G::GetLuaTable(root, std::nullopt).Get<std::string>("kind"), "deck");
    // The path's file name without its last extension, or the script file name exactly.
    EXPECT_TRUE(G::GetLuaTable(root, "Deck.lua").IsValid());
    EXPECT_TRUE(G::GetLuaTable(root, "Game.Views.Deck").IsValid());
    // Names are compared with case.
    EXPECT_FALSE(G::GetLuaTable(root, "deck.lua").IsValid());
    // The plain lookup stays on the object itself, although the child has two such tables.
    EXPECT_FALSE(G::GetLuaTable(root, "Card.lua").IsValid());
    EXPECT_TRUE(G::GetLuaTables(root, "Nothing").empty());
    EXPECT_EQ(G::GetLuaTablesInChildren(root, "Card.lua", false).size(), 2u);
    EXPECT_EQ(G::GetLuaTableInParent(child, "Deck.lua", false).Get<std::string>("kind"), "deck");
    // The search upwards begins at the child itself: two cards there and one deck on the root.
    EXPECT_EQ(G::GetLuaTablesInParent(child, std::nullopt, false).size(), 3u);
    child->SetActive(false);
    // The last argument says whether inactive objects are searched too.
    EXPECT_TRUE(G::GetLuaTablesInChildren(root, "Card.lua", false).empty());
    EXPECT_EQ(G::GetLuaTablesInChildren(root, "Card.lua", true).size(), 2u);
    // From Lua the name can be left out, which acts like the empty optional in the C++ calls.
    auto r = Env()->DoString(
        "local go = ...\nreturn CS.Orbina.Framework.Lunexs.GameObjectExtension.GetLuaTable(go).kind",
        "lookup", nullptr, std::vector<Runtime::Boxed>{Runtime::Box(root)});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].StringView(), "deck");
}

TEST_F(EventRelaysTest, PerObjectLuaDataLivesUntilDeletedOrTheMachineGoes) {
    auto go = Engine::GameObject::Create("Keeper").Lock();
    auto other = Engine::GameObject::Create("Other").Lock();
    using G = GameObjectExtension;
    // Asking does not create the table; GetLuaData does so on its first call for an object.
    EXPECT_FALSE(G::HasLuaData(go));
    auto t = G::GetLuaData(go);
    t.Set("score", 5);
    // Later calls give back the same table, not a copy, so values set through one handle are seen
    // through the other.
    EXPECT_TRUE(G::GetLuaData(go) == t);
    EXPECT_EQ(G::GetLuaData(go).Get<int>("score"), 5);
    G::DeleteLuaData(go);
    EXPECT_FALSE(G::HasLuaData(go));
    // The new table is empty. This call also creates data for "go" again, which the two later
    // checks on it rely on.
    EXPECT_TRUE(G::GetLuaData(go).Get<Runtime::Boxed>("score").IsNull());
    // A destroyed object's data stays until DeleteDieLuaData drops it.
    G::GetLuaData(other);
    Engine::Object::DestroyImmediate(other);
    // The shared pointer still held here lets the destroyed object serve as a key for the lookup.
    EXPECT_TRUE(G::HasLuaData(other));
    G::DeleteDieLuaData();
    EXPECT_FALSE(G::HasLuaData(other));
    // The clean-up takes the data of destroyed objects and leaves that of living ones.
    EXPECT_TRUE(G::HasLuaData(go));
    // Disposing the machine through the host releases every table.
    hooks.DeleteAllLuaData = [] {
        GameObjectExtension::DeleteAllLuaData();
    };
    LunexHooks::Install(hooks);
    Host().Restart();
    EXPECT_FALSE(G::HasLuaData(go));
}

} // namespace
