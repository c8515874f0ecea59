/*
 * Covers the Lua machine itself: loading and naming chunks, module loaders, delegates for Lua
 * functions, tables, error reports and shutdown. Delegates and tables taken from a LuaEnv refer
 * back to its machine and become inert once it closes, giving empty values instead of failing. Lua
 * errors reach C++ as LuaException with the message and the traceback kept apart, and a C++
 * exception thrown by a loader becomes a Lua error. The disposal tests compare OpenMachineCount
 * with the count taken before, so other open machines do not disturb them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/lua/LuaEnv.h"

using Lua::LuaEnv;
using Lua::LuaException;
using Runtime::Boxed;

namespace {

std::vector<std::uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

std::string ErrorOf(LuaEnv& env, std::string_view chunk, const std::string& name = "chunk") {
    try {
        env.DoString(chunk, name);
    } catch (const LuaException& e) {
        return e.Message();
    }
    return "(no error)";
}

TEST(LuaEnvTest, LoadersAreAskedInOrderWithAFreshNameAndTheAnswerNamesTheChunk) {
    LuaEnv env;
    std::vector<std::string> seen;
    env.AddLoader([&](std::string& path) -> std::optional<std::vector<std::uint8_t>> {
        seen.push_back("first:" + path);
        path = "Assets/overwritten.lua"; // written back without an answer: must not reach the next loader
        return std::nullopt;
    });
    env.AddLoader([&](std::string& path) -> std::optional<std::vector<std::uint8_t>> {
        seen.push_back("second:" + path);
        if (path != "Game.Main")
            return std::nullopt;
        path = "Assets/Game/Main.lua";
        // The chunk gets the module name and the written-back path as its two arguments. Its error
        // call sits on the third line, which gives the ":3:" checked below.
        return Bytes("local name, at = ...\nGameLoaded = name .. '|' .. at\nreturn { fail = function() "
                     "error('bad') end }");
    });
    // This loader would answer for any name; its absence from seen shows that the search stops at
    // the first answer.
    env.AddLoader([&](std::string& path) -> std::optional<std::vector<std::uint8_t>> {
        seen.push_back("third:" + path);
        return Bytes("return 1");
    });

    env.Require("Game.Main", "Init");
    EXPECT_EQ(seen, (std::vector<std::string>{"first:Game.Main", "second:Game.Main"}));
    EXPECT_EQ(env.Global().Get<std::string>("GameLoaded"), "Game.Main|Assets/Game/Main.lua");
    // Errors inside the module are named after the path the loader wrote back.
    EXPECT_NE(ErrorOf(env, "require('Game.Main').fail()").find("Assets/Game/Main.lua:3: bad"),
              std::string::npos);
    // A second require is answered by package.loaded.
    seen.clear();
    env.Require("Game.Main");
    EXPECT_TRUE(seen.empty());
}

TEST(LuaEnvTest, RequireOfAnUnknownModuleFailsWithTheModuleNotFoundErrorAndNamesNeverBecomeSource) {
    LuaEnv env;
    std::vector<std::string> seen;
    env.AddLoader([&](std::string& path) -> std::optional<std::vector<std::uint8_t>> {
        seen.push_back(path);
        return std::nullopt;
    });
    env.DoString("Hacked = false");
    // Pasted between quotes in a require call, this name would close the string and run the
    // assignment. Hacked staying false shows that it travels as a plain value.
    const std::string evil = "x') Hacked = true --";
    try {
        env.Require(evil, "Init");
        FAIL() << "require should fail";
    } catch (const LuaException& e) {
        EXPECT_NE(e.Message().find("[string \"Init\"]:1: module 'x') Hacked = true --' not found"),
                  std::string::npos)
            << e.Message();
        EXPECT_NE(e.Message().find("no custom loader answered"), std::string::npos);
    }
    EXPECT_EQ(seen, std::vector<std::string>{evil});
    EXPECT_FALSE(env.Global().Get<bool>("Hacked"));
}

TEST(LuaEnvTest, ALoaderThatThrowsBecomesALuaErrorOfRequire) {
    LuaEnv env;
    env.AddLoader([](std::string&) -> std::optional<std::vector<std::uint8_t>> {
        throw Runtime::IOException("disk gone");
    });
    auto message = ErrorOf(env, "require('A')");
    EXPECT_NE(message.find("Orbina.Runtime.IOException: disk gone"), std::string::npos) << message;
    EXPECT_EQ(env.DoString("return 1 + 1").at(0).ToInt32(), 2); // still running
}

TEST(LuaEnvTest, DoStringNamesTheChunkSeparatesMessageAndTracebackAndKeepsRunning) {
    LuaEnv env;
    try {
        env.DoString("local function inner() error('boom') end\ninner()", "Init");
        FAIL();
    } catch (const LuaException& e) {
        EXPECT_EQ(e.Message(), "[string \"Init\"]:1: boom");
        EXPECT_NE(e.StackTrace().find("stack traceback:"), std::string::npos);
        EXPECT_NE(e.StackTrace().find("inner"), std::string::npos);
    }
    // A table carries no text, so the machine supplies a message of its own in its place.
    EXPECT_EQ(ErrorOf(env, "error({})"), "(error object is a table value)");
    // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
    // wording of the syntax error open.
    EXPECT_EQ(ErrorOf(env, "x = = 1", "Syntax").rfind("[string \"Syntax\"]:1:", 0), 0u);
    auto r = env.DoString("return 40 + 2, 'a', nil, true");
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].ToInt32(), 42);
    EXPECT_EQ(r[1].StringView(), "a");
    EXPECT_TRUE(r[2].IsNull());
    EXPECT_TRUE(r[3].ToBoolean());
}

TEST(LuaEnvTest, DoStringRunsInAnEnvironmentTableWithArguments) {
    LuaEnv env;
    auto sandbox = env.NewTable();
    auto meta = env.NewTable();
    // Only __index is set: names the sandbox lacks, such as string, are read from the globals,
    // while assignments stay in the sandbox. That is why greeting is absent from the globals
    // afterwards.
    meta.Set("__index", env.Global());
    sandbox.SetMetaTable(meta);
    Boxed args[] = {Boxed("hello")};
    env.DoString("greeting = ... ; size = string.len(greeting)", "env", &sandbox, args);
    EXPECT_EQ(sandbox.Get<std::string>("greeting"), "hello");
    EXPECT_EQ(sandbox.Get<int>("size"), 5);
    EXPECT_TRUE(env.Global().Get<Boxed>("greeting").IsNull());
}

TEST(LuaEnvTest, NativeCodeAndBytecodeNeverLoad) {
    LuaEnv env;
    env.AddLoader([](std::string& path) -> std::optional<std::vector<std::uint8_t>> {
        if (path != "Binary")
            return std::nullopt;
        return Bytes("\x1bLua\x54");
    });
    // "f == nil and err" yields the message only if load refused, and false otherwise. The dump is
    // tried with mode 'b' and with the default mode; plain source must still load, hence the final
    // 7.
    auto r = env.DoString(R"(
        local dumped = string.dump(function() return 1 end)
        local f, err = load(dumped, 'x', 'b')
        local f2, err2 = load(dumped)
        return package.loadlib == nil, #package.searchers, package.cpath, os.execute == nil, io.popen == nil,
               f == nil and err, f2 == nil and err2, load('return 7')()
    )");
    ASSERT_EQ(r.size(), 8u);
    EXPECT_TRUE(r[0].ToBoolean());
    // Stock Lua has four searchers, two of which look for C libraries; two are left here.
    EXPECT_EQ(r[1].ToInt32(), 2);
    EXPECT_EQ(r[2].StringView(), "");
    EXPECT_TRUE(r[3].ToBoolean());
    EXPECT_TRUE(r[4].ToBoolean());
    EXPECT_NE(std::string(r[5].StringView()).find("binary chunk"), std::string::npos);
    EXPECT_NE(std::string(r[6].StringView()).find("binary chunk"), std::string::npos);
    EXPECT_EQ(r[7].ToInt32(), 7);
    EXPECT_NE(ErrorOf(env, "require('Binary')").find("binary chunk"), std::string::npos);
    EXPECT_NE(ErrorOf(env, "\x1bLua\x54\x00"), "(no error)");
}

TEST(LuaEnvTest, CjsonIsABuiltinModule) {
    LuaEnv env;
    env.AddBuildin("cjson", LuaEnv::Cjson);
    auto r = env.DoString(R"(
        local cjson = require('cjson')
        local t = cjson.decode('{"a":[1,2,3],"b":"x"}')
        return #t.a, t.b, cjson.encode({k = 5})
    )");
    EXPECT_EQ(r[0].ToInt32(), 3);
    EXPECT_EQ(r[1].StringView(), "x");
    EXPECT_EQ(r[2].StringView(), "{\"k\":5}");
}

TEST(LuaEnvTest, TypedDelegatesOfDottedGlobals) {
    LuaEnv env;
    env.DoString(R"(
        GameBase = { calls = 0 }
        function GameBase.Start() GameBase.calls = GameBase.calls + 1 end
        function Update(dt, unscaled) last = dt + unscaled end
        function Sum(a, b) return a + b end
        NotAFunction = 3
    )");
    auto start = env.GetDelegate<void()>("GameBase.Start");
    ASSERT_TRUE(start);
    start();
    start();
    EXPECT_EQ(env.Global().GetInPath<int>("GameBase.calls"), 2);
    auto update = env.GetDelegate<void(float, float)>("Update");
    update(0.5f, 0.25f);
    EXPECT_DOUBLE_EQ(env.Global().Get<double>("last"), 0.75);
    EXPECT_EQ(env.GetDelegate<int(int, int)>("Sum")(2, 3), 5);
    // Five paths that lead to no function: a global or a field that is unset, a step through nil,
    // a number in place of a function, and a step through a number. Each gives an empty delegate
    // and raises nothing.
    for (const char* missing :
         {"Missing", "GameBase.Missing", "Missing.Start", "NotAFunction", "NotAFunction.x"})
        EXPECT_FALSE(env.GetDelegate<void()>(missing)) << missing;
    EXPECT_EQ(env.LiveDelegateCount(), 2); // start and update; the Sum temporary is gone
    start = nullptr;
    update = nullptr;
    EXPECT_EQ(env.LiveDelegateCount(), 0);
    // An error in the function reaches the caller as LuaException; the machine keeps running.
    env.DoString("function Bad() error('bad update') end");
    EXPECT_THROW(env.GetDelegate<void()>("Bad")(), LuaException);
    EXPECT_EQ(env.GetDelegate<int(int, int)>("Sum")(1, 1), 2);
}

// What a failing call sees of where C++ called it from: at the top level the error handler waits
// at slot 1; inside a bound function, a finalizer or a coroutine Lua resumed, slot 1 is the running
// frame's first value (an object, a C function) and must not become the handler.
namespace Probe {
// A lua_CFunction cannot carry captures, so the test leaves its closure here for FromC to find.
std::function<void()> run;
int FromC(lua_State*) {
    // The closure catches each LuaException itself, so a failing Lua call does not send a C++
    // exception across this C function.
    run();
    return 0;
}
} // namespace Probe

TEST(LuaEnvTest, AFailingCallReportsItsTracebackFromEveryPlaceCppCallsFrom) {
    LuaEnv env;
    lua_State* L = env.State();
    // Fail is on the second line of the chunk, which gives the ":2:" in the expected messages;
    // calls counts how often it really ran.
    env.DoString("calls = 0\nfunction Fail(n) calls = calls + 1; error('failed ' .. n) end");
    // Numbers push on the direct path; a string argument takes the general one.
    auto direct = env.GetCallable<void(int)>("Fail");
    auto general = env.GetDelegate<void(std::string)>("Fail");
    std::vector<std::string> seen;
    Probe::run = [&] {
        // A failing call must put the stack back as it found it. A missing traceback or a moved
        // stack is appended to the message, so the one comparison with failed catches these as
        // well.
        const int top = lua_gettop(L);
        for (int k = 0; k < 2; ++k) {
            try {
                k == 0 ? direct(1) : general("2");
                seen.push_back("no error");
            } catch (const LuaException& e) {
                const bool traced = e.StackTrace().find("stack traceback:") != std::string::npos &&
                                    e.StackTrace().find("Fail") != std::string::npos;
                seen.push_back(e.Message() + (traced ? "" : " (no traceback)") +
                               (lua_gettop(L) == top ? "" : " (stack moved)"));
            }
        }
    };
    auto host = env.NewTable();
    host.Set("run", std::function<void()>([] { Probe::run(); }));
    env.Global().Set("Host", host);
    host = {};
    lua_pushcfunction(L, Probe::FromC);
    lua_setglobal(L, "probe");

    const std::vector<std::string> failed{"[string \"chunk\"]:2: failed 1", "[string \"chunk\"]:2: failed 2"};
    struct Case {
        const char* from;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"the top level",
         [] {
             Probe::run();
         }},
        {"a bound function",
         [&] {
             env.DoString("Host.run()");
         }},
        {"a C function given a C function",
         [&] {
             env.DoString("probe(print)");
         }},
        {"a finalizer",
         [&] {
             // Nothing refers to the new table once the chunk ends, so the full collection runs
             // its finalizer, and with it Host.run, at a known moment.
             env.DoString("setmetatable({}, { __gc = function() Host.run() end })");
             env.FullGc();
         }},
        {"a coroutine Lua resumed",
         [&] {
             // A coroutine has a stack of its own, so here the calls are made while another
             // lua_State than the main one is running.
             env.DoString("coroutine.wrap(function() probe(print) end)()");
         }},
    };
    for (const auto& c : cases) {
        seen.clear();
        c.call();
        EXPECT_EQ(seen, failed) << c.from;
    }
    EXPECT_EQ(lua_gettop(L), 1); // the handler alone
    // Five places with two calls each make 10, so every call reached Fail.
    EXPECT_EQ(env.Global().Get<int>("calls"), 10);

    // A finalizer run while the machine closes calls nothing; afterwards nothing is called either.
    env.DoString("keep = setmetatable({}, { __gc = function() Host.run() end })");
    // Dispose runs the finalizer of keep, which calls both delegates again. They return without
    // running Fail, so no exception is thrown and "no error" is noted twice.
    seen.clear();
    env.Dispose();
    EXPECT_EQ(seen, (std::vector<std::string>{"no error", "no error"}));
    direct(3);
    general("4");
    // The closure holds locals of this test by reference, so it must not stay in the global after
    // they are gone.
    Probe::run = nullptr;
}

TEST(LuaEnvTest, TablesReadAndWriteThroughMetamethodsAndTheirErrorsAreLuaExceptions) {
    LuaEnv env;
    auto t = env.NewTable();
    t.Set("n", 3);
    t.Set(1, std::string("first"));
    EXPECT_EQ(t.Get<int>("n"), 3);
    EXPECT_EQ(t.Get<std::string>(1), "first");
    EXPECT_EQ(t.Length(), 1);
    EXPECT_TRUE(t.ContainsKey("n"));
    EXPECT_FALSE(t.ContainsKey("m"));
    env.Global().Set("T", t);
    // Set only now, after the ContainsKey check for m: from here a missing key is answered by the
    // function, so x gives "x!" and boom raises an error.
    env.DoString("setmetatable(T, { __index = function(_, k) if k == 'boom' then error('no ' .. k) end "
                 "return k .. '!' end })");
    EXPECT_EQ(t.Get<std::string>("x"), "x!");
    EXPECT_THROW(t.Get<std::string>("boom"), LuaException);
    EXPECT_THROW(t.Get<int>("x"), Runtime::ArgumentException); // "x!" is no number
}

// Disposal with live delegates, the strict switch on and off, and references left behind: the
// machine closes whatever is still referenced, and what is left is inert.
TEST(LuaEnvDisposeTest, DisposeClosesTheMachineWithLiveDelegatesAndTheStrictSwitchReportsThem) {
    for (bool strict : {false, true}) {
        const int before = LuaEnv::OpenMachineCount();
        LuaEnv env;
        env.SetStrictDispose(strict);
        env.DoString("function F() return 1 end; T = { v = 1 }");
        auto f = env.GetDelegate<int()>("F");
        auto table = env.Global().Get<Lua::LuaTable>("T");
        EXPECT_EQ(LuaEnv::OpenMachineCount(), before + 1);
        // With the switch on, Dispose throws because f is still alive, but the machine is closed
        // all the same, so the checks that follow are the same for both rounds.
        if (strict)
            EXPECT_THROW(env.Dispose(), Runtime::InvalidOperationException);
        else
            env.Dispose();
        EXPECT_TRUE(env.IsDisposed()) << strict;
        EXPECT_EQ(LuaEnv::OpenMachineCount(), before);
        // Inert: the call does nothing and answers the empty value, the table reads as empty.
        EXPECT_EQ(f(), 0);
        EXPECT_FALSE(table.IsValid());
        EXPECT_EQ(table.Get<int>("v"), 0);
        table.Set("v", 5);
        EXPECT_EQ(table.Length(), 0);
        EXPECT_THROW(env.DoString("return 1"), Runtime::InvalidOperationException);
        env.Dispose(); // a second disposal does nothing
    }
}

TEST(LuaEnvDisposeTest, ADroppedMachineClosesAtOnceWhateverIsStillReferenced) {
    for (bool strict : {false, true}) {
        // Declared outside the block so that they outlive the environment and still refer to its
        // machine when it is dropped.
        std::function<int()> f;
        std::weak_ptr<Lua::Core> core;
        Lua::LuaTable table;
        const int before = LuaEnv::OpenMachineCount();
        {
            auto env = std::make_unique<LuaEnv>();
            env->SetStrictDispose(strict);
            env->DoString("function F() return 3 end; T = { v = 1 }");
            f = env->GetDelegate<int()>("F");
            table = env->Global().Get<Lua::LuaTable>("T");
            core = env->GetCore();
            EXPECT_EQ(f(), 3);
        } // dropped without Dispose
        EXPECT_EQ(LuaEnv::OpenMachineCount(), before) << strict;
        EXPECT_FALSE(table.IsValid());
        EXPECT_EQ(f(), 0);
        f = nullptr;
        table = {};
        // Once f and table have let go, nothing may keep the core alive; the weak_ptr sees this
        // without holding it itself.
        EXPECT_TRUE(core.expired());
    }
}

// A machine whose own object holds one of its callbacks (global -> C++ object -> delegate ->
// machine) is freed on disposal, and the object's callback stays inert afterwards.
TEST(LuaEnvDisposeTest, ACycleThroughACppObjectHoldingTheMachinesCallbackIsFreed) {
    struct Holder {
        std::function<int()> callback;
    };
    std::weak_ptr<Holder> held;
    const int before = LuaEnv::OpenMachineCount();
    {
        LuaEnv env;
        auto holder = std::make_shared<Holder>();
        held = holder;
        auto t = env.NewTable();
        // The closure owns holder and is stored in the Lua table, while holder receives a Lua
        // function in return; this closes the cycle, which reference counting alone would not
        // free.
        t.Set("keep", std::function<void(std::function<int()>)>(
                          [holder](std::function<int()> cb) { holder->callback = std::move(cb); }));
        env.Global().Set("Host", t);
        // The script keeps the C++ object (through the closure above) and hands it its callback.
        env.DoString("Host.keep(function() return 42 end)");
        EXPECT_EQ(holder->callback(), 42);
        env.Dispose();
        EXPECT_TRUE(env.IsDisposed());
        // The local holder still keeps the object alive here, so its callback can be called after
        // disposal and gives the empty value 0.
        EXPECT_EQ(holder->callback(), 0);
    }
    EXPECT_EQ(LuaEnv::OpenMachineCount(), before);
    // The local is gone, so the object can be freed only if the closure inside the machine was
    // released too.
    EXPECT_TRUE(held.expired());
}

TEST(LuaEnvDisposeTest, DisposeFromInsideALuaCallClosesWhenTheCallEnds) {
    auto env = std::make_shared<LuaEnv>();
    auto t = env->NewTable();
    // Dispose is called while DoString is still on the stack. Closing at once would pull the
    // machine from under the running chunk, so the closing has to wait until the chunk has
    // returned its 5.
    t.Set("dispose", std::function<void()>([&env] { env->Dispose(); }));
    env->Global().Set("Host", t);
    t = {};
    // The C++ callable above holds no Lua delegate; the chunk keeps running after the request.
    auto r = env->DoString("Host.dispose(); return 5");
    EXPECT_EQ(r.at(0).ToInt32(), 5);
    EXPECT_TRUE(env->IsDisposed());
}

} // namespace
