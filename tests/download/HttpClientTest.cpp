/*
 * Exercises the HTTP client against a real nginx on loopback: what it refuses to send, how
 * headers, ranges and redirects come back, and how a cancel, an abort or a close ends a transfer.
 * The task from SendAsync completes once the response headers are in, and is awaited with RunUntil
 * so that frames keep stepping. The body is then pulled from the response with blocking calls,
 * which end in a zero-length result at the end of the data or in an exception when the transfer
 * was cut.
 */
#include <gtest/gtest.h>

#include <deque>

#include "DownloadTestSupport.h"
#include "download/Http/HttpClient.h"

namespace Orbina::DownLoad::Testing {
namespace {

using Http::HttpClient;
using Http::HttpMethod;
using Http::HttpRequestMessage;

TEST(HttpRequestMessageTest, RefusesHeadersThatCouldSplitTheRequest) {
    // Nothing is sent here; the checks happen in AddHeader itself.
    HttpRequestMessage request(HttpMethod::Get, "http://127.0.0.1/");
    const struct {
        const char* name;
        // A std::string rather than a C string, so that the value with a NUL in the middle keeps
        // all three of its bytes.
        std::string value;
    } refused[] = {{"Range", "bytes=0-1\r\nX-Evil: 1"},
                   {"If-Range", "\"a\"\n"},
                   {"Range", std::string("a\0b", 3)},
                   {"Bad Name", "x"},
                   {"Bad:Name", "x"},
                   {"", "x"},
                   {"X\r\n", "x"}};
    for (const auto& c : refused) {
        EXPECT_THROW(request.AddHeader(c.name, c.value), Runtime::ArgumentException) << c.name;
    }
    // A refused header must leave nothing behind, neither name nor value.
    EXPECT_TRUE(request.Headers().empty());
    request.AddHeader("If-Range", "\"6b-1\"");
    EXPECT_EQ(request.Headers().size(), 1u);
}

class HttpClientTest : public DownloadTest {};

TEST_F(HttpClientTest, OnlyHttpAndHttpsAreSent) {
    HttpClient client;
    // The last entry has no scheme at all and is refused like the foreign ones.
    for (const char* url :
         {"ftp://127.0.0.1/x", "file:///etc/passwd", "gopher://127.0.0.1/", "127.0.0.1/x"}) {
        auto task = client.SendAsync(std::make_shared<HttpRequestMessage>(HttpMethod::Get, url));
        // No frame is stepped before this check: the refusal is already in the task when SendAsync
        // returns, and is thrown only by Result.
        ASSERT_TRUE(task.IsCompleted()) << url;
        EXPECT_THROW(task.Result(), Runtime::NotSupportedException) << url;
    }
}

TEST_F(HttpClientTest, ReportsHeadersAndRangesAndTransportFailures) {
    Server().WriteFile("h.bin", 1000, 2);
    HttpClient client;
    auto head = client.SendAsync(
        std::make_shared<HttpRequestMessage>(HttpMethod::Head, Server().Url("/files/h.bin")));
    ASSERT_TRUE(RunUntil([&] { return head.IsCompleted(); }));
    auto response = head.Result();
    EXPECT_EQ(response->StatusCode(), 200);
    // A HEAD answer has no body, yet the length reported is that of the file.
    EXPECT_EQ(response->ContentLength(), 1000);
    EXPECT_EQ(response->AcceptRanges(), std::vector<std::string>{"bytes"});
    ASSERT_TRUE(response->ETag().has_value());
    // The quotes stay part of the tag, the form an If-Range header needs.
    EXPECT_EQ(response->ETag()->front(), '"');

    auto request = std::make_shared<HttpRequestMessage>(HttpMethod::Get, Server().Url("/files/h.bin"));
    // Both ends of the range are inclusive, so 10-19 asks for 10 bytes, while Total still gives
    // the whole file's 1000.
    request->AddHeader("Range", "bytes=10-19");
    auto get = client.SendAsync(request);
    ASSERT_TRUE(RunUntil([&] { return get.IsCompleted(); }));
    auto ranged = get.Result();
    EXPECT_EQ(ranged->StatusCode(), 206);
    const auto range = ranged->GetContentRange();
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->First, 10);
    EXPECT_EQ(range->Last, 19);
    EXPECT_EQ(range->Total, 1000);
    auto body = ranged->ReadBody();
    std::uint8_t buffer[64];
    std::int32_t total = 0;
    // One read may return fewer bytes than asked for, so each continues at `total` until 0 marks
    // the end. The 64-byte buffer leaves room for an answer longer than 10 bytes to show up in the
    // count.
    for (std::int32_t n; (n = body->Read(buffer + total, 64 - total)) > 0;) {
        total += n;
    }
    EXPECT_EQ(total, 10);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 10),
              Orbina::Testing::ReadFileBytes(Server().FilesDir() / "h.bin").substr(10, 10));

    auto refused =
        client.SendAsync(std::make_shared<HttpRequestMessage>(HttpMethod::Head, "http://127.0.0.1:1/"));
    ASSERT_TRUE(RunUntil([&] { return refused.IsCompleted(); }));
    // A failed connection is an exception, not a response with some status code.
    EXPECT_THROW(refused.Result(), Http::HttpRequestException);
}

TEST_F(HttpClientTest, CancellingBeforeTheHeadersCarriesTheToken) {
    Server().WriteFile("c.bin", 1000, 2);
    HttpClient client;
    Runtime::CancellationTokenSource source;
    // Cancelled before the request is sent, so the outcome does not depend on how fast the server
    // answers.
    source.Cancel();
    auto task = client.SendAsync(
        std::make_shared<HttpRequestMessage>(HttpMethod::Get, Server().Url("/files/c.bin")), source.Token());
    ASSERT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
    try {
        task.Result();
        FAIL();
    } catch (const Runtime::OperationCanceledByTokenException& e) {
        // The exception has to carry the caller's own token, so that a caller can tell its cancel
        // from another one.
        EXPECT_TRUE(e.Token() == source.Token());
    }
}

TEST_F(HttpClientTest, AbortWakesABlockedBodyRead) {
    Server().WriteFile("s.bin", 1024 * 1024, 2);
    HttpClient client;
    auto get =
        client.SendAsync(std::make_shared<HttpRequestMessage>(HttpMethod::Get, Server().Url("/stall/s.bin")));
    ASSERT_TRUE(RunUntil([&] { return get.IsCompleted(); }));
    auto response = get.Result();
    auto body = response->ReadBody();
    std::atomic<bool> threw{false};
    std::atomic<std::int64_t> received{0};
    // Read blocks, so it runs on its own thread while this one steps frames; the two share only
    // the atomics and the body. A normal end of the body leaves `threw` false, so only a cancelled
    // read passes.
    std::thread reader([&] {
        std::vector<std::uint8_t> buffer(4096);
        try {
            while (const auto n = body->Read(buffer.data(), 4096)) {
                received += n;
            }
        } catch (const Runtime::OperationCanceledException&) {
            threw = true;
        }
    });
    // The stalling location sends its first 64 KiB (headers included) at once, then a byte a second.
    EXPECT_TRUE(RunUntil([&] { return received.load() >= 60 * 1024; }));
    // Must come before the join: at a byte a second the rest of the file would keep the reader
    // busy for days.
    body->Abort();
    reader.join();
    EXPECT_TRUE(threw.load());
}

TEST_F(HttpClientTest, BodyViewsHeldAcrossTheBufferEndGiveTheBytesInOrder) {
    // Larger than the receive buffer, so views wrap around its end while older ones are still out.
    const auto source = Server().WriteFile("v.bin", 10 * 1024 * 1024 + 17, 4);
    HttpClient client;
    auto get =
        client.SendAsync(std::make_shared<HttpRequestMessage>(HttpMethod::Get, Server().Url("/files/v.bin")));
    ASSERT_TRUE(RunUntil([&] { return get.IsCompleted(); }));
    auto response = get.Result();
    auto body = response->ReadBody();
    std::string received;
    std::deque<std::size_t> out; // sizes of the views still held, oldest first
    std::uint8_t byte = 0;
    for (;;) {
        const auto view = body->Acquire(300000);
        // An empty view marks the end of the body and is not counted as held.
        if (view.empty()) {
            break;
        }
        received.append(reinterpret_cast<const char*>(view.data()), view.size());
        out.push_back(view.size());
        // True only for the first view, since later rounds keep at least six. While a view is
        // held, a plain Read is refused.
        if (out.size() == 1) {
            EXPECT_THROW(body->Read(&byte, 1), Runtime::InvalidOperationException);
        }
        // The seventh view triggers the release of the oldest, so six stay out between rounds.
        // Release takes only a size, so views have to go back in the order they were acquired.
        if (out.size() > 6) {
            body->Release(out.front());
            out.pop_front();
        }
    }
    // The remaining views go back first, or the final Read would throw instead of returning 0.
    for (const auto size : out) {
        body->Release(size);
    }
    EXPECT_EQ(received, Orbina::Testing::ReadFileBytes(source));
    EXPECT_EQ(body->Read(&byte, 1), 0);
}

TEST_F(HttpClientTest, FollowsTenRedirectsAndNoMore) {
    HttpClient client;
    auto ten =
        client.SendAsync(std::make_shared<HttpRequestMessage>(HttpMethod::Get, Server().Url("/hops/10")));
    auto eleven =
        client.SendAsync(std::make_shared<HttpRequestMessage>(HttpMethod::Get, Server().Url("/hops/11")));
    ASSERT_TRUE(RunUntil([&] { return ten.IsCompleted() && eleven.IsCompleted(); }));
    EXPECT_EQ(ten.Result()->StatusCode(), 200);
    // Going over the limit fails the request; the last redirect is not handed back as a response.
    EXPECT_THROW(eleven.Result(), Http::HttpRequestException);
}

TEST_F(HttpClientTest, ClosingTheClientEndsAndJoinsItsTransfers) {
    Server().WriteFile("c.bin", 1024 * 1024, 3);
    HttpClient client;
    auto get =
        client.SendAsync(std::make_shared<HttpRequestMessage>(HttpMethod::Get, Server().Url("/stall/c.bin")));
    ASSERT_TRUE(RunUntil([&] { return get.IsCompleted(); }));
    auto body = get.Result()->ReadBody();
    std::vector<std::uint8_t> buffer(4096);
    // One successful read shows the transfer is under way; the stalling location then keeps it
    // open until Close.
    ASSERT_GT(body->Read(buffer.data(), 4096), 0);
    client.Close(); // returns once the transfer thread has ended
    // Bytes received before the close may still be readable, so the loop drains them until the
    // cancellation surfaces. A normal end of the body would fail the check.
    EXPECT_THROW(
        {
            while (body->Read(buffer.data(), 4096) > 0) {
            }
        },
        Runtime::OperationCanceledException);
    auto late =
        client.SendAsync(std::make_shared<HttpRequestMessage>(HttpMethod::Get, Server().Url("/hops/0")));
    // A closed client refuses at once, without a frame step, and with a different exception than
    // the transfer it cut.
    ASSERT_TRUE(late.IsCompleted());
    EXPECT_THROW(late.Result(), Runtime::ObjectDisposedException);
}

} // namespace
} // namespace Orbina::DownLoad::Testing
