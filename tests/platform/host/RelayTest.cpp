/*
 * Sends relay commands through the bridge and checks both ends: the raw HTTP that reaches a real
 * server on loopback, and the callback text that comes back to the engine. A command gets an
 * immediate reply saying whether it was accepted, while the server's answer arrives some frames
 * later, so cases step frames before they look at the receiver. The loopback server runs on its
 * own thread and shares its answer and its log of requests with the test under a mutex. A case
 * therefore sets the answer first, then sends the command, waits, and only then reads the
 * requests.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "HostTestSupport.h"
#include "platform/host/JavaHost.h"
#include "platform/java/Bridge.h"
#include "platform/java/JniTestSupport.h"
#include "platform/java/jni/JniBackend.h"
#include "support/EngineHarness.h"

namespace HostTests {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// A one-route HTTP server on loopback: answers every request with the set status and body and
// keeps what it received. With status 0 it reads the request and never answers.
class LoopbackServer {
public:
    // The socket listens before the constructor returns, so a client that connects at once waits
    // in the backlog even if the thread has not reached accept yet.
    LoopbackServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zero initialisation leaves the port at 0, which asks the system for a free one, so test
        // processes running side by side do not fight over a fixed port.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 8);
        // The port the system picked is known only after bind, so it is read back here for Base().
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started in the constructor body, when all members exist: thread_ is declared before the
        // mutex, answer and request list that Serve uses.
        thread_ = std::thread([this] { Serve(); });
    }
    // The flag is set first, so a silent connection ends at its next poll, at most about 50 ms
    // later. On Linux the shutdown wakes a blocked accept. The join must come before the members
    // go, because Serve uses them until it returns.
    ~LoopbackServer() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Sets the answer for requests read from now on, until the next call. Status and body change
    // under one lock, so a request cannot get the status of one case with the body of another.
    void Answer(int status, std::string body) {
        std::lock_guard lock(mutex_);
        status_ = status;
        body_ = std::move(body);
    }
    // Hands out a copy, so a test can inspect the requests while the server thread may still add
    // to its own list.
    std::vector<std::string> Requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    // Takes one connection at a time and one request per connection, so the order in requests_ is
    // the order of acceptance.
    void Serve() {
        while (!stop_) {
            int c = ::accept(fd_, nullptr, nullptr);
            // Accept fails once the destructor has shut the socket down, which is the normal way
            // out of the thread.
            if (c < 0)
                return;
            std::string in;
            char buf[4096];
            // Total bytes to expect, unknown (npos) until the blank line after the headers has
            // come in. With that blank line found at 100 and a Content-Length of 9, it becomes 100
            // + 4 + 9 = 113.
            std::size_t need = std::string::npos;
            while (need == std::string::npos || in.size() < need) {
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                // Zero means the client closed and a negative value an error; either way what came
                // so far is still recorded.
                if (n <= 0)
                    break;
                in.append(buf, static_cast<std::size_t>(n));
                std::size_t end = in.find("\r\n\r\n");
                if (end != std::string::npos && need == std::string::npos) {
                    std::size_t length = 0;
                    // The position must lie before the blank line, so the same words inside a body
                    // do not count. The 16 used below is the length of "Content-Length: ". Without
                    // that header the body length stays 0, as for a plain GET.
                    std::size_t at = in.find("Content-Length: ");
                    if (at != std::string::npos && at < end)
                        length = std::stoul(in.substr(at + 16));
                    need = end + 4 + length;
                }
            }
            std::string status, body;
            {
                // The request is stored before its answer is sent, so a test that has seen the
                // callback also finds the request. Copying status and body here keeps the lock off
                // during the send.
                std::lock_guard lock(mutex_);
                requests_.push_back(in);
                status = std::to_string(status_);
                body = body_;
            }
            if (status == "0") {
                // Silent until the client gives up (or the server stops).
                pollfd p{c, POLLIN, 0};
                // A poll result of 0 is a 50 ms timeout, which gives stop_ a chance to be seen.
                // Bytes that still arrive are read and dropped, and a recv of 0 means the client
                // closed, which ends the wait.
                while (!stop_ &&
                       (::poll(&p, 1, 50) == 0 || (p.revents & POLLIN && ::recv(c, buf, sizeof buf, 0) > 0)))
                    ;
                ::close(c);
                continue;
            }
            // The reason phrase is a fixed "X", so a message such as "HTTP 500" must come from the
            // status number alone.
            std::string out =
                "HTTP/1.1 " + status +
                " X\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\nConnection: close\r\n\r\n" + body;
            ::send(c, out.data(), out.size(), 0);
            ::close(c);
        }
    }

    int fd_ = -1;
    int port_ = 0;
    // Atomic because the destructor sets it while Serve reads it without the mutex.
    std::atomic<bool> stop_{false};
    std::thread thread_;
    // Guards status_, body_ and requests_.
    std::mutex mutex_;
    int status_ = 200;
    std::string body_ = "{}";
    std::vector<std::string> requests_;
};

// The relay over the desktop host ("Desktop") and over the Java host in a Java VM ("Jni").
class RelayTest : public Orbina::Testing::EngineTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        Start("");
        receiver = MakeReceiver();
    }
    // The hosts go while the bridge still has its backend, which is removed last. The server, a
    // member of the fixture, outlives both.
    void TearDown() override {
        javaHost.reset();
        host.reset();
        Java::Bridge::SetBackend(nullptr);
    }
    // GetParam() is a C string; the string_view makes this compare the text and not the pointers.
    bool IsJni() const { return std::string_view(GetParam()) == "Jni"; }
    // (Re)installs the case's host serving below <server>/srv, with these more settings keys.
    void Start(const std::string& moreSettings) {
        // Dropped first because assigning over it would destroy the old host only after the new
        // one had been installed.
        javaHost.reset();
        const std::string settings = R"({"baseUrl": ")" + server.Base() + R"(/srv")" +
                                     (moreSettings.empty() ? "" : ", ") + moreSettings + "}";
        if (IsJni()) {
            Java::Bridge::SetBackend(JavaTests::TestJvm());
            javaHost = Host::JavaHost::Install(settings);
        } else {
            host = Host::DesktopHost::Create(Host::HostSettings::Parse(settings));
            host->SetRecording(true);
            host->Install();
        }
    }

    // Builds the JSON argument of a relay command. Headers and body go in unquoted, so callers
    // pass a finished JSON value: null, or a string that itself holds escaped JSON text. The
    // method also names the body's key, "get" giving "get_params". The callback key "k-1" returns
    // as the key around the answer.
    static std::string Map(const std::string& method, const std::string& url, const std::string& headers,
                           const std::string& body, const std::string& object = "NativePluginEventHandler") {
        return R"({"url":")" + url + R"(","headers":)" + headers + R"(,")" + method + R"(_params":)" + body +
               R"(,"callback_obj":")" + object +
               R"(","callback_method":"SERVER_DATA_EXCHANGE_CALLBACK","callback_key":"k-1"})";
    }
    // Frames until the host's answer came (bounded: the relay answers from its own thread, and a
    // Java VM under load may take a while to make its first connection).
    bool WaitForAnswer() {
        // The deadline only bounds a failing run; the loop ends at the first answer. An answer
        // left from an earlier command would end it at once, so the list must be empty beforehand.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (receiver->got->empty() && std::chrono::steady_clock::now() < deadline) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return !receiver->got->empty();
    }

    // Declared first, so its port is known when SetUp calls Start, and it is destroyed after the
    // hosts.
    LoopbackServer server;
    // Set only in the "Desktop" runs, javaHost only in the "Jni" runs; a case can test this
    // pointer for checks that need the desktop record.
    std::shared_ptr<Host::DesktopHost> host;
    std::unique_ptr<Host::JavaHost> javaHost;
    std::shared_ptr<CallbackReceiver> receiver;
};

INSTANTIATE_TEST_SUITE_P(Hosts, RelayTest, ::testing::Values("Desktop", "Jni"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(RelayTest, AGetIsRelayedAndAnsweredThroughTheServerCallback) {
    server.Answer(200, R"({"resultCode":0,"resultMessage":"ok","data":[1,2]})");
    std::string url = server.Base() + "/srv/MosaixPackage/Get?k=a%20b&n=1";
    // Acceptance comes back at once with empty data; the server's own answer follows through the
    // callback, passed on unchanged because it is a JSON object.
    EXPECT_EQ(Command("orbina://base/getRequest?" + Map("get", url, R"("{\"X-App\":\"hub\"}")", R"("{}")")),
              R"({"status":1,"message":"","data":""})");
    ASSERT_TRUE(WaitForAnswer());
    EXPECT_THAT(*receiver->got,
                ElementsAre(R"(SERVER:{"k-1":{"resultCode":0,"resultMessage":"ok","data":[1,2]}})"));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The query keeps its %20: the URL is neither decoded nor encoded a second time on the way.
    EXPECT_THAT(requests[0], testing::StartsWith("GET /srv/MosaixPackage/Get?k=a%20b&n=1 HTTP/1.1\r\n"));
    EXPECT_THAT(requests[0], HasSubstr("\r\nX-App: hub\r\n"));
    if (host) {
        EXPECT_EQ(host->Callbacks().at(0).method, "SERVER_DATA_EXCHANGE_CALLBACK");
    }
}

TEST_P(RelayTest, HeadersThatCouldSplitTheRequestAreLeftOut) {
    // The values are escaped twice, as JSON text inside a JSON string: \\r\\n here becomes \r\n in
    // the inner text and a real line break once that is parsed.
    const std::string headers =
        R"("{\"X-Ok\":\"1\",\"X-Bad\":\"a\\r\\nInjected: 1\",\"X-Nul\":\"a\\u0000b\",)"
        R"(\"Bad Name\":\"x\",\"X-Lf\":\"a\\nInjected: 2\"}")";
    Command("orbina://base/getRequest?" + Map("get", server.Base() + "/srv/a", headers, R"("{}")"));
    ASSERT_TRUE(WaitForAnswer());
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // A bad header does not refuse the request. It is dropped whole, name and value, and the good
    // one beside it still goes out.
    EXPECT_THAT(requests[0], HasSubstr("\r\nX-Ok: 1\r\n"));
    for (const char* gone : {"Injected", "X-Bad", "X-Nul", "Bad Name", "X-Lf"})
        EXPECT_THAT(requests[0], Not(HasSubstr(gone)));
}

// What went wrong on the way is told in the host's own words; the status is the same.
TEST_P(RelayTest, AServerThatDoesNotAnswerInTimeGivesAFailureEnvelope) {
    // Replaces the host from SetUp by one that gives up after a second, well inside the 30 seconds
    // of WaitForAnswer.
    Start(R"("relayTimeoutSeconds": 1)");
    server.Answer(0, "");
    Command("orbina://base/getRequest?" + Map("get", server.Base() + "/srv/a", "null", R"("{}")"));
    ASSERT_TRUE(WaitForAnswer());
    ASSERT_EQ(receiver->got->size(), 1u);
    EXPECT_THAT(receiver->got->at(0), testing::StartsWith(R"(SERVER:{"k-1":{"status":999,"message":")"));
}

TEST_P(RelayTest, APostCarriesItsJsonBody) {
    server.Answer(200, R"([true])");
    EXPECT_EQ(Command("orbina://base/postRequest?" +
                      Map("post", server.Base() + "/srv/api", "null", R"("{\"a\":\"b\"}")")),
              R"({"status":1,"message":"","data":""})");
    ASSERT_TRUE(WaitForAnswer());
    // An answer that is no object comes wrapped in a status envelope.
    EXPECT_THAT(*receiver->got, ElementsAre(R"(SERVER:{"k-1":{"status":1,"message":"","data":[true]}})"));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_THAT(requests[0], testing::StartsWith("POST /srv/api HTTP/1.1\r\n"));
    EXPECT_THAT(requests[0], HasSubstr("Content-Type: application/json\r\n"));
    // The body arrives with one layer of escaping removed, as the nine bytes {"a":"b"}.
    EXPECT_THAT(requests[0], testing::EndsWith("\r\n\r\n{\"a\":\"b\"}"));
}

TEST_P(RelayTest, ServerFailuresBecomeFailureEnvelopes) {
    struct Case {
        int status;
        const char* body;
        const char* envelope;
    };
    // An HTTP error keeps its own status even when the body is valid JSON, as in the 500 case. A
    // 200 whose body cannot be parsed gets 999 instead.
    const Case cases[] = {
        {500, "{}", R"({"status":500,"message":"HTTP 500"})"},
        {200, "<html>", R"({"status":999,"message":"the server's answer is not JSON"})"},
        // Answers are read strictly: a trailing comma or text after the value is no JSON.
        {200, R"({"status":1,"data":2,})", R"({"status":999,"message":"the server's answer is not JSON"})"},
        {200, "1.2.3", R"({"status":999,"message":"the server's answer is not JSON"})"},
        // Redirects are not followed: they could leave the configured server.
        {302, "{}", R"({"status":302,"message":"HTTP 302"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Without this the answer of the previous case would satisfy WaitForAnswer before the new
        // one came.
        receiver->got->clear();
        server.Answer(c.status, c.body);
        Command("orbina://base/getRequest?" + Map("get", server.Base() + "/srv/a", "null", R"("{}")"));
        ASSERT_TRUE(WaitForAnswer());
        EXPECT_THAT(*receiver->got, ElementsAre(std::string("SERVER:{\"k-1\":") + c.envelope + "}"));
    }
}

TEST_P(RelayTest, RequestsOffTheConfiguredServerOrToOtherReceiversAreRefused) {
    struct Case {
        std::string map;
        const char* why;
    };
    // The "/srvX/a" case shows that a plain prefix match on ".../srv" is not enough: the base path
    // has to end at a slash.
    const Case cases[] = {
        {Map("get", server.Base() + "/other/a", "null", R"("{}")"),
         "the URL is not on the configured server"},
        {Map("get", server.Base() + "/srvX/a", "null", R"("{}")"), "the URL is not on the configured server"},
        {Map("get", "file:///etc/passwd", "null", R"("{}")"), "the URL is not on the configured server"},
        {Map("get", server.Base() + "/srv/a", "null", R"("{}")", "Boot"), "unknown callback"},
        {Map("get", server.Base() + "/srv/a", R"("{nope")", R"("{}")"), "the headers are not JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        // A refusal is told in the command's own reply, with status 0 and the reason, and not
        // through the callback.
        EXPECT_EQ(Command("orbina://base/getRequest?" + c.map),
                  std::string(R"({"status":0,"message":"request refused: )") + c.why + R"(","data":""})");
    }
    // A few frames give a wrongly scheduled callback the chance to show up before the lists are
    // checked for being empty.
    StepFrames(3);
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(receiver->got->empty());
}

} // namespace
} // namespace HostTests
