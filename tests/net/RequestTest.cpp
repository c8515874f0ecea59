// The Request facade before and after its start, and the request bodies.
#include <gtest/gtest.h>

#include "foundation/scheduler/Bootstrapper.h"
#include "net/Bootstrapper.h"
#include "net/Request.h"
#include "support/EngineHarness.h"
#include "support/FreshProcess.h"

namespace Orbina::Net {
namespace {

using Orbina::Testing::EngineTest;
using BodyType = Request::RequestBody::BodyType;

// The facade runs its start-up action once per process, so each case needs a process of its own.
class RequestFacadeTest : public EngineTest {
protected:
    void SetUp() override {
        // Comes before the engine's set-up, so that the engine is started in the process that runs
        // the case.
        ORBINA_IN_FRESH_PROCESS();
        EngineTest::SetUp();
    }
};

TEST_F(RequestFacadeTest, WithoutItsStartUpActionEveryCallGivesNothing) {
    EXPECT_EQ(Request::HttpGet("http://127.0.0.1:9/x", Request::StringMap{}, Request::StringMap{}, 1),
              nullptr);
    // The log names the missing start-up action by the key under which the next cases register
    // theirs.
    EXPECT_TRUE(HasLog("Request"));
    EXPECT_EQ(Request::HttpPost("http://127.0.0.1:9/x", Request::StringMap{}, Request::RequestBody::Raw("x"),
                                Request::StringMap{}, 1),
              nullptr);
    // The async forms give a task without shared state, not a null pointer, so a caller has to
    // test SharedState before it asks for the result.
    EXPECT_EQ(Request::HttpGetAsync("http://127.0.0.1:9/x", Request::StringMap{}, Request::StringMap{}, 1)
                  .SharedState(),
              nullptr);
    EXPECT_EQ(Request::OBServerGet("http://h/a", std::nullopt, std::nullopt, 10), nullptr);
    EXPECT_EQ(Request::OBServerGetAsync("http://h/a", std::nullopt, std::nullopt, 10).SharedState(), nullptr);
    EXPECT_EQ(Request::OBServerPostAsync("http://h/a", std::nullopt, Request::RequestBody::JsonString("{}"),
                                         std::nullopt, 10)
                  .SharedState(),
              nullptr);
    // The pair says "not accepted" and carries no answer. Once the start-up action has run, the
    // same call throws instead, as the next case shows.
    const auto [accepted, answer] = Request::OpenProtocol("base/x", Runtime::Boxed());
    EXPECT_FALSE(accepted);
    EXPECT_FALSE(answer.has_value());
}

TEST_F(RequestFacadeTest, TheStartUpActionInstallsBothManagersButNoOpenProtocol) {
    App::Util::Bootstrapper::AddBootstrapper("Request", std::make_shared<Bootstrapper>());
    // Drops what was logged so far, so that the searches below see only messages from the calls.
    Harness().ClearLog();
    // No host: the server request is refused at once.
    auto response = Request::OBServerGet("http://h/a", std::nullopt, std::nullopt, 10);
    // Without a start-up action this call gives null. A response with code 999 shows that a
    // manager took the request and failed it for want of a host.
    ASSERT_NE(response, nullptr);
    EXPECT_TRUE(response->IsDone());
    EXPECT_EQ(response->Code(), 999);
    EXPECT_FALSE(HasLog("_httpReqMan"));
    EXPECT_FALSE(HasLog("_obSvrReqMan"));
    EXPECT_THROW(Request::OpenProtocol("base/x", Runtime::Boxed()), Runtime::NullReferenceException);
}

TEST_F(RequestFacadeTest, AStartThatInstallsNoManagerIsLoggedOnEveryCallAndTheCallFails) {
    // A start-up action that succeeds but installs nothing. It counts its runs, so the case can
    // tell a repeated check from a repeated start.
    struct Empty : App::Util::IBootstrapper {
        int runs = 0;
        void Execute() override { ++runs; }
    };
    auto empty = std::make_shared<Empty>();
    App::Util::Bootstrapper::AddBootstrapper("Request", empty);
    const std::string http = "Request模块虽已经初始化完毕，但是_httpReqMan的值依然是Null，请检查!";
    const std::string server = "Request模块虽已经初始化完毕，但是_obSvrReqMan的值依然是Null，请检查!";
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        // Cleared in each pass, so the second pass can't succeed on the messages of the first.
        Harness().ClearLog();
        EXPECT_THROW(Request::HttpGet("http://127.0.0.1:9/x", Request::StringMap{}, Request::StringMap{}, 1),
                     Runtime::NullReferenceException);
        std::vector<std::string> errors;
        for (const auto& line : Harness().Log())
            if (line.type == Engine::LogType::Error)
                errors.push_back(line.message);
        // Both manager fields, in order, and never the open-protocol one.
        ASSERT_GE(errors.size(), 2u);
        // Only the last two errors are compared, since others may stand before them. The assertion
        // above keeps size() - 2 from wrapping around.
        EXPECT_EQ(errors[errors.size() - 2], http);
        EXPECT_EQ(errors.back(), server);
        EXPECT_FALSE(HasLog("_openProtoReqMan"));
    }
    // The start succeeded once and is not run again.
    EXPECT_EQ(empty->runs, 1);
}

TEST(RequestBodyTest, TheFactoriesSetTheKindAndContent) {
    auto json = Request::RequestBody::JsonString(R"({"a":1})");
    EXPECT_EQ(json->Type(), BodyType::Json);
    // any_cast to a wrong type throws and fails the case, so this also pins the stored type: JSON
    // is held as text.
    EXPECT_EQ(std::any_cast<std::string>(json->Content()), R"({"a":1})");

    Runtime::BoxedDictionary data;
    data.Set("name", Runtime::Boxed("x"));
    auto boxed = Runtime::Boxed::NewDictionary(std::move(data));
    auto written = Request::RequestBody::Json(boxed);
    // Written when the body is made: a later change is not sent.
    boxed.AsDictionary()->Set("name", Runtime::Boxed("changed"));
    EXPECT_EQ(written->Type(), BodyType::Json);
    // The dictionary behind the box now says "changed", but the body still holds the text made
    // from "x".
    EXPECT_EQ(std::any_cast<std::string>(written->Content()), R"({"name":"x"})");

    auto form = Request::RequestBody::FormUrlEncode(Request::StringMap{{"k", "v"}});
    EXPECT_EQ(form->Type(), BodyType::FormUrlEncode);
    EXPECT_EQ(std::any_cast<Request::StringMap>(form->Content()).Count(), 1u);
    EXPECT_EQ(Request::RequestBody::Raw("text")->Type(), BodyType::Raw);
    auto binary = Request::RequestBody::Binary(std::vector<std::uint8_t>{1, 2});
    EXPECT_EQ(binary->Type(), BodyType::Binary);
    EXPECT_EQ(std::any_cast<std::vector<std::uint8_t>>(binary->Content()).size(), 2u);
    // No bytes at all leaves the content without a value, which differs from an empty vector.
    EXPECT_FALSE(Request::RequestBody::Binary(std::nullopt)->Content().has_value());
    // Pins the number, so that putting a new kind in front of it is noticed.
    EXPECT_EQ(static_cast<int>(BodyType::Binary), 3);
}

} // namespace
} // namespace Orbina::Net
