// Requests to the maker's server through the desktop host: the request map of the host command,
// every reply form, refusals, the time-out sweep, and one request relayed to a loopback server
// and back.
#include <gtest/gtest.h>

#include <regex>

#include "foundation/json/OBJson.h"
#include "hostbridge/HostBridgeHooks.h"
#include "hostbridge/events/NativePluginEventHandler.h"
#include "net/Default/OBServerDataRequest.h"
#include "net/Default/OBServerRequestManager.h"
#include "platform/host/DesktopHost.h"
#include "platform/java/Bridge.h"
#include "support/EchoServer.h"
#include "support/EngineHarness.h"

namespace Orbina::Net::Default {
namespace {

using Orbina::Testing::EchoServer;
using Orbina::Testing::EngineTest;
using Body = Request::RequestBody;

// Drives OBServerRequestManager and OBServerDataRequest with the desktop host at the other end. A
// request leaves as a recorded host command, and its answer comes back later as a callback text
// that maps callback keys to envelopes. So a case that answers by hand sends first, reads the key,
// delivers an envelope under it and steps the engine. The pending list is static and outlives a
// case, so the teardown has to empty it. The last case turns the host's relay on instead and lets
// a loopback server answer.
constexpr const char* kAccepted = R"({"status":1,"message":"","data":""})";

class OBServerRequestTest : public EngineTest {
protected:
    void SetUp() override {
        HostBridge::HostBridgeHooks hooks;
        // The way back for replies: the receiver's text goes through this hook into the pending
        // requests, which look up their own keys in it.
        hooks.HandleServerMessage = [](const std::string& text) {
            OBServerDataRequest::HandleMessageCallback(text);
        };
        HostBridge::HostBridgeHooks::Install(std::move(hooks));
        // The scene object that receives the host's callbacks.
        (void)NativePluginEventHandler::Instance();
    }
    // The loop walks a copy, because Abort takes the request out of the pending list and would
    // otherwise change the list under the iteration.
    void TearDown() override {
        // The pending list is the process's: what a case left pending goes with it.
        for (const auto& request : std::vector(OBServerDataRequest::RequestingList()))
            request->Abort();
        // Takes this case's host away, so that the next case starts with none until it calls
        // StartHost. The refusal case relies on that for its first request.
        Java::Bridge::SetBackend(nullptr);
        HostBridge::HostBridgeHooks::Reset();
    }
    // A host that accepts every server request without relaying it (the test answers).
    void StartHost(const std::string& settings = "{}", bool relay = false) {
        host = Host::DesktopHost::Create(Host::HostSettings::Parse(settings));
        host->Install();
        // LastMap and LastKey read the recorded commands, so recording has to be on before the
        // first request.
        host->SetRecording(true);
        if (!relay) {
            // This answer only says that the host took the command. The request then stays pending
            // until the case calls Reply, aborts it or lets its time-out pass.
            host->SetReply("base/getRequest", kAccepted);
            host->SetReply("base/postRequest", kAccepted);
        }
    }
    // The request map of the last server command.
    OBJsonObject LastMap() {
        auto commands = host->Commands();
        // EXPECT and not ASSERT, since a fatal assertion needs a function returning void. The case
        // goes on after a failure, so the next line must still keep back() away from an empty
        // list.
        EXPECT_FALSE(commands.empty());
        return commands.empty() ? OBJsonObject() : *OBJson::Deserialize(commands.back().query);
    }
    // Takes the key from the sent command, because GetAsync hands back a task and no request
    // object. Call it after the send: it belongs to the newest command only.
    std::string LastKey() { return LastMap().AsDictionary()->Find("callback_key")->AsString().value_or(""); }
    // Delivers the reply text through the host's callback to the receiver.
    void Reply(const std::string& text) {
        // Schedules with a delay of 0 and then steps once, so that a case can check the effects as
        // soon as Reply returns.
        host->ScheduleCallback("SERVER_DATA_EXCHANGE_CALLBACK", text, 0);
        Step();
    }
    // The key is written as a JSON string but the envelope goes in as it stands, so a case can
    // also pass something that is no object: "1" under key k gives {"k":1}.
    static std::string Envelopes(const std::string& key, const std::string& envelope) {
        return "{" + OBJson::Serialize(Runtime::Boxed(key)) + ":" + envelope + "}";
    }
    // A null pointer and an exception with an empty message both give "", so success is checked on
    // the pointer itself and not through this text.
    static std::string MessageOf(const std::exception_ptr& error) {
        return error ? Runtime::ExceptionMessage(error) : "";
    }

    // Null until StartHost, which is how a case can run without any host.
    std::shared_ptr<Host::DesktopHost> host;
    OBServerRequestManager manager;
};

TEST_F(OBServerRequestTest, AGetSendsTheRequestMapInItsKeyOrder) {
    StartHost();
    // The parameters end up in the URL: "a b" is escaped to a%20b and the pairs are joined as
    // k=a%20b&n=1.
    auto response =
        manager.Get("http://srv/path/api", Request::StringMap{{"k", "a b"}, {"n", "1"}}, std::nullopt, 3);
    auto commands = host->Commands();
    // Fatal, because the next lines index the first command.
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].path, "base/getRequest");
    const std::string key = LastKey();
    // The key is 32 lower-case hex digits grouped 8-4-4-4-12, the text form of a GUID. regex_match
    // has to cover the whole string, so no braces or extra characters pass.
    EXPECT_TRUE(
        std::regex_match(key, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
    // Compared as raw text, since a parsed map would hide the order of the keys. Headers not given
    // are written as null, and get_params stays the text "{}" because the parameters are already
    // in the URL.
    EXPECT_EQ(commands[0].query,
              R"({"url":"http://srv/path/api?k=a%20b&n=1","headers":null,"get_params":"{}",)"
              R"("callback_obj":"NativePluginEventHandler",)"
              R"("callback_method":"SERVER_DATA_EXCHANGE_CALLBACK","callback_key":")" +
                  key + "\"}");
    // An accepted command is not a reply, so the request is still open and stands in the pending
    // list under the key that was sent.
    EXPECT_FALSE(response->IsDone());
    ASSERT_EQ(OBServerDataRequest::RequestingList().size(), 1u);
    EXPECT_EQ(OBServerDataRequest::RequestingList()[0]->RequestKey(), key);
}

TEST_F(OBServerRequestTest, APostCarriesItsHeadersAndJsonBodyAsText) {
    StartHost();
    // The URL already has a query, so y=2 must be joined with & and not with a second question
    // mark.
    manager.Post("http://srv/a/b?x=1", Request::StringMap{{"y", "2"}}, Body::JsonString(R"({"q":"v"})"),
                 Request::StringMap{{"X-Token", "t"}}, 99);
    auto map = LastMap().AsDictionary();
    EXPECT_EQ(host->Commands().back().path, "base/postRequest");
    EXPECT_EQ(map->Find("url")->AsString(), "http://srv/a/b?x=1&y=2");
    EXPECT_EQ(map->Find("headers")->AsString(), R"({"X-Token":"t"})");
    // The body travels as a string holding JSON, not as a nested object, which is why AsString can
    // read it.
    EXPECT_EQ(map->Find("post_params")->AsString(), R"({"q":"v"})");
    // Find gives a null pointer for a key that is absent, so this checks that a POST has no such
    // entry at all, not even a null one.
    EXPECT_EQ(map->Find("get_params"), nullptr);
    // The map form of a body is written as JSON too.
    OBServerDataRequest::Post("http://srv/", "/api", Request::StringMap{{"a", "1"}}, nullptr);
    map = LastMap().AsDictionary();
    EXPECT_EQ(map->Find("url")->AsString(), "http://srv/api");
    EXPECT_EQ(map->Find("post_params")->AsString(), R"({"a":"1"})");
}

TEST_F(OBServerRequestTest, BadUrlsAndBodiesAreRefusedBeforeAnythingIsSent) {
    StartHost();
    // Gives "" when the call throws nothing, which matches none of the expected texts, so a
    // missing refusal fails the comparison. Another type of exception passes through and fails the
    // case.
    auto formatMessage = [](const std::function<void()>& call) -> std::string {
        try {
            call();
        } catch (const Runtime::FormatException& e) {
            return e.Message();
        }
        return "";
    };
    // An empty URL is told apart from a malformed one by its exception type.
    EXPECT_THROW(manager.Get("", std::nullopt, std::nullopt, 10), Runtime::ArgumentNullException);
    EXPECT_EQ(formatMessage([&] { manager.Get("noslash", std::nullopt, std::nullopt, 10); }),
              "url格式不正确");
    // A slash alone is not enough: here it is the first character and leaves nothing in front of
    // it.
    EXPECT_EQ(formatMessage([&] { manager.Get("/first", std::nullopt, std::nullopt, 10); }), "url格式不正确");
    auto form = Body::FormUrlEncode(Request::StringMap{{"a", "1"}});
    EXPECT_EQ(formatMessage([&] { manager.Post("http://srv/a", std::nullopt, form, std::nullopt, 10); }),
              "RequestBody必须为Json内容");
    // URL and body are both wrong here and the URL's message wins, so the URL is checked first.
    EXPECT_EQ(formatMessage([&] { manager.Post("noslash", std::nullopt, form, std::nullopt, 10); }),
              "url格式不正确");
    // The async form does not throw from the call. The failure is kept in a task that is already
    // complete, and Result throws it.
    auto task = manager.GetAsync("noslash", std::nullopt, std::nullopt, 10);
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_THROW(task.Result(), Runtime::FormatException);
    EXPECT_TRUE(host->Commands().empty());
}

TEST_F(OBServerRequestTest, EveryReplyFormGivesItsCode) {
    StartHost();
    // With resultCode, 0 is success and other readable numbers come out unchanged. With status, 1
    // is success and comes out as 0, but only with data: without it the raw 1 stays. Missing data
    // is a failure even for code 0. A code that can't be read gives 400, such as "2147483648", one
    // above the largest 32-bit value. An envelope without a matching pair gives 999, so resultCode
    // together with message does not count.
    struct Case {
        const char* envelope;
        std::int32_t code;
        const char* result;  // the data as JSON, or null on failure
        const char* message; // the exception's message on failure
    } cases[] = {
        {R"({"resultCode":"0","resultMessage":"ok","data":{"a":1}})", 0, R"({"a":1})", ""},
        {R"({"resultCode":5,"resultMessage":"bad"})", 5, nullptr, "bad"},
        {R"({"resultCode":"x","resultMessage":"m","data":1})", 400, nullptr, "m"},
        {R"({"resultCode":0,"resultMessage":"no data"})", 0, nullptr, "no data"},
        {R"({"status":1,"message":"","data":[1,2]})", 0, "[1,2]", ""},
        {R"({"status":0,"message":"no"})", 0, nullptr, "no"},
        {R"({"status":1,"message":"m"})", 1, nullptr, "m"},
        {R"({"status":true,"message":"m","data":1})", 400, nullptr, "m"},
        {R"({"status":null,"message":"m","data":1})", 400, nullptr, "m"},
        // Codes are read from their text form: a whole double reads as its integer, one outside
        // 32 bits as no number.
        {R"({"status":1.0,"message":"","data":true})", 0, "true", ""},
        {R"({"resultCode":-3,"resultMessage":"neg"})", -3, nullptr, "neg"},
        {R"({"resultCode":" 7 ","resultMessage":"padded"})", 7, nullptr, "padded"},
        {R"({"resultCode":"2147483648","resultMessage":"big"})", 400, nullptr, "big"},
        {R"({"resultCode":2.5,"resultMessage":"half"})", 400, nullptr, "half"},
        {R"({"data":1})", 999, nullptr, "无法获取状态及信息"},
        {R"({"resultCode":0,"message":"m","data":1})", 999, nullptr, "无法获取状态及信息"},
    };
    for (const auto& c : cases) {
        // Names the envelope in a failure, since all rows share the same assertions.
        SCOPED_TRACE(c.envelope);
        auto task = manager.GetAsync("http://srv/api", std::nullopt, std::nullopt, 10);
        // Each pass sends a request with a key of its own, so the key is read again after every
        // send.
        Reply(Envelopes(LastKey(), c.envelope));
        ASSERT_TRUE(Harness().StepUntil([&] { return task.IsCompleted(); }, 10));
        auto response = task.Result();
        EXPECT_EQ(response->Code(), c.code);
        if (c.result) {
            ASSERT_TRUE(response->Result().has_value());
            // The data may be an object, an array or a plain value, so it is compared in its JSON
            // form.
            EXPECT_EQ(OBJson::Serialize(*response->Result()), c.result);
            EXPECT_EQ(response->Exception(), nullptr);
        } else {
            EXPECT_FALSE(response->Result().has_value());
            EXPECT_EQ(MessageOf(response->Exception()), c.message);
        }
    }
    // Every request left the pending list on its reply, the failed ones too.
    EXPECT_TRUE(OBServerDataRequest::RequestingList().empty());
}

TEST_F(OBServerRequestTest, OneReplyCompletesSeveralKeysInItsOrderAndIgnoresTheRest) {
    StartHost();
    std::vector<std::string> order;
    auto first =
        OBServerDataRequest::Get("http://srv/", "one", [&](const OBJsonObject&) { order.push_back("one"); });
    auto second =
        OBServerDataRequest::Get("http://srv/", "two", [&](const OBJsonObject&) { order.push_back("two"); });
    const std::string ok = R"({"status":1,"message":"","data":1})";
    // The reply names the second request first, then a key nobody waits for, then the first
    // request. The callbacks must follow that order and not the order of sending, and the unknown
    // key must not stop the one behind it.
    Reply("{" + OBJson::Serialize(Runtime::Boxed(second->RequestKey())) + ":" + ok + ",\"unknown\":" + ok +
          "," + OBJson::Serialize(Runtime::Boxed(first->RequestKey())) + ":" + ok + "}");
    EXPECT_EQ(order, (std::vector<std::string>{"two", "one"}));
    EXPECT_TRUE(first->IsDone());
    // A second reply for a completed key, an envelope that is no object and text that is no JSON
    // are ignored.
    Reply(Envelopes(first->RequestKey(), ok));
    Reply(Envelopes(first->RequestKey(), "1"));
    Reply("not json {");
    Reply("[1]");
    // Still the two entries from the first reply, so none of the four later texts ran a callback.
    EXPECT_EQ(order.size(), 2u);
}

TEST_F(OBServerRequestTest, AThrowingCallbackIsLoggedAndTheOtherRepliesAreDelivered) {
    StartHost();
    auto first = OBServerDataRequest::Get("http://srv/", "one", [](const OBJsonObject&) {
        throw Runtime::InvalidOperationException("cb broke");
    });
    bool secondDone = false;
    auto second =
        OBServerDataRequest::Get("http://srv/", "two", [&](const OBJsonObject&) { secondDone = true; });
    const std::string ok = R"({"status":1,"message":"","data":1})";
    // The throwing request stands first in the reply. In the other order the second callback would
    // have run before the throw and would prove nothing.
    Reply("{" + OBJson::Serialize(Runtime::Boxed(first->RequestKey())) + ":" + ok + "," +
          OBJson::Serialize(Runtime::Boxed(second->RequestKey())) + ":" + ok + "}");
    EXPECT_TRUE(secondDone);
    EXPECT_TRUE(HasLog("cb broke"));
    // The request whose callback threw is taken out as well, so it can't time out later.
    EXPECT_TRUE(OBServerDataRequest::RequestingList().empty());
}

TEST_F(OBServerRequestTest, ARefusedCommandFailsAtOnceWith999) {
    // No host at all, then a host that refuses the command.
    auto response = manager.Get("http://srv/api", std::nullopt, std::nullopt, 10);
    // Checked without a step: the refusal is known before Get returns.
    EXPECT_TRUE(response->IsDone());
    EXPECT_EQ(response->Code(), 999);
    EXPECT_EQ(MessageOf(response->Exception()), "引用层访问错误！");
    StartHost();
    // Replaces the accepting answer that StartHost set, so it has to come after it. Status 0 is
    // the host's refusal.
    host->SetReply("base/postRequest", R"({"status":0,"message":"no","data":""})");
    response = manager.Post("http://srv/api", std::nullopt, Body::JsonString("{}"), std::nullopt, 10);
    EXPECT_EQ(response->Code(), 999);
    EXPECT_TRUE(OBServerDataRequest::RequestingList().empty());
}

TEST_F(OBServerRequestTest, ARequestWithoutReplyFailsAfterItsTimeOutAndALateReplyIsIgnored) {
    StartHost();
    std::optional<OBServerRequestFailInfo> failure;
    bool succeeded = false;
    // The time-out of 0.3 is far below the wait of 5 that follows, so the sweep has ample time to
    // find it.
    auto request = OBServerDataRequest::Get(
        "http://srv/", "api", [&](const OBJsonObject&) { succeeded = true; },
        [&](const auto& info) { failure = info; }, std::nullopt, 0.3f);
    ASSERT_TRUE(Harness().RunUntil([&] { return failure.has_value(); }, 5));
    EXPECT_EQ(failure->status, 997);
    EXPECT_EQ(failure->info, "请求超时");
    // A request that timed out counts as done, unlike an aborted one.
    EXPECT_TRUE(request->IsDone());
    EXPECT_TRUE(OBServerDataRequest::RequestingList().empty());
    // The envelope would be a success if the key were still pending, so only the removal keeps the
    // callback from running.
    Reply(Envelopes(request->RequestKey(), R"({"status":1,"message":"","data":1})"));
    EXPECT_FALSE(succeeded);
}

TEST_F(OBServerRequestTest, AbortTakesARequestOutWithoutCompletingIt) {
    StartHost();
    bool called = false;
    // Both callbacks set the same flag, so the check at the end covers success and failure alike.
    auto request = OBServerDataRequest::Get(
        "http://srv/", "api", [&](const OBJsonObject&) { called = true; },
        [&](const auto&) { called = true; });
    request->Abort();
    EXPECT_TRUE(OBServerDataRequest::RequestingList().empty());
    EXPECT_FALSE(request->IsDone());
    Reply(Envelopes(request->RequestKey(), R"({"status":1,"message":"","data":1})"));
    EXPECT_FALSE(called);
    // These URLs are static like the pending list, so the empty value holds only while nothing in
    // the process has set them.
    EXPECT_EQ(OBServerDataRequest::GetPhpServerBaseUrl(true), "");
    OBServerDataRequest::SetPhpServerBaseUrls("http://beta.test/", "http://prod.test/");
    EXPECT_EQ(OBServerDataRequest::GetPhpServerBaseUrl(true), "http://beta.test/");
    EXPECT_EQ(OBServerDataRequest::GetPhpServerBaseUrl(false), "http://prod.test/");
}

TEST_F(OBServerRequestTest, ThroughTheDesktopHostsRelayToALoopbackServerAndBack) {
    EchoServer server;
    server.SetHandler([](const Orbina::Testing::EchoRequest& request) {
        Runtime::BoxedDictionary data;
        data.Set("method", Runtime::Boxed(request.method));
        data.Set("target", Runtime::Boxed(request.target));
        data.Set("token", Runtime::Boxed(request.Header("X-Token").value_or("")));
        data.Set("type", Runtime::Boxed(request.Header("Content-Type").value_or("")));
        data.Set("body", Runtime::Boxed(request.body));
        const std::string payload = OBJson::Serialize(Runtime::Boxed::NewDictionary(std::move(data)));
        // GET is answered in the status form and POST in the resultCode form, so both reply forms
        // pass through the relay.
        if (request.method == "GET") {
            return Orbina::Testing::EchoResponse{200, "application/json",
                                                 R"({"status":1,"message":"","data":)" + payload + "}"};
        }
        return Orbina::Testing::EchoResponse{200, "application/json",
                                             R"({"resultCode":0,"resultMessage":"","data":)" + payload + "}"};
    });
    // The server has to exist first, since its address becomes the host's base URL. With relay on,
    // StartHost sets no canned answers and the commands really go out.
    StartHost(R"({"baseUrl":")" + server.Url("/api") + "\"}", true);

    auto post =
        manager.PostAsync(server.Url("/api/v1/items"), Request::StringMap{{"x", "1 2"}},
                          Body::JsonString(R"({"q":"中"})"), Request::StringMap{{"X-Token", "t"}}, 10);
    // Waits longer than the request's own time-out of 10, so a lost reply ends as a failed
    // response whose message the next assertion prints, not as an unfinished task.
    ASSERT_TRUE(Harness().RunUntil([&] { return post.IsCompleted(); }, 15));
    auto response = post.Result();
    ASSERT_EQ(response->Code(), 0) << MessageOf(response->Exception());
    auto seen = response->Result()->AsDictionary();
    EXPECT_EQ(seen->Find("method")->AsString(), "POST");
    EXPECT_EQ(seen->Find("target")->AsString(), "/api/v1/items?x=1%202");
    EXPECT_EQ(seen->Find("token")->AsString(), "t");
    EXPECT_EQ(seen->Find("type")->AsString(), "application/json");
    // The character outside ASCII shows that the body keeps its encoding on the way there and
    // back.
    EXPECT_EQ(seen->Find("body")->AsString(), R"({"q":"中"})");

    auto get = manager.GetAsync(server.Url("/api/list"), std::nullopt, std::nullopt, 10);
    ASSERT_TRUE(Harness().RunUntil([&] { return get.IsCompleted(); }, 15));
    ASSERT_EQ(get.Result()->Code(), 0) << MessageOf(get.Result()->Exception());
    EXPECT_EQ(get.Result()->Result()->AsDictionary()->Find("target")->AsString(), "/api/list");

    // A URL off the configured server is refused by the host.
    auto off = manager.Get("http://127.0.0.1:9/elsewhere", std::nullopt, std::nullopt, 10);
    EXPECT_EQ(off->Code(), 999);
    // Only the POST and the GET arrived.
    EXPECT_EQ(server.Requests().size(), 2u);
}

} // namespace
} // namespace Orbina::Net::Default
