// Plain HTTP requests against the loopback echo server: the URI, the body kinds as the server sees
// them, the response codes and the header refusal.
#include <gtest/gtest.h>

#include "download/Http/HttpClient.h"
#include "net/Default/HttpRequestManager.h"
#include "support/EchoServer.h"
#include "support/EngineHarness.h"

namespace Orbina::Net::Default {
namespace {

using Orbina::Testing::EchoServer;
using Orbina::Testing::EngineTest;
using Body = Request::RequestBody;

// The manager is tested in two forms: the Async calls return a task, for Await, while Get and Post
// return a response that is filled later, for AwaitFilled. Both helpers run the harness until the
// condition holds. GoogleTest builds a new fixture for each test, so the server's request list
// holds only what the current test sent.
class HttpRequestManagerTest : public EngineTest {
protected:
    // Awaits the task on the main thread, frames paced on the wall clock.
    Request::TextResponse Await(const Runtime::Task<Request::TextResponse>& task) {
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void. If the
        // condition is not met, the failure is recorded and the helper still goes on.
        EXPECT_TRUE(Harness().RunUntil([&] { return task.IsCompleted(); }));
        return task.Result();
    }
    // Returns the same response it was given, so a call can be wrapped and its code read in one
    // expression. One that is already done passes too.
    Request::TextResponse AwaitFilled(const Request::TextResponse& response) {
        EXPECT_TRUE(Harness().RunUntil([&] { return response->IsDone(); }));
        return response;
    }
    // A null error gives an empty string, so a missing exception shows up as a failed comparison
    // instead of being passed on to ExceptionMessage.
    static std::string MessageOf(const std::exception_ptr& error) {
        return error ? Runtime::ExceptionMessage(error) : "";
    }

    // Declared before the manager and so destroyed after it: the server outlives the manager that
    // sends to it.
    EchoServer server;
    HttpRequestManager manager;
    // An empty map, which is accepted for both query and headers. It is not the same as
    // std::nullopt, which is refused.
    Request::StringMap none;
};

TEST_F(HttpRequestManagerTest, TheQueryIsAppendedPercentEncoded) {
    // An empty query still adds the "?", and a path that already has one is continued with "&". A
    // space becomes %20, "é" is escaped as its two UTF-8 bytes, and "-._~" stays as it is while
    // "/" and "+" are escaped.
    struct Case {
        std::string path;
        Request::StringMap query;
        std::string target;
    } cases[] = {
        {"/q", {}, "/q?"},
        {"/q?a=1", {{"b", "x y"}}, "/q?a=1&b=x%20y"},
        {"/q", {{"k", "a&b"}, {"n", "1"}}, "/q?k=a%26b&n=1"},
        {"/q", {{"é", "-._~/+"}}, "/q?%C3%A9=-._~%2F%2B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        auto response = Await(manager.GetAsync(server.Url(c.path), c.query, none, 10));
        EXPECT_EQ(response->Code(), 200);
        // The last recorded request is this case's own, because the response has already been
        // awaited.
        EXPECT_EQ(server.Requests().back().target, c.target);
        EXPECT_EQ(server.Requests().back().method, "GET");
    }
}

TEST_F(HttpRequestManagerTest, EachBodyKindReachesTheServerWithItsContentType) {
    // Form encoding differs from that of the query: a space becomes "+", "*" stays and "~" turns
    // into %7E. The binary case gives its length of 5, since a string built from the bare literal
    // would end at the leading NUL and be empty.
    struct Case {
        std::shared_ptr<Body> body;
        std::optional<std::string> contentType;
        std::string sent;
    } cases[] = {
        {Body::JsonString(R"({"a":"中"})"), "application/json; charset=utf-8", R"({"a":"中"})"},
        {Body::FormUrlEncode(Request::StringMap{{"a", "x y"}, {"b", "&="}, {"c", "*-._~"}}),
         "application/x-www-form-urlencoded", "a=x+y&b=%26%3D&c=*-._%7E"},
        {Body::Raw("plain text"), "text/plain; charset=utf-8", "plain text"},
        {Body::Binary(std::vector<std::uint8_t>{0, 1, 0xFF, '\r', '\n'}), std::nullopt,
         std::string("\0\1\xFF\r\n", 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        auto response = Await(
            manager.PostAsync(server.Url("/echo"), none, c.body, Request::StringMap{{"X-Test", "v"}}, 10));
        const auto seen = server.Requests().back();
        EXPECT_EQ(seen.method, "POST");
        // For the binary body the expected value is std::nullopt: no Content-Type header may be
        // sent at all, not even an empty one.
        EXPECT_EQ(seen.Header("Content-Type"), c.contentType);
        EXPECT_EQ(seen.Header("X-Test"), "v");
        EXPECT_EQ(seen.body, c.sent);
        EXPECT_EQ(response->Code(), 200);
        // The server echoes the body, so this also checks that NUL and non-UTF-8 bytes survive the
        // way back into the text result.
        EXPECT_EQ(response->Result(), c.sent);
        EXPECT_EQ(response->Exception(), nullptr);
    }
}

TEST_F(HttpRequestManagerTest, FailuresEndInTheirCodes) {
    // An HTTP error status is kept as the code, but the response has no result and carries an
    // exception.
    auto notFound = Await(manager.GetAsync(server.Url("/status/404"), none, none, 10));
    EXPECT_EQ(notFound->Code(), 404);
    EXPECT_FALSE(notFound->Result().has_value());
    EXPECT_EQ(MessageOf(notFound->Exception()), "status 404");

    // The server holds its answer back beyond the 0.5 limit, so the request ends in 997, not in a
    // status from the server.
    auto late = Await(manager.GetAsync(server.Url("/delay/2000"), none, none, 0.5f));
    EXPECT_EQ(late->Code(), 997);
    EXPECT_NE(late->Exception(), nullptr);

    // This goes to a loopback port where no server is expected. A failed connection has no HTTP
    // status and is reported as 998.
    auto refused = Await(manager.GetAsync("http://127.0.0.1:9/x", none, none, 10));
    EXPECT_EQ(refused->Code(), 998);
    EXPECT_NE(MessageOf(refused->Exception()), "");

    // The pool-filled forms give the same codes.
    EXPECT_EQ(AwaitFilled(manager.Get(server.Url("/status/500"), none, none, 10))->Code(), 500);
    EXPECT_EQ(AwaitFilled(manager.Post(server.Url("/delay/2000"), none, Body::Raw("x"), none, 0.3f))->Code(),
              997);
    // A time-out that has fired before the request starts is still a filled 997.
    EXPECT_EQ(AwaitFilled(manager.Get(server.Url("/x"), none, none, 0))->Code(), 997);
}

TEST_F(HttpRequestManagerTest, ABodyThatCannotBeBuiltGives999AndSendsNothing) {
    // Three ways to have no usable body: binary without bytes, a form without a map, and no body
    // object.
    const std::shared_ptr<Body> bodies[] = {Body::Binary(std::nullopt), Body::FormUrlEncode(std::nullopt),
                                            nullptr};
    for (const auto& body : bodies) {
        auto response = manager.Post(server.Url("/x"), none, body, none, 10);
        // Checked without running a frame: the response must already be filled when Post returns.
        EXPECT_TRUE(response->IsDone());
        EXPECT_EQ(response->Code(), 999);
        EXPECT_NE(response->Exception(), nullptr);
        // The task form reports the same 999 through its response and does not throw.
        auto awaited = Await(manager.PostAsync(server.Url("/x"), none, body, none, 10));
        EXPECT_EQ(awaited->Code(), 999);
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(HttpRequestManagerTest, GetReturnsAtOnceAndIsFilledByItsRequest) {
    auto response = manager.Post(server.Url("/delay/200"), none, Body::JsonString("[1]"), none, 10);
    // No frame has run since the call and the server delays its answer, so the response must still
    // be open here.
    EXPECT_FALSE(response->IsDone());
    AwaitFilled(response);
    EXPECT_EQ(response->Code(), 200);
    EXPECT_EQ(response->Result(), "[1]");
}

TEST_F(HttpRequestManagerTest, HeadersWithLineBreaksOrNulAreRefused) {
    // Covers CR LF, a lone LF, a break in the name instead of the value, and a NUL. The last
    // string gives its length of 3, or it would end at "v" and be a valid header.
    const Request::StringMap bad[] = {
        {{"X-A", "v\r\nX-Injected: 1"}},
        {{"X-A", "v\nX"}},
        {{"X-A\r\nX-B", "v"}},
        {{"X-A", std::string("v\0w", 3)}},
    };
    for (const auto& header : bad) {
        // Get and Post throw from the call itself, so the caller receives no response object.
        EXPECT_THROW(manager.Get(server.Url("/x"), none, header, 10), Runtime::ArgumentException);
        EXPECT_THROW(manager.Post(server.Url("/x"), none, Body::Raw("x"), header, 10),
                     Runtime::ArgumentException);
        auto task = manager.GetAsync(server.Url("/x"), none, header, 10);
        // The Async forms do not throw when called. They return a task that is already completed,
        // and the exception comes out of Result(). ASSERT stops the test before Result() is called
        // on an unfinished task.
        ASSERT_TRUE(task.IsCompleted());
        EXPECT_THROW(task.Result(), Runtime::ArgumentException);
        auto post = manager.PostAsync(server.Url("/x"), none, Body::Raw("x"), header, 10);
        ASSERT_TRUE(post.IsCompleted());
        EXPECT_THROW(post.Result(), Runtime::ArgumentException);
    }
    // Missing maps are refused the same way.
    EXPECT_THROW(manager.Get(server.Url("/x"), std::nullopt, none, 10), Runtime::ArgumentNullException);
    EXPECT_THROW(manager.Get(server.Url("/x"), none, std::nullopt, 10), Runtime::ArgumentNullException);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(HttpRequestManagerTest, MalformedUrlsReachTheCallerAndOthersFailAsRequests) {
    struct Case {
        std::string url;
        bool raised; // else a filled 998
    } cases[] = {
        {"http://[::1/x", true},
        {"http://exa mple.test/x", true},
        {"http://127.0.0.1:99999/x", true},
        // Without a scheme the URL is not taken for a malformed one: the request fails.
        {"", false},
        {"not a url", false},
        // Parsed, but no usable server.
        {"ftp://127.0.0.1:9/x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // The raised cases are an unclosed IPv6 bracket, a space in the host and a port above
        // 65535. They throw from Get and Post and, in the Async form, from the task's Result().
        if (c.raised) {
            EXPECT_THROW(manager.Get(c.url, none, none, 10), Runtime::FormatException);
            EXPECT_THROW(manager.Post(c.url, none, Body::Raw("x"), none, 10), Runtime::FormatException);
            auto task = manager.GetAsync(c.url, none, none, 10);
            ASSERT_TRUE(task.IsCompleted());
            EXPECT_THROW(task.Result(), Runtime::FormatException);
        } else {
            // These calls must not throw: the caller gets a response as usual and finds the
            // failure in its code.
            EXPECT_EQ(AwaitFilled(manager.Get(c.url, none, none, 10))->Code(), 998);
            EXPECT_EQ(Await(manager.GetAsync(c.url, none, none, 10))->Code(), 998);
        }
    }
    EXPECT_TRUE(server.Requests().empty());
}

} // namespace
} // namespace Orbina::Net::Default
