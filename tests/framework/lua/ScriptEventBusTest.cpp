// The event bus as scripts use it: handlers are Lua functions, known again by the function itself.

#include <gtest/gtest.h>

#include "LuaHostFixture.h"

namespace LuaHostTests {
namespace {

using Orbina::Modules::EventListener::CustomEventListener;

class ScriptEventBusTest : public LuaHostTest {
protected:
    void SetUp() override {
        LuaHostTest::SetUp();
        CustomEventListener::Clear(true);
    }
    void TearDown() override {
        CustomEventListener::Clear(true);
        LuaHostTest::TearDown();
    }
    // Runs `chunk` in the host's machine and gives back the global "got" (what the handlers saw).
    std::string Run(const std::string& chunk) {
        Env()->DoString(chunk);
        return Global("got");
    }
};

TEST_F(ScriptEventBusTest, LuaHandlersAreAddedRunAndRemovedByTheFunctionItself) {
    BootScripts();
    Run(R"(
        Bus = CS.Orbina.Modules.EventListener.CustomEventListener
        got = ''
        function onLocal(arg) got = got .. 'l:' .. tostring(arg) .. ';' end
        function onGlobal(arg) got = got .. 'g:' .. tostring(arg) .. ';' end
        Bus.AddEventListener('e', onGlobal, true)
        Bus.AddEventListener('e', onLocal)
        Bus.AddEventListener('e', onLocal)
    )");
    struct Step {
        const char* chunk;       // run before the dispatch; "" for none
        const char* dispatchArg; // nullptr: a dispatch from Lua without an argument
        const char* got;
        bool has;
    } steps[] = {
        // Local before Global, a handler added twice runs twice.
        {"", "x", "l:x;l:x;g:x;", true},
        {"", nullptr, "l:nil;l:nil;g:nil;", true},
        // Another function with the same body is another handler: nothing goes.
        {"Bus.RemoveEventListener('e', function(arg) got = got .. 'l:' end)", "y", "l:y;l:y;g:y;", true},
        // The Global handler is not in the Local group.
        {"Bus.RemoveEventListener('e', onGlobal)", "z", "l:z;l:z;g:z;", true},
        // One removal takes both entries of the function.
        {"Bus.RemoveEventListener('e', onLocal)", "w", "g:w;", true},
        {"Bus.RemoveEventListener('e', onGlobal, true)", "v", "", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.chunk);
        std::string chunk = std::string(s.chunk) + "\ngot = ''\n";
        if (!s.dispatchArg)
            chunk += "Bus.DispatchEvent('e')";
        Run(chunk);
        if (s.dispatchArg)
            CustomEventListener::DispatchEvent("e", s.dispatchArg);
        EXPECT_EQ(Global("got"), s.got);
        EXPECT_EQ(CustomEventListener::HasEventListener("e"), s.has);
        EXPECT_EQ(Run("got = tostring(Bus.HasEventListener('e'))"), s.has ? "true" : "false");
    }
}

TEST_F(ScriptEventBusTest, ALuaHandlerErrorEndsTheDispatchAndReachesTheDispatcher) {
    BootScripts();
    Run(R"(
        Bus = CS.Orbina.Modules.EventListener.CustomEventListener
        got = ''
        Bus.AddEventListener('e', function(arg) error('handler broke on ' .. arg) end)
        Bus.AddEventListener('e', function(arg) got = got .. 'after;' end)
        Bus.AddEventListener('e', function(arg) got = got .. 'global;' end, true)
    )");
    try {
        CustomEventListener::DispatchEvent("e", "x");
        ADD_FAILURE() << "the dispatch did not raise";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("handler broke on x"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Global("got"), "");
    // The bus keeps its entries; a script's own dispatch fails in the script.
    EXPECT_TRUE(CustomEventListener::HasEventListener("e"));
    EXPECT_EQ(Run("local ok, err = pcall(Bus.DispatchEvent, 'e', 'y')\ngot = tostring(ok)"), "false");
}

} // namespace
} // namespace LuaHostTests
