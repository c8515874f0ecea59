// Engine web requests against real servers on loopback started by the tests.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "StoreFixture.h"
#include "platform/engine/networking/WebRequest.h"
#include "support/NginxServer.h"

namespace StoreTesting {

using Engine::Networking::WebRequest;

namespace {

int FreePort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

bool Accepts(int port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

// A server process started in `dir`, stopped (by its own pid) when this goes.
class Server {
public:
    Server(const fs::path& dir, std::vector<std::string> args, int port) {
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(dir.c_str()) != 0) {
                _exit(127);
            }
            std::vector<char*> argv;
            for (auto& a : args) {
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        for (int i = 0; i < 200 && !Accepts(port); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    ~Server() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
};

class WebRequestTest : public Orbina::Testing::EngineTest {
protected:
    // Steps frames (with a short pause, as a real peer answers in wall time) until done.
    void RunUntilDone(const std::shared_ptr<WebRequest>& request) {
        for (int i = 0; i < 2000 && !request->IsDone(); ++i) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(request->IsDone());
    }
};

} // namespace

TEST_F(WebRequestTest, GetsIntoMemoryAndReportsNotFound) {
    auto dir = Harness().Root() / "www";
    std::string body(100000, 'x');
    WriteFile(dir / "data.bin", body);
    int port = FreePort();
    Server server(dir, {"python3", "-m", "http.server", std::to_string(port), "--bind", "127.0.0.1"}, port);
    std::string base = "http://127.0.0.1:" + std::to_string(port);

    auto ok = WebRequest::Get(base + "/data.bin");
    ok->SetTimeout(30);
    auto op = ok->SendWebRequest();
    EXPECT_FALSE(op->IsDone());
    EXPECT_FLOAT_EQ(ok->DownloadProgress(), 0.0f);
    RunUntilDone(ok);
    EXPECT_EQ(ok->GetResult(), WebRequest::Result::Success);
    EXPECT_EQ(ok->Error(), "");
    EXPECT_EQ(ok->ResponseCode(), 200);
    EXPECT_TRUE(ok->DownloadHandler()->IsDone());
    EXPECT_EQ(ok->DownloadHandler()->Data(), body);
    EXPECT_TRUE(op->IsDone());
    EXPECT_FLOAT_EQ(op->Progress(), 1.0f);

    auto missing = WebRequest::Get(base + "/none.txt");
    missing->SendWebRequest();
    RunUntilDone(missing);
    EXPECT_EQ(missing->GetResult(), WebRequest::Result::ProtocolError);
    EXPECT_EQ(missing->ResponseCode(), 404);
    EXPECT_EQ(missing->Error().rfind("HTTP/1.0 404", 0), 0u) << missing->Error();
    EXPECT_EQ(WebRequest::RunningCount(), 0);
}

TEST_F(WebRequestTest, SelfSignedTlsServerIsRefused) {
    auto dir = Harness().Root() / "tls";
    fs::create_directories(dir);
    ASSERT_EQ(
        std::system(("cd '" + dir.string() +
                     "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 1 "
                     "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1")
                        .c_str()),
        0);
    int port = FreePort();
    Server server(dir,
                  {"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert", "cert.pem",
                   "-key", "key.pem", "-www", "-quiet"},
                  port);
    auto request = WebRequest::Get("https://127.0.0.1:" + std::to_string(port) + "/");
    request->SendWebRequest();
    RunUntilDone(request);
    EXPECT_EQ(request->GetResult(), WebRequest::Result::ConnectionError);
    EXPECT_EQ(request->Error(), "The secure connection could not be made");
    EXPECT_TRUE(request->DownloadHandler()->Data().empty());
}

TEST_F(WebRequestTest, RedirectsStopAfterTenHops) {
    Orbina::Testing::NginxServer server;
    auto ten = WebRequest::Get(server.Url("/hops/10"));
    auto eleven = WebRequest::Get(server.Url("/hops/11"));
    ten->SendWebRequest();
    eleven->SendWebRequest();
    RunUntilDone(ten);
    RunUntilDone(eleven);
    EXPECT_EQ(ten->GetResult(), WebRequest::Result::Success);
    EXPECT_EQ(ten->DownloadHandler()->Data(), "arrived");
    EXPECT_EQ(eleven->GetResult(), WebRequest::Result::ConnectionError);
    EXPECT_EQ(eleven->Error(), "Too many redirects");
}

TEST_F(WebRequestTest, OnlyHttpAndHttpsAreAllowed) {
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://x", "", "httpx://a"}) {
        EXPECT_THROW(WebRequest::Get(url), Runtime::ArgumentException) << url;
    }
    EXPECT_NO_THROW(WebRequest::Get("HTTPS://example.invalid/"));
}

TEST_F(WebRequestTest, ConnectionFailuresHaveAnErrorText) {
    int port = FreePort(); // nothing listens there
    auto request = WebRequest::Get("http://127.0.0.1:" + std::to_string(port) + "/");
    auto op = request->SendWebRequest();
    RunUntilDone(request);
    EXPECT_EQ(request->Error(), "The host could not be reached");
    EXPECT_TRUE(op->IsDone());
    EXPECT_THROW(request->SendWebRequest(), Runtime::InvalidOperationException);
}

TEST_F(WebRequestTest, AbortEndsARunningRequest) {
    auto dir = Harness().Root() / "www";
    fs::create_directories(dir);
    int port = FreePort();
    auto request = WebRequest::Get("http://127.0.0.1:" + std::to_string(port) + "/");
    {
        // A listener that never answers.
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        listen(s, 4);
        request->SendWebRequest();
        StepFrames(3);
        EXPECT_FALSE(request->IsDone());
        request->Abort();
        close(s);
    }
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->Error(), "The request was aborted");
    EXPECT_TRUE(request->DownloadHandler()->IsDone());
}

} // namespace StoreTesting
