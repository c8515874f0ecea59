// The UI-automation hook with a real Lua host and the automation stand-in's server on loopback:
// commands reach ob.Cheat.onCommandReceived once the game runs, and are dropped otherwise.

#include "modules/devtools/AirTest.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "../../framework/lua/LuaHostFixture.h"
#include "modules/devtools/DVDebuggerManager.h"
#include "platform/automation/AutomationManager.h"
#include "platform/console/ConsoleOptions.h"
#include "platform/console/DebugConsole.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneManager.h"

namespace {

using LuaHostTests::LunexManager;
using Orbina::Modules::AirTest;

// Sends commands over a loopback socket to the listener and reads back what the Lua handler stored
// in the global "got". StartGame boots a script with the handler, Initialize makes the listener,
// and Send writes to it; the command arrives during later frames, so the cases step until "got" is
// filled. Two cases call AirTest::OnCommandReceived directly and can check right after the call.
// The listener's port setting is static and must be set before Initialize.
class AirTestTest : public LuaHostTests::LuaHostTest {
protected:
    void SetUp() override {
        LuaHostTest::SetUp();
        // Port 0 lets the system pick a free port, so runs side by side don't collide; Send asks
        // the listener for the real number.
        Automation::AutomationSettings::Port = 0;
    }
    // Script buttons call into this case's Lua machine, which goes with the case.
    void TearDown() override {
        // The buttons go before the base class ends the Lua machine, so no callback is left
        // holding a function of a machine that is gone.
        Console::ConsoleOptions::Clear();
        LuaHostTest::TearDown();
    }

    // Sends one command line to the listener.
    void Send(const std::string& line) {
        // A failing ASSERT in this helper returns from Send only; the case goes on to its next
        // line.
        ASSERT_TRUE(AirTest::Instance());
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(AirTest::Instance()->BoundPort());
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        // The newline ends the command, so a line holding a newline of its own carries two
        // commands.
        const std::string text = line + "\n";
        // MSG_NOSIGNAL turns a connection closed by the other side into a failed send, where
        // SIGPIPE would end the whole test process.
        ASSERT_EQ(::send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
        ::close(fd);
    }

    // Boots the Lua game with a handler that records its arguments in the global "got".
    void StartGame(const std::string& handler = "function(g, b, a) got = g .. '|' .. b .. '|' .. a end") {
        // Booting the host starts its game.
        BootScripts("ob = { Cheat = { onCommandReceived = " + handler + " } }\n");
        ASSERT_TRUE(Host().HasGameStart());
    }

    // Cases wait for this to become non-empty, so a handler has to store some text for the wait to
    // end.
    std::string Got() { return Env()->Global().Get<std::string>("got"); }
};

TEST_F(AirTestTest, ACommandReachesTheGamesLuaHandler) {
    StartGame();
    AirTest::Initialize();
    Send(R"({"group":"menu","button":"play","arg":"1"})");
    ASSERT_TRUE(Harness().RunUntil([&] { return !Got().empty(); }, 10.0));
    EXPECT_EQ(Got(), "menu|play|1");
}

TEST_F(AirTestTest, TheListenerIsMadeOnceAndSurvivesSceneLoads) {
    AirTest::Initialize();
    const auto first = AirTest::Instance();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->IsListening());
    EXPECT_EQ(first->GameObject()->Name(), AirTest::kListenerName);
    AirTest::Initialize();
    EXPECT_EQ(AirTest::Instance(), first);
    // The scene is empty, so nothing in it could make a listener anew.
    Engine::SceneManager::RegisterScene("Other", [](Engine::Scene&) {});
    Engine::SceneManager::LoadScene("Other");
    StepFrames(3);
    // `first` turns false once its listener is destroyed, as the forced Initialize below shows, so
    // this proves the scene load left it alive.
    EXPECT_TRUE(first);
    // Forced: a new listener, the old one gone; a command still reaches Lua once.
    AirTest::Initialize(true);
    EXPECT_NE(AirTest::Instance(), first);
    EXPECT_FALSE(first);
    // The handler appends, so a command delivered twice would read "gg"; `or ''` covers the first
    // call, when got is still nil.
    StartGame("function(g) got = (got or '') .. g end");
    Send(R"({"group":"g"})");
    ASSERT_TRUE(Harness().RunUntil([&] { return !Got().empty(); }, 10.0));
    // These extra frames give a second delivery time to show up.
    StepFrames(3);
    EXPECT_EQ(Got(), "g");
}

TEST_F(AirTestTest, WithoutTheLuaHostACommandIsDropped) {
    ASSERT_FALSE(LunexManager::IsInit);
    AirTest::OnCommandReceived("g", "b", "a");
    // A command must not start the Lua host by itself.
    EXPECT_FALSE(LunexManager::IsInit);
    EXPECT_EQ(Harness().CountLog(Engine::LogType::Error), 0);
}

TEST_F(AirTestTest, AMissingHandlerDropsTheCommandSilently) {
    BootScripts();
    // Each script breaks the lookup one level further on: no ob, no Cheat, a Cheat that is not a
    // table, a handler that is not a function.
    for (const char* ob :
         {"ob = nil", "ob = {}", "ob = { Cheat = 5 }", "ob = { Cheat = { onCommandReceived = 1 } }"}) {
        SCOPED_TRACE(ob);
        Env()->DoString(ob);
        // Clearing after DoString leaves only the command's own messages to count.
        Harness().ClearLog();
        AirTest::OnCommandReceived("g", "b", "a");
        EXPECT_EQ(CountLog("LUA:"), 0);
        EXPECT_EQ(Harness().CountLog(Engine::LogType::Error), 0);
    }
}

TEST_F(AirTestTest, AFailingHandlerIsLoggedAndTheNextCommandStillArrives) {
    // The error is raised before got is assigned, so the wait below can end only through the good
    // command.
    StartGame("function(g) if g == 'bad' then error('handler broke') end got = g end");
    AirTest::Initialize();
    // Both commands leave in one send, so the listener has to split what it receives at the
    // newline.
    Send(R"({"group":"bad"})"
         "\n"
         R"({"group":"good"})");
    ASSERT_TRUE(Harness().RunUntil([&] { return !Got().empty(); }, 10.0));
    EXPECT_EQ(Got(), "good");
    EXPECT_EQ(CountLog("LUA: "), 1);
    EXPECT_EQ(CountLog("handler broke"), 1);
}

TEST_F(AirTestTest, ScriptsAddConsoleButtonsThatCallThemBack) {
    BootScripts();
    // `option` is local to the chunk, while `category` is a global, which is how the C++ side can
    // read it below.
    Env()->DoString(R"(
        local manager = CS.Orbina.Modules.DVDebugger.DVDebuggerManager
        manager.Init()
        local option = manager.FromMethod("Lua button", function() got = "pressed" end)
        category = option.category
        manager.FromMethod("Sorted", function() end, "Tools", 3)
    )");
    EXPECT_EQ(Env()->Global().Get<std::string>("category"), "Default");
    ASSERT_TRUE(Console::ConsoleOptions::Press("Default", "Lua button"));
    EXPECT_EQ(Got(), "pressed");
    const auto tools = Console::ConsoleOptions::Actions("Tools");
    ASSERT_EQ(tools.size(), 1u);
    // The fourth argument given in Lua arrives as the priority.
    EXPECT_EQ(tools[0].priority, 3);
    EXPECT_TRUE(Console::DebugConsole::Current());
}

} // namespace
