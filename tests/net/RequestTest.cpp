// The Request facade before and after its start, and the request bodies.
#include <gtest/gtest.h>

#include "foundation/scheduler/Bootstrapper.h"
#include "net/Bootstrapper.h"
#include "net/Request.h"
#include "support/EngineHarness.h"

namespace Orbina::Net {
namespace {

using Orbina::Testing::EngineTest;
using BodyType = Request::RequestBody::BodyType;

class RequestFacadeTest : public EngineTest {};

TEST_F(RequestFacadeTest, WithoutItsStartUpActionEveryCallGivesNothing) {
    EXPECT_EQ(Request::HttpGet("http://127.0.0.1:9/x", Request::StringMap{}, Request::StringMap{}, 1),
              nullptr);
    EXPECT_TRUE(HasLog("Request"));
    EXPECT_EQ(Request::HttpPost("http://127.0.0.1:9/x", Request::StringMap{}, Request::RequestBody::Raw("x"),
                                Request::StringMap{}, 1),
              nullptr);
    EXPECT_EQ(Request::HttpGetAsync("http://127.0.0.1:9/x", Request::StringMap{}, Request::StringMap{}, 1)
                  .SharedState(),
              nullptr);
    EXPECT_EQ(Request::OBServerGet("http://h/a", std::nullopt, std::nullopt, 10), nullptr);
    EXPECT_EQ(Request::OBServerGetAsync("http://h/a", std::nullopt, std::nullopt, 10).SharedState(), nullptr);
    EXPECT_EQ(Request::OBServerPostAsync("http://h/a", std::nullopt, Request::RequestBody::JsonString("{}"),
                                         std::nullopt, 10)
                  .SharedState(),
              nullptr);
    const auto [accepted, answer] = Request::OpenProtocol("base/x", Runtime::Boxed());
    EXPECT_FALSE(accepted);
    EXPECT_FALSE(answer.has_value());
}

TEST_F(RequestFacadeTest, TheStartUpActionInstallsBothManagersButNoOpenProtocol) {
    App::Util::Bootstrapper::AddBootstrapper("Request", std::make_shared<Bootstrapper>());
    Harness().ClearLog();
    // No host: the server request is refused at once.
    auto response = Request::OBServerGet("http://h/a", std::nullopt, std::nullopt, 10);
    ASSERT_NE(response, nullptr);
    EXPECT_TRUE(response->IsDone());
    EXPECT_EQ(response->Code(), 999);
    EXPECT_FALSE(HasLog("_httpReqMan"));
    EXPECT_FALSE(HasLog("_obSvrReqMan"));
    EXPECT_THROW(Request::OpenProtocol("base/x", Runtime::Boxed()), Runtime::NullReferenceException);
}

TEST(RequestBodyTest, TheFactoriesSetTheKindAndContent) {
    auto json = Request::RequestBody::JsonString(R"({"a":1})");
    EXPECT_EQ(json->Type(), BodyType::Json);
    EXPECT_EQ(std::any_cast<std::string>(json->Content()), R"({"a":1})");

    Runtime::BoxedDictionary data;
    data.Set("name", Runtime::Boxed("x"));
    auto boxed = Runtime::Boxed::NewDictionary(std::move(data));
    auto written = Request::RequestBody::Json(boxed);
    // Written when the body is made: a later change is not sent.
    boxed.AsDictionary()->Set("name", Runtime::Boxed("changed"));
    EXPECT_EQ(written->Type(), BodyType::Json);
    EXPECT_EQ(std::any_cast<std::string>(written->Content()), R"({"name":"x"})");

    auto form = Request::RequestBody::FormUrlEncode(Request::StringMap{{"k", "v"}});
    EXPECT_EQ(form->Type(), BodyType::FormUrlEncode);
    EXPECT_EQ(std::any_cast<Request::StringMap>(form->Content()).Count(), 1u);
    EXPECT_EQ(Request::RequestBody::Raw("text")->Type(), BodyType::Raw);
    auto binary = Request::RequestBody::Binary(std::vector<std::uint8_t>{1, 2});
    EXPECT_EQ(binary->Type(), BodyType::Binary);
    EXPECT_EQ(std::any_cast<std::vector<std::uint8_t>>(binary->Content()).size(), 2u);
    EXPECT_FALSE(Request::RequestBody::Binary(std::nullopt)->Content().has_value());
    EXPECT_EQ(static_cast<int>(BodyType::Binary), 3);
}

} // namespace
} // namespace Orbina::Net
