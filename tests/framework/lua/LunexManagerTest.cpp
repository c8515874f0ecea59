#include <gtest/gtest.h>

#include <functional>

#include "LuaHostFixture.h"
#include "foundation/util/XxteaCryptograph.h"
#include "framework/lua/LuaUpdater.h"
#include "framework/lua/loaders/PathLoaderBase.h"
#include "platform/crash/CrashlensAgent.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/host/DesktopHost.h"
#include "platform/tween/Tweening.h"

namespace LuaHostTests {
namespace {

using Orbina::Framework::Lunexs::Loaders::Bytes;
using Orbina::Framework::Lunexs::Loaders::PathLoaderBase;
using Orbina::Modules::EventListener::CustomEventListener;

// Records every name it is asked for and answers for one module.
class RecordingLoader : public PathLoaderBase {
public:
    // The call list is held by reference, so several loaders can write to one list and their
    // relative order shows; the list must outlive the loaders.
    RecordingLoader(std::string tag, std::vector<std::string>& calls, std::string answers = {})
        : PathLoaderBase("Assets/", ".lua"), tag_(std::move(tag)), calls_(calls),
          answers_(std::move(answers)) {}
    // The path is both input and output. It is recorded and compared first, then overwritten even
    // on a miss, so a caller that passed the changed name on to the next loader would show up in
    // the recorded calls.
    std::optional<Bytes> Load(std::string& path) override {
        calls_.push_back(tag_ + ":" + path);
        const bool hit = path == answers_;
        path = "rewritten/" + tag_;
        if (!hit)
            return std::nullopt;
        // The module raises as soon as it runs, because the error text is where Lua prints the
        // chunk name. For the tag "subapp" the source is error('from subapp').
        std::string text = "error('from " + tag_ + "')";
        return Bytes(text.begin(), text.end());
    }

private:
    std::string tag_;
    std::vector<std::string>& calls_;
    std::string answers_;
};

// Each boot script appends its own name to one global, so the final string gives both the set of
// scripts that ran and their order.
TEST_F(LuaHostTest, BootRunsInitPublicInitGameBaseThenStart) {
    BootScripts();
    EXPECT_EQ(Global("trace"), "Init;PublicInit;GameBase;Start;");
    EXPECT_TRUE(LunexManager::IsInit);
    EXPECT_TRUE(Host().HasGameStart());
    EXPECT_EQ(Env()->Global().Get<std::string>("trace"), "Init;PublicInit;GameBase;Start;");
    // cjson is always there.
    auto out = Env()->DoString("return require('cjson').encode({a = 1})");
    // Stops the test here if the chunk returned nothing, since the next line indexes the first
    // result.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].ToString(), "{\"a\":1}");
}

// Both extra loaders are present in this run: the settings name a hot-fix folder and the debug
// flag is on. Both must be in place before the boot, when the loaders are made.
TEST_F(LuaHostTest, LoadersAreAskedInOrderWithTheNameRequireWasGiven) {
    std::vector<std::string> calls;
    auto host = Host::DesktopHost::Create(Host::HostSettings::Parse(R"({"hotFixPath": "/hot"})"));
    host->Install();
    Orbina::App::Info::IsDebug = true;
    std::string hotFolder;
    hooks.MakeHotFixFileLoader = [&](const std::string&, const std::string&, const std::string& folder) {
        hotFolder = folder;
        return std::make_shared<RecordingLoader>("hot", calls);
    };
    hooks.MakeSubAppFileLoader = [&](const std::string&, const std::string&) {
        // Answers for a single module only, so the boot scripts pass through both recording
        // loaders unanswered and still load from elsewhere, as the full trace below shows.
        return std::make_shared<RecordingLoader>("subapp", calls, "MainGame.Fails");
    };
    BootScripts();
    EXPECT_EQ(hotFolder, "/hot");
    EXPECT_EQ(Orbina::App::Info::LuaHotFixPath, "/hot");
    EXPECT_EQ(Global("trace"), "Init;PublicInit;GameBase;Start;");
    // The boot itself asked the loaders for its modules; those names are dropped so that the lists
    // below hold one request each.
    calls.clear();
    Harness().ClearLog();

    // Not in the cache, not an addressable name: nobody answers.
    Host().LoadScript("Other.Thing", "chunk");
    // The second entry still reads "Other.Thing" although the first loader had rewritten its path:
    // each loader starts from the name given to require.
    EXPECT_EQ(calls, (std::vector<std::string>{"hot:Other.Thing", "subapp:Other.Thing"}));
    EXPECT_EQ(CountLog("LUA: "), 1);

    // The answering loader's path names the chunk.
    calls.clear();
    Host().LoadScript("MainGame.Fails", "chunk");
    EXPECT_EQ(calls, (std::vector<std::string>{"hot:MainGame.Fails", "subapp:MainGame.Fails"}));
    // The prefix is the path the sub-app loader left behind, and 1 is the line of the error call
    // in its one-line source.
    EXPECT_TRUE(HasLog("rewritten/subapp:1: from subapp"));
}

// The counter goes up if either factory is called at all, whatever it returns, so zero proves that
// the loaders were not even requested.
TEST_F(LuaHostTest, BundleRunWithoutHotFixOrDebugHasOnlyTheCacheAndAddressableLoaders) {
    int made = 0;
    hooks.MakeHotFixFileLoader = [&](const std::string&, const std::string&, const std::string&) {
        ++made;
        return nullptr;
    };
    hooks.MakeSubAppFileLoader = [&](const std::string&, const std::string&) {
        ++made;
        return nullptr;
    };
    BootScripts();
    EXPECT_EQ(made, 0);
    Harness().ClearLog();
    Host().LoadScript("Other.Thing", "chunk");
    EXPECT_TRUE(HasLog("no custom loader answered for 'Other.Thing'"));
}

TEST_F(LuaHostTest, ScriptErrorIsLoggedInTheGuardedFormAndTheMachineGoesOn) {
    Script(kInit, "x = 1");
    Script(kPublicInit, "y = 2");
    // Start raises, while the focus handler in the same table is sound. That lets the test tell a
    // failed call from a machine that stopped working.
    Script(kGameBase, "GameBase = {}\nfunction GameBase.Start() error('start failed') end\n"
                      "function GameBase.OnApplicationFocus(f) focus = f end");
    ASSERT_TRUE(Env());
    // Without this flag the checks inside the loop would pass silently when no line matched.
    bool found = false;
    for (const auto& line : Log()) {
        if (line.message.find("LUA: ") != std::string::npos &&
            line.message.find("start failed") != std::string::npos) {
            found = true;
            EXPECT_NE(line.message.find("\n stack traceback:"), std::string::npos) << line.message;
            EXPECT_EQ(line.type, Engine::LogType::Error);
        }
    }
    EXPECT_TRUE(found);
    // The game counts as started even though GameBase.Start raised, which is why the focus events
    // below still arrive.
    EXPECT_TRUE(Host().HasGameStart());
    Harness().Player().SetFocus(false);
    EXPECT_EQ(Env()->Global().Get<bool>("focus"), false);
    Harness().Player().SetFocus(true);
    EXPECT_EQ(Env()->Global().Get<bool>("focus"), true);
    // Uses globals from the two scripts that ran before the failure: x = 1 and y = 2 give 3, so
    // their state survived the error.
    Host().SafeDoString("z = x + y", "chunk");
    EXPECT_EQ(Number("z"), 3);
}

TEST_F(LuaHostTest, SceneEventsReachGameBaseOnceAndMissingFunctionsAreSkipped) {
    Engine::SceneManager::RegisterScene("A", [](Engine::Scene&) {});
    Engine::SceneManager::RegisterScene("B", [](Engine::Scene&) {});
    hooks.CurrentModuleKey = [] {
        return std::string("Main");
    };
    // The handler stores the scene name and the numeric load mode, so a plain load of A reads
    // "A:0" and an additive load of B reads "B:1".
    BootScripts("loads = 0\nfunction GameBase.OnSceneLoaded(scene, mode) loads = loads + 1; last = "
                "scene.Name .. ':' .. mode end\n");
    Engine::SceneManager::LoadScene("A");
    // The id is built as module key, colon, previous scene, dash, new scene. There is no previous
    // scene name on this first load, and "NULL" takes its place.
    EXPECT_EQ(Crash::CrashlensAgent::UserId(), "Main:NULL-A");
    EXPECT_EQ(Number("loads"), 1);
    EXPECT_EQ(Global("last"), "A:0");
    EXPECT_EQ(Host().LastSceneName(), "A");

    // Restarting and starting again from scripts never doubles the handlers.
    Host().SafeDoString("CS.Orbina.Framework.Lunexs.LunexManager.Instance:StartGame()", "chunk");
    Host().StartGame();
    // Sets a known base for the count: a single handler takes 10 to 11, while a doubled one would
    // give 12.
    Host().SafeDoString("loads = 10", "chunk");
    Engine::SceneManager::LoadScene("B", Engine::LoadSceneMode::Additive);
    EXPECT_EQ(Number("loads"), 11);
    EXPECT_EQ(Global("last"), "B:1");
    // No OnSceneUnloaded, OnActiveSceneChanged or OnApplicationPause: nothing is logged.
    Engine::SceneManager::LoadScene("A");
    Harness().Player().SetPause(true);
    EXPECT_EQ(CountLog("LUA: "), 0);
    EXPECT_EQ(Crash::CrashlensAgent::UserId(), "Main:B-A");
}

TEST_F(LuaHostTest, PerFrameCallsAndAFailingUpdateThatDoesNotStopTheOthers) {
    // The global Update fails in each frame, and its message holds a colon followed by a space,
    // which the log check below looks for as a line break.
    Script(kInit, "late, fixed = 0, 0\nfunction Update(dt, udt) error('bad: update') end\n"
                  "function LateUpdate() late = late + 1 end\nfunction FixedUpdate(step) fixed = fixed + 1; "
                  "lastStep = step end");
    Script(kPublicInit, "");
    Script(kGameBase, "GameBase = {}");
    ASSERT_TRUE(Env());
    Harness().ClearLog();
    // Three frames must give three late updates and three logged errors. Fixed steps follow their
    // own clock, so only a lower bound is checked for them.
    StepFrames(3, 0.02f);
    EXPECT_EQ(Number("late"), 3);
    EXPECT_GE(Number("fixed"), 1);
    EXPECT_NEAR(Env()->Global().Get<double>("lastStep"), Engine::Time::FixedDeltaTime(), 1e-6);
    int errors = 0;
    for (const auto& line : Log()) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (line.message.rfind("luaUpdate err : ", 0) == 0) {
            ++errors;
            EXPECT_NE(line.message.find("bad\nupdate"), std::string::npos) << line.message;
            EXPECT_NE(line.message.find("\nstack traceback:"), std::string::npos) << line.message;
        }
    }
    EXPECT_EQ(errors, 3);
}

// A script that restarts or disposes the updater from inside its own Update (a sub-app switch)
// finishes that call on its machine, which closes once the call is over.
TEST_F(LuaHostTest, AnUpdateThatReplacesTheUpdatersFunctionsEndsOnItsMachineWhichThenCloses) {
    using Orbina::Framework::Lunexs::LuaUpdater;
    auto updater = Engine::GameObject::Create("updater")->AddComponent<LuaUpdater>().Lock();
    ASSERT_TRUE(updater);
    // This machine is shared by both rounds of the loop, and its update count runs on across them.
    auto next = std::make_shared<Lua::LuaEnv>();
    next->DoString("updates = 0\nfunction Update() updates = updates + 1 end");
    for (bool restart : {true, false}) {
        auto machine = std::make_shared<Lua::LuaEnv>();
        // Watches the machine's core without owning it, so the test can see the moment when the
        // last owner lets go.
        std::weak_ptr<Lua::Core> core = machine->GetCore();
        std::vector<std::string> steps;
        auto host = machine->NewTable();
        // Runs from inside the machine's own Update. It first swaps or empties the updater's
        // functions, then drops the test's owner, leaving the running call as the one thing that
        // can hold the core.
        host.Set("replace", std::function<void()>([&] {
                     if (restart)
                         updater->Restart(next);
                     else
                         updater->OnDispose();
                     machine.reset(); // the last owner but for the call in progress
                     steps.push_back(core.expired() ? "machine gone" : "machine kept");
                 }));
        host.Set("mark", std::function<void(std::string)>([&](std::string s) { steps.push_back(s); }));
        machine->Global().Set("Host", host);
        // Lets go of the C++ handle to the table, which would otherwise be one more possible owner
        // of the machine during the check.
        host = {};
        machine->DoString("function Update() Host.replace(); Host.mark('update ended') end\n"
                          "function LateUpdate() end");
        updater->OnInit(machine);
        updater->Update();
        // The second step is recorded by Lua code that follows the replacement, so the old Update
        // really ran to its end on a live machine.
        EXPECT_EQ(steps, (std::vector<std::string>{"machine kept", "update ended"})) << restart;
        EXPECT_TRUE(core.expired()) << restart;
        // After a restart the updater holds the next machine's Update, after a disposal none.
        // LateUpdate is empty in both rounds, as the next machine does not define it.
        EXPECT_EQ(static_cast<bool>(updater->luaUpdate), restart);
        EXPECT_FALSE(updater->luaLateUpdate);
        // In the restart round this runs the next machine's Update once; in the disposal round
        // both calls find nothing to run. The total is therefore 1.
        updater->Update();
        updater->LateUpdate();
    }
    EXPECT_EQ(next->Global().Get<int>("updates"), 1);
}

TEST_F(LuaHostTest, ReloadRunsTheModuleAgain) {
    BootScripts();
    // The module's body bumps a global, so the number counts how often the body ran, not how often
    // it was asked for.
    Script("MainGame.Counter", "loadsOfCounter = (loadsOfCounter or 0) + 1\nreturn loadsOfCounter");
    Host().LoadScript("MainGame.Counter", "chunk");
    Host().LoadScript("MainGame.Counter", "chunk");
    // Two loads give 1 because the second is answered from the already loaded module. The reload
    // below must drop that result, which takes the count to 2.
    EXPECT_EQ(Number("loadsOfCounter"), 1);
    Host().ReloadScript("MainGame.Counter");
    EXPECT_EQ(Number("loadsOfCounter"), 2);
    // A quote in a module name stays a name: it never becomes Lua source.
    Harness().ClearLog();
    // Pasted into a quoted index, this name would close the quote and the bracket, run evil = 1
    // and comment out the rest. The global must stay unset.
    Host().ReloadScript("MainGame.x'] = 1 evil = 1 --");
    EXPECT_EQ(Env()->Global().Get<std::string>("evil"), "");
}

TEST_F(LuaHostTest, BackKeyReachesGameBaseOnlyWhileTheGameRuns) {
    bool down = false;
    hooks.GetKeyDown = [&](int code) {
        return code == 27 && down;
    };
    BootScripts("taps = 0\nfunction GameBase.OnKeypadTapped() taps = taps + 1 end\n"
                "function GameBase.OnApplicationQuit() quits = (quits or 0) + 1 end");
    down = true;
    // The key stays down for both frames and the handler runs once in each, hence 2.
    StepFrames(2);
    EXPECT_EQ(Number("taps"), 2);
    Host().Exit();
    // The second exit must not run the quit handler again, so the count below stays 1.
    Host().Exit();
    EXPECT_EQ(Number("quits"), 1);
    // The key is still reported as down here; only the ended game keeps the count at 2.
    StepFrames(2);
    EXPECT_EQ(Number("taps"), 2);
}

// While the game is not running (after the quit, or on a new machine not booted yet) the back key
// and the scene events do not reach "GameBase" and the last scene's name stays; an active-scene
// change still sets the crash reporter's user id.
TEST_F(LuaHostTest, OutsideTheGameOnlyTheCrashReportersUserIdFollowsTheScenes) {
    for (const char* scene : {"A", "B", "C"})
        Engine::SceneManager::RegisterScene(scene, [](Engine::Scene&) {});
    hooks.CurrentModuleKey = [] {
        return std::string("Main");
    };
    bool down = false;
    hooks.GetKeyDown = [&](int code) {
        return code == 27 && down;
    };
    BootScripts("calls = 0\n"
                "local function count() calls = calls + 1 end\n"
                "GameBase.OnKeypadTapped, GameBase.OnSceneLoaded = count, count\n"
                "GameBase.OnSceneUnloaded, GameBase.OnActiveSceneChanged = count, count\n"
                "function GameBase.OnApplicationQuit() end\n");
    Engine::SceneManager::LoadScene("A");
    ASSERT_EQ(Host().LastSceneName(), "A");
    // Each row leaves the running game in its own way and then loads a scene not used before. The
    // rows run in order on the same host, so the second starts from the state after the quit.
    struct Case {
        const char* name;
        std::function<void()> leave;
        const char* scene;
    } cases[] = {
        {"after the quit", [&] { Host().Exit(); }, "B"},
        {"on a new machine before its boot", [&] { Host().InitLuaEnv(); }, "C"},
    };
    for (const auto& c : cases) {
        c.leave();
        ASSERT_FALSE(Host().HasGameStart()) << c.name;
        // Looks up the current machine at each call, because the second row replaces it. The new
        // machine has no such global yet, so the fallback 0 applies.
        auto calls = [&] {
            return Env()->DoString("return calls or 0").at(0).ToInt32();
        };
        const int before = calls();
        down = true;
        StepFrames(1);
        down = false;
        Engine::SceneManager::LoadScene(c.scene);
        EXPECT_EQ(calls(), before) << c.name;
        EXPECT_EQ(Host().LastSceneName(), "A") << c.name;
        // The part before the dash is the host's last scene name, not the scene just left: the
        // second row expects "Main:A-C" although B was loaded in between.
        EXPECT_EQ(Crash::CrashlensAgent::UserId(), std::string("Main:A-") + c.scene) << c.name;
    }
}

TEST_F(LuaHostTest, NetStateHandlerIsRegisteredOnceAndSurvivesAClearedBus) {
    BootScripts();
    Host().Restart();
    Host().Restart();
    // Boot plus two restarts register the handler three times if nothing guards it; exactly one
    // entry may be in the Local group.
    ASSERT_EQ(CustomEventListener::dictGroup().at("Local").at("CommonCallback_NetState").size(), 1u);
    CustomEventListener::DispatchEvent("CommonCallback_NetState", std::string(R"({"params":"WIFI"})"));
    EXPECT_EQ(Orbina::App::Info::NetState, "WIFI");
    // An array is valid JSON but has no "params" member. The error reaches the dispatcher, and the
    // state keeps its earlier value.
    EXPECT_THROW(CustomEventListener::DispatchEvent("CommonCallback_NetState", std::string("[1]")),
                 std::exception);
    EXPECT_EQ(Orbina::App::Info::NetState, "WIFI");
    // Empties the bus behind the host's back. The next restart has to notice that its handler is
    // gone and add it again, or "4G" would not arrive.
    CustomEventListener::Clear(false);
    Host().Restart();
    CustomEventListener::DispatchEvent("CommonCallback_NetState", std::string(R"({"params":"4G"})"));
    EXPECT_EQ(Orbina::App::Info::NetState, "4G");
}

TEST_F(LuaHostTest, EncryptedScriptsLoadWithTheSwitchOn) {
    // The switch has to be on before the first script is read, since the sources below are stored
    // encrypted.
    LunexConfig::isXxtea = true;
    Orbina::Framework::Base::Security::Cryptography::XxteaCryptograph cryptograph;
    // The encrypted bytes may include zeros, so the string is built from a range and not from a C
    // string.
    auto sealed = [&](const std::string& text) {
        auto bytes = cryptograph.Encrypt(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        return std::string(bytes.begin(), bytes.end());
    };
    Script(kInit, sealed("trace = 'Init;'"));
    Script(kPublicInit, sealed("trace = trace .. 'PublicInit;'"));
    Script(kGameBase, sealed("GameBase = {}\nfunction GameBase.Start() trace = trace .. 'Start;' end"));
    // No "GameBase;" appears here because this version of the script does not append it, unlike
    // the one used by the default boot.
    EXPECT_EQ(Global("trace"), "Init;PublicInit;Start;");
}

// A script that keeps the host itself (host -> machine -> script value -> host) does not keep the
// machine open once the host is gone. On a quit the holders of the machine's callables may go after
// their host: in a debug run (strict disposal) that is no disposal error.
TEST_F(LuaHostTest, AHostHeldByItsOwnScriptsClosesItsMachineWhenDestroyed) {
    // Turns on strict disposal for the machine made by the boot, which the assertion on
    // StrictDispose confirms.
    Orbina::App::Info::IsDebug = true;
    BootScripts("Self = CS.Orbina.Framework.Lunexs.LunexManager.Instance\nfunction Update() end");
    ASSERT_EQ(Lua::LuaEnv::OpenMachineCount(), 1);
    ASSERT_TRUE(Env()->StrictDispose());
    std::weak_ptr<Lua::Core> core = Env()->GetCore();
    // A live callable into the machine, kept on purpose past the host's end.
    auto held = Env()->GetDelegate<void()>("GameBase.Start");
    ASSERT_TRUE(held);
    Harness().RestartPlayer();
    EXPECT_EQ(Lua::LuaEnv::OpenMachineCount(), 0);
    // The delegate may still keep the core's memory alive, so either outcome is accepted: the core
    // is gone, or it is there but closed.
    EXPECT_TRUE(core.lock() == nullptr || core.lock()->closed.load());
    EXPECT_FALSE(HasLog("LUA:", Engine::LogType::Error));
    // Calling into the closed machine must be harmless.
    held();
}

// A script object holding one of the machine's own callbacks (global -> tween -> delegate ->
// machine) no longer keeps a restarted machine alive: 200 restarts, from C++ and from scripts,
// leave one open machine, and the old machines' callbacks do nothing.
TEST_F(LuaHostTest, RestartsFreeTheOldMachineWhateverItsObjectsStillHold) {
    BootScripts("calls = 0\n"
                "Held = CS.Tween.Virtual.DelayedCall(1000, function() calls = calls + 1 end)\n"
                "function GameBase.Restart() CS.Orbina.Framework.Lunexs.LunexManager.Instance:Restart() end");
    ASSERT_EQ(Lua::LuaEnv::OpenMachineCount(), 1);
    std::weak_ptr<Lua::Core> first = Env()->GetCore();
    for (int i = 0; i < 200; ++i) {
        // Even rounds restart from C++, odd rounds from a Lua call that is still running on the
        // machine being replaced: 100 of each.
        if (i % 2 == 0)
            Host().Restart();
        else
            Host().SafeDoString("GameBase.Restart()");
        ASSERT_EQ(Lua::LuaEnv::OpenMachineCount(), 1) << "after restart " << i;
    }
    EXPECT_TRUE(first.lock() == nullptr || first.lock()->closed.load());
    // One boot's worth of text shows that the current machine started with fresh globals and did
    // not inherit the old trace.
    EXPECT_EQ(Global("trace"), "Init;PublicInit;GameBase;Start;");
    // Every tween made by an old machine still holds its callback: completing them is harmless.
    EXPECT_GE(Tween::Tweening::TotalActiveTweens(), 200);
    Tween::Tweening::Clear(true);
    EXPECT_FALSE(HasLog("LUA:", Engine::LogType::Error));
}

// The per-object Lua data of the old machine is released before the new machine boots, as on
// disposal.
TEST_F(LuaHostTest, RestartClearsThePerObjectLuaDataBeforeTheNewMachineBoots) {
    BootScripts();
    // Keeps the old machine object alive, so that comparing pointers is reliable and its disposed
    // state can be asked afterwards.
    auto old = Env();
    std::vector<std::string> events;
    hooks.DeleteAllLuaData = [&] {
        events.push_back(Env() && Env() != old ? "clear with the new machine" : "clear");
    };
    // The hook was set after the boot, so the changed set is installed again before the restart
    // uses it.
    LunexHooks::Install(hooks);
    Host().Restart();
    EXPECT_EQ(events, (std::vector<std::string>{"clear"}));
    EXPECT_NE(Env(), old);
    EXPECT_TRUE(old->IsDisposed());
}

struct DisposeCase {
    bool strict;
};

// Joins the host fixture with a parameter, so the same disposal runs once per strict setting.
class LuaHostDisposeTest : public LuaHostTest, public ::testing::WithParamInterface<DisposeCase> {};

TEST_P(LuaHostDisposeTest, DisposalWithALiveDelegate) {
    Orbina::App::Info::IsDebug = GetParam().strict;
    std::vector<std::string> released;
    hooks.DeleteAllLuaData = [&] {
        // Notes whether the host still had its machine when the per-object data was released; the
        // expected answer is yes, and once.
        released.push_back(Env() ? "with machine" : "without machine");
    };
    BootScripts("function GameBase.Dispose() disposed = true end\nfunction Update() end");
    auto env = Env();
    ASSERT_TRUE(env->StrictDispose() == GetParam().strict);
    auto core = env->GetCore();
    auto held = env->GetDelegate<void()>("GameBase.Start");
    ASSERT_TRUE(held);
    // Drops the test's own reference, so that the machine's fate depends on the host and the
    // delegate alone.
    env.reset();

    // The script's Dispose has already run when this returns, but the task completes only after
    // one more engine step.
    auto task = Host().DisposeAsync();
    EXPECT_TRUE(Env()->Global().Get<bool>("disposed"));
    EXPECT_FALSE(task.IsCompleted());
    Step();
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(released, (std::vector<std::string>{"with machine"}));
    // Closed whatever is still referenced; the delegate left behind does nothing.
    EXPECT_TRUE(core->closed.load());
    if (GetParam().strict) {
        // The live delegate is reported and logged; the host keeps the (closed) machine, and a
        // new machine replaces it all the same.
        EXPECT_TRUE(HasLog("LUA: The Lua machine was disposed while 1 delegate(s)", Engine::LogType::Error));
        ASSERT_TRUE(Env());
        Host().InitLuaEnv();
        Host().OnInit();
        EXPECT_FALSE(Env()->IsDisposed());
    } else {
        EXPECT_FALSE(Env());
    }
    held();
    held = nullptr;
    // In the strict case the one open machine is the new one made above; otherwise none is left.
    EXPECT_EQ(Lua::LuaEnv::OpenMachineCount(), GetParam().strict ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(StrictSwitch, LuaHostDisposeTest,
                         ::testing::Values(DisposeCase{false}, DisposeCase{true}),
                         [](const auto& info) { return info.param.strict ? "On" : "Off"; });

TEST_F(LuaHostTest, DisposeBeforeTheGameStartsSkipsGameBaseDisposeButEmptiesTheUpdater) {
    BootScripts("function GameBase.Dispose() disposed = true end");
    // Replaces the booted machine by one on which no script has run, so there is no GameBase to
    // call during the disposal that follows.
    Host().InitLuaEnv();
    auto env = Env();
    auto core = env->GetCore();
    // Keeps only the core, for the closed check at the end, and leaves the machine itself to the
    // host.
    env.reset();
    auto task = Host().DisposeAsync();
    Step();
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_FALSE(Env());
    EXPECT_TRUE(core->closed.load());
}

} // namespace
} // namespace LuaHostTests
