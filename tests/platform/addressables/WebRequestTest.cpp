// Engine web requests against real servers on loopback started by the tests.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "StoreFixture.h"
#include "platform/engine/networking/WebRequest.h"
#include "support/NginxServer.h"

namespace StoreTesting {

using Engine::Networking::WebRequest;

namespace {

// A TCP socket bound to a free loopback port for as long as it lives, so no other process can take
// the port: connections to it are refused until Listen(), after which they wait unanswered.
class LoopbackSocket {
public:
    // Port 0 in the zeroed address lets the kernel pick a free port, and getsockname then
    // overwrites the same struct with the real one. If any step fails, port_ stays 0, which
    // Bound() reports, so check that before using Url().
    LoopbackSocket() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
            port_ = ntohs(a.sin_port);
        }
    }
    ~LoopbackSocket() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    // The object owns its descriptor; a copy would close the same number a second time, perhaps
    // after it had been reused.
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    bool Bound() const { return port_ != 0; }
    // Nothing calls accept(): the kernel completes the handshake from the backlog, so a client
    // connects and then gets no reply.
    bool Listen() { return listen(fd_, 4) == 0; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    int fd_ = -1;
    int port_ = 0;
};

class WebRequestTest : public Orbina::Testing::EngineTest {
protected:
    // Steps frames (with a short pause, as a real peer answers in wall time) until done.
    void RunUntilDone(const std::shared_ptr<WebRequest>& request) {
        // The bound keeps a stuck request from hanging the test run: 2000 frames with pauses of at
        // least 2 ms allow 4 seconds or more before the assertion below fails.
        for (int i = 0; i < 2000 && !request->IsDone(); ++i) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(request->IsDone());
    }
};

} // namespace

TEST_F(WebRequestTest, GetsIntoMemoryAndReportsNotFound) {
    Orbina::Testing::NginxServer server;
    const std::string body = Orbina::Testing::ReadFileBytes(server.WriteFile("data.bin", 100000));
    ASSERT_EQ(body.size(), 100000u);

    auto ok = WebRequest::Get(server.Url("/files/data.bin"));
    ok->SetTimeout(30);
    auto op = ok->SendWebRequest();
    // No frame has been stepped since the send, so the request must still be pending with no
    // progress.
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

    auto missing = WebRequest::Get(server.Url("/files/none.txt"));
    missing->SendWebRequest();
    RunUntilDone(missing);
    EXPECT_EQ(missing->GetResult(), WebRequest::Result::ProtocolError);
    EXPECT_EQ(missing->ResponseCode(), 404);
    // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
    // reason phrase open.
    EXPECT_EQ(missing->Error().rfind("HTTP/1.1 404", 0), 0u) << missing->Error();
    // Both request objects are still held here, so the count must drop when a request finishes,
    // not when it is destroyed.
    EXPECT_EQ(WebRequest::RunningCount(), 0);
}

TEST_F(WebRequestTest, SelfSignedTlsServerIsRefused) {
    Orbina::Testing::NginxServer::Options options;
    options.tls = true;
    Orbina::Testing::NginxServer server(options);
    server.WriteFile("data.bin", 1000);
    auto request = WebRequest::Get(server.TlsUrl("/files/data.bin"));
    request->SendWebRequest();
    RunUntilDone(request);
    // A failed handshake yields no HTTP response, so it is a ConnectionError, unlike the 404
    // above, which is a ProtocolError.
    EXPECT_EQ(request->GetResult(), WebRequest::Result::ConnectionError);
    EXPECT_EQ(request->Error(), "The secure connection could not be made");
    EXPECT_TRUE(request->DownloadHandler()->Data().empty());
}

TEST_F(WebRequestTest, RedirectsStopAfterTenHops) {
    Orbina::Testing::NginxServer server;
    // The two paths sit on either side of the limit: 10 hops must still arrive, 11 must fail. Both
    // are sent before either is awaited, so they are in flight together.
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
    // The scheme is checked in Get(), before anything is sent. "httpx" catches a check that only
    // compares the leading "http".
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://x", "", "httpx://a"}) {
        EXPECT_THROW(WebRequest::Get(url), Runtime::ArgumentException) << url;
    }
    // Schemes match regardless of case. The request is never sent, so the host need not resolve.
    EXPECT_NO_THROW(WebRequest::Get("HTTPS://example.invalid/"));
}

TEST_F(WebRequestTest, ConnectionFailuresHaveAnErrorText) {
    LoopbackSocket closed; // bound, not listening: the connection is refused
    ASSERT_TRUE(closed.Bound());
    auto request = WebRequest::Get(closed.Url());
    auto op = request->SendWebRequest();
    RunUntilDone(request);
    EXPECT_EQ(request->Error(), "The host could not be reached");
    EXPECT_TRUE(op->IsDone());
    // A request can be sent only once, even when the first attempt failed.
    EXPECT_THROW(request->SendWebRequest(), Runtime::InvalidOperationException);
}

TEST_F(WebRequestTest, AbortEndsARunningRequest) {
    // Declared outside the block so the request outlives the listener, which closes at the inner
    // brace.
    auto request = std::shared_ptr<WebRequest>();
    {
        LoopbackSocket silent; // a listener that never answers
        ASSERT_TRUE(silent.Bound());
        ASSERT_TRUE(silent.Listen());
        request = WebRequest::Get(silent.Url());
        request->SendWebRequest();
        StepFrames(3);
        EXPECT_FALSE(request->IsDone());
        request->Abort();
    }
    // No frame is stepped after Abort(), so it must finish the request, its error text and its
    // download handler by itself.
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->Error(), "The request was aborted");
    EXPECT_TRUE(request->DownloadHandler()->IsDone());
}

} // namespace StoreTesting
