// The automation stand-in's command server on loopback: commands arrive in the component's update
// on the main thread, in order; bad lines are dropped; the server ends with its component.

#include "platform/automation/AutomationManager.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <tuple>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/runtime/MainThread.h"
#include "support/EngineHarness.h"

namespace {

using Automation::AutomationManager;
using Automation::AutomationSettings;

// A client socket connected to 127.0.0.1:port (-1 when it cannot connect).
int Connect(std::uint16_t port) {
    // The descriptor is owned here until it is returned, so a path that gives up has to close it
    // first.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Address and port go into the structure in network byte order, hence htonl and htons; with
    // host order on a little-endian machine the connect would go to another address and port.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    // From here the caller owns the descriptor and closes it; the tests do so once they have what
    // they need from the connection.
    return fd;
}

// Writes the whole text, since one send may take only part of it. MSG_NOSIGNAL turns a write to a
// closed connection into an error return; without it SIGPIPE would end the test process. A failed
// send just stops the loop, and the test notices by what does or doesn't arrive.
void Send(int fd, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

// Whether the peer closed the connection (read gives 0 or fails).
bool PeerClosed(int fd) {
    char byte;
    // MSG_DONTWAIT keeps this from blocking, so RunUntil can go on running frames between polls.
    // With nothing to read yet recv gives -1, and the answer is false for now.
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

using Received = std::tuple<std::string, std::string, std::string>;

class AutomationManagerTest : public Orbina::Testing::EngineTest {
protected:
    void SetUp() override {
        // Port 0 lets the system pick a free port, so runs side by side don't collide; BoundPort
        // tells which one it was. It has to be set before the component is added, as the server is
        // expected to listen right after that.
        AutomationSettings::Port = 0;
        object = Engine::GameObject::Create("Automation");
        manager = object->AddComponent<AutomationManager>();
        manager->OnCommandReceived +=
            [this](const std::string& g, const std::string& b, const std::string& a) {
                // The flag is and-ed with its old value, so a single call on another thread leaves
                // it false for the rest of the test.
                onMainThread = onMainThread && Runtime::MainThread::IsMainThread();
                received.emplace_back(g, b, a);
            };
        ASSERT_TRUE(manager->IsListening());
    }

    // Runs frames until at least count commands are in, or gives false at the limit of 10.
    // Sleeping instead would not help, because commands are delivered by the component's update.
    // Surplus commands pass here and show up in the comparison with received.
    bool WaitFor(std::size_t count) {
        return Harness().RunUntil([&] { return received.size() >= count; }, 10.0);
    }

    Engine::Ref<Engine::GameObject> object;
    Engine::Ref<AutomationManager> manager;
    std::vector<Received> received;
    bool onMainThread = true;
};

TEST_F(AutomationManagerTest, CommandsArriveInOrderOnTheMainThread) {
    const int fd = Connect(manager->BoundPort());
    ASSERT_GE(fd, 0);
    // Two commands in one write and one split across writes; a CR before the line end is dropped.
    Send(fd, R"({"group":"g1","button":"b1","arg":"x"})"
             "\n"
             R"({"group":"g2","button":"b2"})"
             "\r\n"
             R"({"group":"g3",)");
    // The third command has no line end yet, so only two can arrive; its first half has to be kept
    // until the rest comes.
    ASSERT_TRUE(WaitFor(2));
    Send(fd, R"("button":"b3","arg":"中文"})"
             "\n");
    ASSERT_TRUE(WaitFor(3));
    ::close(fd);
    // The second command has no arg, which arrives as an empty string. The non-ASCII arg must come
    // through unchanged.
    EXPECT_EQ(received, (std::vector<Received>{{"g1", "b1", "x"}, {"g2", "b2", ""}, {"g3", "b3", "中文"}}));
    EXPECT_TRUE(onMainThread);
}

TEST_F(AutomationManagerTest, BadLinesAreDroppedWithAWarningAndLaterOnesStillArrive) {
    const int fd = Connect(manager->BoundPort());
    ASSERT_GE(fd, 0);
    // Three lines fail in different ways: no JSON, JSON that is not an object, and a group that is
    // not a string. The fourth lacks button and arg, which is allowed and gives empty strings.
    Send(fd, "not json\n[1,2]\n{\"group\":5}\n{\"group\":\"ok\"}\n");
    ASSERT_TRUE(WaitFor(1));
    ::close(fd);
    EXPECT_EQ(received, (std::vector<Received>{{"ok", "", ""}}));
    int warnings = 0;
    for (const auto& line : Log()) {
        warnings += line.type == Engine::LogType::Warning &&
                    line.message.find("command dropped") != std::string::npos;
    }
    EXPECT_EQ(warnings, 3);
}

TEST_F(AutomationManagerTest, AnOverlongLineClosesItsConnection) {
    const int fd = Connect(manager->BoundPort());
    ASSERT_GE(fd, 0);
    // There is no line end in this text, so the length limit has to end the connection, not a
    // parse error.
    Send(fd, std::string(AutomationManager::kMaxLineBytes + 10, 'x'));
    EXPECT_TRUE(Harness().RunUntil([&] { return PeerClosed(fd); }, 10.0));
    ::close(fd);
    // The close and the log line are waited for separately, so it doesn't matter which of them
    // becomes visible first.
    EXPECT_TRUE(Harness().RunUntil([&] { return HasLog("longer than"); }, 10.0));
    EXPECT_TRUE(received.empty());
}

TEST_F(AutomationManagerTest, DestroyingTheComponentStopsTheServer) {
    // The port is read beforehand because the manager goes away with its object.
    const std::uint16_t port = manager->BoundPort();
    const int fd = Connect(port);
    ASSERT_GE(fd, 0);
    Engine::Object::DestroyImmediate(object);
    EXPECT_TRUE(Harness().RunUntil([&] { return PeerClosed(fd); }, 10.0));
    ::close(fd);
    // The open connection ended above; a refused new one shows that the listening socket is gone
    // as well.
    EXPECT_EQ(Connect(port), -1);
}

TEST(AutomationSettingsTest, TheServerListensOnLoopbackByDefault) {
    EXPECT_EQ(AutomationSettings::Address, "127.0.0.1");
}

TEST(AutomationSettingsTest, AnAddressThatIsNotNumericLeavesNoServer) {
    // This test brings its own harness, as the fixture's SetUp would fail on a server that doesn't
    // listen.
    Orbina::Testing::EngineHarness engine;
    AutomationSettings::Address = "localhost.example";
    AutomationSettings::Port = 0;
    auto object = Engine::GameObject::Create("Automation");
    auto manager = object->AddComponent<AutomationManager>();
    EXPECT_FALSE(manager->IsListening());
    EXPECT_TRUE(engine.HasLog("cannot listen", Engine::LogType::Error));
}

} // namespace
