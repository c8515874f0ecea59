#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "HostTestSupport.h"
#include "platform/java/Bridge.h"
#include "support/EngineHarness.h"

namespace HostTests {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A one-route HTTP server on loopback: answers every request with the set status and body and
// keeps what it received.
class LoopbackServer {
public:
    LoopbackServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 8);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackServer() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void Answer(int status, std::string body) {
        std::lock_guard lock(mutex_);
        status_ = status;
        body_ = std::move(body);
    }
    std::vector<std::string> Requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void Serve() {
        while (!stop_) {
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0)
                return;
            std::string in;
            char buf[4096];
            std::size_t need = std::string::npos;
            while (need == std::string::npos || in.size() < need) {
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                in.append(buf, static_cast<std::size_t>(n));
                std::size_t end = in.find("\r\n\r\n");
                if (end != std::string::npos && need == std::string::npos) {
                    std::size_t length = 0;
                    std::size_t at = in.find("Content-Length: ");
                    if (at != std::string::npos && at < end)
                        length = std::stoul(in.substr(at + 16));
                    need = end + 4 + length;
                }
            }
            std::string status, body;
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(in);
                status = std::to_string(status_);
                body = body_;
            }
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
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    int status_ = 200;
    std::string body_ = "{}";
    std::vector<std::string> requests_;
};

class RelayTest : public Orbina::Testing::EngineTest {
protected:
    void SetUp() override {
        host = Host::DesktopHost::Create(
            Host::HostSettings::Parse(R"({"baseUrl": ")" + server.Base() + R"(/srv"})"));
        host->SetRecording(true);
        host->Install();
        receiver = MakeReceiver();
    }
    void TearDown() override { Java::Bridge::SetBackend(nullptr); }

    static std::string Map(const std::string& method, const std::string& url, const std::string& headers,
                           const std::string& body, const std::string& object = "NativePluginEventHandler") {
        return R"({"url":")" + url + R"(","headers":)" + headers + R"(,")" + method + R"(_params":)" + body +
               R"(,"callback_obj":")" + object +
               R"(","callback_method":"SERVER_DATA_EXCHANGE_CALLBACK","callback_key":"k-1"})";
    }
    // Frames until the host's answer came (bounded: the relay answers from its own thread).
    bool WaitForAnswer() {
        for (int i = 0; i < 5000 && receiver->got->empty(); ++i) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return !receiver->got->empty();
    }

    LoopbackServer server;
    std::shared_ptr<Host::DesktopHost> host;
    std::shared_ptr<CallbackReceiver> receiver;
};

TEST_F(RelayTest, AGetIsRelayedAndAnsweredThroughTheServerCallback) {
    server.Answer(200, R"({"resultCode":0,"resultMessage":"ok","data":[1,2]})");
    std::string url = server.Base() + "/srv/MosaixPackage/Get?k=a%20b&n=1";
    EXPECT_EQ(Command("orbina://base/getRequest?" + Map("get", url, R"("{\"X-App\":\"hub\"}")", R"("{}")")),
              R"({"status":1,"message":"","data":""})");
    ASSERT_TRUE(WaitForAnswer());
    EXPECT_THAT(*receiver->got,
                ElementsAre(R"(SERVER:{"k-1":{"resultCode":0,"resultMessage":"ok","data":[1,2]}})"));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_THAT(requests[0], testing::StartsWith("GET /srv/MosaixPackage/Get?k=a%20b&n=1 HTTP/1.1\r\n"));
    EXPECT_THAT(requests[0], HasSubstr("\r\nX-App: hub\r\n"));
    EXPECT_EQ(host->Callbacks().at(0).method, "SERVER_DATA_EXCHANGE_CALLBACK");
}

TEST_F(RelayTest, APostCarriesItsJsonBody) {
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
    EXPECT_THAT(requests[0], testing::EndsWith("\r\n\r\n{\"a\":\"b\"}"));
}

TEST_F(RelayTest, ServerFailuresBecomeFailureEnvelopes) {
    struct Case {
        int status;
        const char* body;
        const char* envelope;
    };
    const Case cases[] = {
        {500, "{}", R"({"status":500,"message":"HTTP 500"})"},
        {200, "<html>", R"({"status":999,"message":"the server's answer is not JSON"})"},
        // Answers are read strictly: a trailing comma or text after the value is no JSON.
        {200, R"({"status":1,"data":2,})", R"({"status":999,"message":"the server's answer is not JSON"})"},
        {200, "1.2.3", R"({"status":999,"message":"the server's answer is not JSON"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        receiver->got->clear();
        server.Answer(c.status, c.body);
        Command("orbina://base/getRequest?" + Map("get", server.Base() + "/srv/a", "null", R"("{}")"));
        ASSERT_TRUE(WaitForAnswer());
        EXPECT_THAT(*receiver->got, ElementsAre(std::string("SERVER:{\"k-1\":") + c.envelope + "}"));
    }
}

TEST_F(RelayTest, RequestsOffTheConfiguredServerOrToOtherReceiversAreRefused) {
    struct Case {
        std::string map;
        const char* why;
    };
    const Case cases[] = {
        {Map("get", server.Base() + "/other/a", "null", R"("{}")"),
         "the URL is not on the configured server"},
        {Map("get", server.Base() + "/srvX/a", "null", R"("{}")"), "the URL is not on the configured server"},
        {Map("get", "file:///etc/passwd", "null", R"("{}")"), "the URL is not on the configured server"},
        {Map("get", server.Base() + "/srv/a", "null", R"("{}")", "Boot"), "unknown callback"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        EXPECT_EQ(Command("orbina://base/getRequest?" + c.map),
                  std::string(R"({"status":0,"message":"request refused: )") + c.why + R"(","data":""})");
    }
    StepFrames(3);
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(receiver->got->empty());
}

} // namespace
} // namespace HostTests
