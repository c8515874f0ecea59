/*
 * Drives web downloads through the manager's queue against a local HTTP server and checks when
 * they start, how they end and when they go back to their pool. SetUp starts the manager's
 * coroutine, so a queued download moves on only as a test steps frames. A request waits in
 * webRequesterQueueCount, then sits in prosessingWebRequester until it ends or is disposed. The
 * "/hold" path keeps requests in flight until ReleaseHeld lets them answer, so a test can fix how
 * many are running before it queues more.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "HoldingHttpServer.h"
#include "framework/resources/AysncLoaderManger.h"
#include "platform/engine/CoroutineRunner.h"
#include "support/EngineHarness.h"
#include "support/NginxServer.h"

namespace {

using namespace Orbina::Modules::Addressable::AsyncLoader;
using ResourcesTesting::HoldingHttpServer;

class ResourceWebRequesterTest : public Orbina::Testing::EngineTest {
protected:
    void SetUp() override {
        manager = AysncLoaderManger::Instance();
        // The empty weak_ptr starts the routine without an owner. It has to be running before a
        // test queues anything, as it is what takes requests off the queue.
        Engine::CoroutineRunner::Instance().Start(std::weak_ptr<void>(), manager->Initialize());
    }

    // Keeps the order of asking, so element 0 is the request queued first. None of them starts
    // before the next Step.
    std::vector<std::shared_ptr<ResourceWebRequester>> Queue(int count, const std::string& path) {
        std::vector<std::shared_ptr<ResourceWebRequester>> made;
        for (int i = 0; i < count; ++i) {
            made.push_back(manager->DownloadWebResourceAsync(server.Url(path)));
        }
        return made;
    }

    // Steps frames until `done`, giving the server's threads real time between frames (a network
    // answer arrives on the wall clock, not after a number of frames); false after 20 s.
    bool StepUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The condition is tested before the deadline, so a result that arrives late in the last
        // frame still counts as success.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Declared before the manager, so the fixture lets go of its manager reference before the
    // server is destroyed.
    HoldingHttpServer server;
    std::shared_ptr<AysncLoaderManger> manager;
};

TEST_F(ResourceWebRequesterTest, AnswerAndNotFound) {
    auto ok = manager->DownloadWebResourceAsync(server.Url("/ok"));
    auto missing = manager->DownloadWebResourceAsync(server.Url("/nothing"));
    EXPECT_EQ(ok->url(), server.Url("/ok"));
    EXPECT_EQ(ok->assetbundleName(), server.Url("/ok"));
    EXPECT_TRUE(ok->noCache());
    // Queued, not started: no request yet.
    EXPECT_EQ(ok->error(), " error");
    EXPECT_EQ(ok->progress(), 0.0f);

    ASSERT_TRUE(StepUntil([&] { return ok->isDone() && missing->isDone(); }));
    EXPECT_EQ(ok->error(), "");
    EXPECT_EQ(ok->text(), "hello");
    EXPECT_EQ(ok->bytes(), "hello");
    EXPECT_EQ(ok->progress(), 1.0f);
    EXPECT_EQ(ok->www()->Timeout(), ResourceWebRequester::kTimeoutSeconds);
    EXPECT_TRUE(ok->www()->UseHttpContinue());

    // An HTTP failure reports the status line as its error, and the log puts the URL and a colon
    // before it.
    EXPECT_EQ(missing->error(), "HTTP/1.1 404 Not Found");
    EXPECT_TRUE(HasLog(server.Url("/nothing") + ":HTTP/1.1 404 Not Found"));
    EXPECT_TRUE(manager->prosessingWebRequester().empty());
    // The in-memory handler is not an asset-bundle handler.
    EXPECT_THROW(ok->assetbundle(), Runtime::InvalidCastException);
}

// Init alone, without the manager, sets the URL and handler but makes no request. Update then has
// nothing to finish: the error keeps its not-started text " error", and assetbundle is null
// instead of throwing as it does after a finished in-memory download.
TEST_F(ResourceWebRequesterTest, NeverStartedRequesterIsNotDone) {
    auto requester = ResourceWebRequester::Get();
    requester->Init("x", server.Url("/ok"), std::make_shared<Engine::Networking::DownloadHandlerBuffer>());
    requester->Update();
    EXPECT_FALSE(requester->isDone());
    EXPECT_EQ(requester->error(), " error");
    EXPECT_EQ(requester->assetbundle(), nullptr);
}

// A request that cannot be made is done after one frame, yet its error text equals that of one not
// yet started. Only isDone and the log line tell the two apart.
TEST_F(ResourceWebRequesterTest, UnusableUrlEndsAtOnce) {
    auto requester = manager->DownloadWebResourceAsync("ftp://127.0.0.1/file");
    Step();
    EXPECT_TRUE(requester->isDone());
    EXPECT_EQ(requester->error(), " error");
    EXPECT_TRUE(HasLog("New www failed!!!"));
}

// The limit looks at how many are in flight when the frame comes to the queue, not at each request
// taken from it. With 4 running the whole queue is let through, 4 + 6 = 10; with 5 running, as in
// the next test, none is.
TEST_F(ResourceWebRequesterTest, FourInFlightAndSixQueuedAllStartInOneFrame) {
    auto first = Queue(4, "/hold");
    Step();
    EXPECT_EQ(manager->prosessingWebRequester().size(), 4u);
    auto more = Queue(6, "/hold");
    EXPECT_EQ(manager->webRequesterQueueCount(), 6u);
    Step();
    EXPECT_EQ(manager->webRequesterQueueCount(), 0u);
    EXPECT_EQ(manager->prosessingWebRequester().size(), 10u);
    // A request in the manager's list may not have reached the server yet, so the wait is on the
    // server's own count.
    ASSERT_TRUE(StepUntil([&] { return server.Held() == 10; }));
    server.ReleaseHeld(10);
    ASSERT_TRUE(StepUntil([&] { return manager->prosessingWebRequester().empty(); }));
    for (const auto& r : more) {
        EXPECT_EQ(r->text(), "held");
    }
}

TEST_F(ResourceWebRequesterTest, FiveInFlightHoldTheQueueUntilOneEnds) {
    auto running = Queue(5, "/hold");
    Step();
    ASSERT_EQ(manager->prosessingWebRequester().size(), 5u);
    auto waiting = Queue(1, "/hold");
    // Several frames show that the request is held back, not merely one frame late.
    StepFrames(3);
    EXPECT_EQ(manager->webRequesterQueueCount(), 1u);
    ASSERT_TRUE(StepUntil([&] { return server.Held() == 5; }));
    EXPECT_EQ(server.Received(), 5);

    server.ReleaseHeld(1);
    // The frame that drops the ended request starts the queued one.
    ASSERT_TRUE(StepUntil([&] { return manager->webRequesterQueueCount() == 0; }));
    EXPECT_EQ(manager->prosessingWebRequester().size(), 5u);
    // Four of the first five are still held, and the request just started makes the fifth.
    server.ReleaseHeld(5);
    ASSERT_TRUE(StepUntil([&] { return manager->prosessingWebRequester().empty(); }));
    EXPECT_EQ(waiting[0]->text(), "held");
}

// The pool belongs to the class, not to the manager, so the sizes checked here count on it being
// empty at the start.
TEST_F(ResourceWebRequesterTest, DisposedRequesterReturnsToItsPoolOnceAndFreesItsPlace) {
    auto& pool = ResourceWebRequester::pool();
    auto running = Queue(5, "/hold");
    Step();
    ASSERT_EQ(manager->prosessingWebRequester().size(), 5u);
    auto queued = Queue(1, "/ok");

    // Disposed while running (twice) and while queued: no pool entry until the manager lets go.
    running[0]->Dispose();
    running[0]->Dispose();
    queued[0]->Dispose();
    EXPECT_TRUE(pool.empty());
    Step();
    // One of five running requests was dropped, 5 - 1 = 4, and the disposed queued one left the
    // queue without being started.
    EXPECT_EQ(manager->prosessingWebRequester().size(), 4u);
    EXPECT_EQ(manager->webRequesterQueueCount(), 0u);
    // Three Dispose calls on two requesters give two entries; a double entry would hand one object
    // to two callers.
    EXPECT_EQ(pool.size(), 2u);
    EXPECT_EQ(running[0]->error(), " error");

    // Each pooled requester serves one new caller.
    auto a = manager->DownloadWebResourceAsync(server.Url("/ok"));
    auto b = manager->DownloadWebResourceAsync(server.Url("/ok"));
    auto c = manager->DownloadWebResourceAsync(server.Url("/ok"));
    EXPECT_NE(a, b);
    // Which of the two is reused first is left open. The third caller finds the pool empty and
    // gets a new requester with a higher Sequence.
    EXPECT_TRUE((a == running[0] && b == queued[0]) || (a == queued[0] && b == running[0]));
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    EXPECT_GT(c->Sequence(), std::max(running[0]->Sequence(), queued[0]->Sequence()));
    // (The disposed request may have reached the server before it was aborted.)
    server.ReleaseHeld(5);
    ASSERT_TRUE(StepUntil([&] { return manager->prosessingWebRequester().empty(); }));
    EXPECT_EQ(a->text(), "hello");
    EXPECT_EQ(b->text(), "hello");
}

TEST_F(ResourceWebRequesterTest, SelfSignedTlsServerIsRefusedDespiteTheCertificateHandler) {
    // The TLS server's certificate is self-signed, and this client is not told to trust it.
    Orbina::Testing::NginxServer::Options options;
    options.tls = true;
    Orbina::Testing::NginxServer tls(options);
    tls.WriteFile("data.bin", 1000);
    const std::string url = tls.TlsUrl("/files/data.bin");
    auto requester = manager->DownloadWebResourceAsync(url);
    // A refused connection still ends the request as done, so a caller has to read error() to
    // learn that there is no data.
    ASSERT_TRUE(StepUntil([&] { return requester->isDone(); }));
    EXPECT_EQ(requester->error(), "The secure connection could not be made");
    EXPECT_TRUE(requester->bytes().empty());
    EXPECT_TRUE(HasLog(url + ":The secure connection could not be made"));
}

} // namespace
