/*
 * Feeds canned host replies to OpenProtocol::Invoke and checks the success flag and optional value
 * it gives back. The tests are parameterised over both hosts, and SetUp starts the chosen one
 * before a reply is placed for kPath with ReplyData or SetReply. The log is the second result: a
 * missing or broken envelope must leave an error there, while a plain refusal must not. Log lines
 * pile up within a test, so a check after a loop covers all its cases.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "HostBridgeTestSupport.h"
#include "hostbridge/native/OpenProtocol.h"

namespace HostBridgeTests {
namespace {

using Orbina::Modules::Native::OpenProtocol;
using Runtime::BoxedKind;

constexpr const char* kPath = "test/echo";
// The text contains kPath after the scheme, so the two constants must change together.
constexpr const char* kBadReply = "应用层接口orbina://test/echo返回有误！";

class ReplyReadingTest : public BothHostsTest {
protected:
    void SetUp() override { StartEitherHost(); }
};

ORBINA_ON_BOTH_HOSTS(ReplyReadingTest);

TEST_P(ReplyReadingTest, TheDataTextArrivesParsedOrAsItsOwnText) {
    struct Case {
        const char* data;
        BoxedKind kind;
        const char* json; // the payload written back as JSON
    };
    const Case cases[] = {
        {"/sdcard/Android", BoxedKind::String, R"("/sdcard/Android")"},
        {R"("abc")", BoxedKind::String, R"("abc")"},
        {"0", BoxedKind::String, R"("0")"},
        {"12ab", BoxedKind::String, R"("12ab")"},
        {"-7x", BoxedKind::String, R"("-7x")"},
        {"5", BoxedKind::Int64, "5"},
        {"2.5", BoxedKind::Double, "2.5"},
        {"true", BoxedKind::Bool, "true"},
        {"false", BoxedKind::Bool, "false"},
        {"null", BoxedKind::Null, "null"},
        {"-3", BoxedKind::Int64, "-3"},
        {R"({"ram":4096})", BoxedKind::Object, R"({"ram":4096})"},
        {"[1,2]", BoxedKind::Object, "[1,2]"},
        // Data that does not parse, or would be damaged between quotes, is kept as it came.
        {"[1,2", BoxedKind::String, R"("[1,2")"},
        // Data that is more than one whole JSON value is its text too: a version word, a number
        // with letters after it, a value followed by more text.
        {"1.2.3", BoxedKind::String, R"("1.2.3")"},
        {"2.5x", BoxedKind::String, R"("2.5x")"},
        {"1e5e5", BoxedKind::String, R"("1e5e5")"},
        {"12 34", BoxedKind::String, R"("12 34")"},
        {"5 apples", BoxedKind::String, R"("5 apples")"},
        {"[1,2] x", BoxedKind::String, R"("[1,2] x")"},
        {"truex", BoxedKind::String, R"("truex")"},
        {R"("\u12")", BoxedKind::String, R"("\"\\u12\"")"},
        {R"(C:\path)", BoxedKind::String, R"("C:\\path")"},
        {R"(say "hi")", BoxedKind::String, R"("say \"hi\"")"},
        {"名字", BoxedKind::String, R"("\u540d\u5b57")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        ReplyData(kPath, c.data);
        auto [ok, data] = OpenProtocol::Invoke(kPath);
        EXPECT_TRUE(ok);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->Raw().Kind(), c.kind);
        EXPECT_EQ(data->ToString(), c.json);
        // Data that opens with a quote is left out because "abc" arrives as abc, without its
        // quotes; the ToString check above already covers those rows.
        if (c.kind == BoxedKind::String && c.data[0] != '"') {
            EXPECT_EQ(data->Raw().StringView(), c.data);
        }
    }
    EXPECT_FALSE(HasLog("返回有误"));
}

TEST_P(ReplyReadingTest, StatusAndEmptyDataDecideSuccess) {
    struct Case {
        std::string reply;
        bool ok;
        bool hasData;
    };
    // Status 0 and 2 both refuse and drop the data sent with them, and so does a reply with no
    // status. Status 1 succeeds even when data is empty or absent, so callers must check the value
    // separately from the flag.
    const Case cases[] = {
        {Envelope(0, "5"), false, false},
        {Envelope(2, R"({"a":1})"), false, false},
        {Envelope(1, ""), true, false},
        {R"({"status":1,"message":"ignored"})", true, false},
        {R"({"Status":1,"Message":"","Data":"5"})", true, true}, // upper-case keys read too
        {R"({"message":"no status","data":"5"})", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        SetReply(kPath, c.reply);
        auto [ok, data] = OpenProtocol::Invoke(kPath);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(data.has_value(), c.hasData);
    }
    EXPECT_FALSE(HasLog("返回有误")); // a refusal by status is silent
}

TEST_P(ReplyReadingTest, NoReplyAndBrokenEnvelopesAreLoggedFailures) {
    // "[1]" and "5" are valid JSON but not objects, so they fail like text that does not parse.
    const std::optional<std::string> replies[] = {
        std::nullopt,
        std::string(),
        std::string("not json"),
        std::string("[1]"),
        std::string("5"),
        std::string(R"({"status":1,"data":)"),
        std::string(R"({"status":"one","data":"5"})"),
    };
    int expected = 0;
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply.value_or("<null>"));
        SetReply(kPath, reply);
        auto [ok, data] = OpenProtocol::Invoke(kPath);
        EXPECT_FALSE(ok);
        EXPECT_FALSE(data);
        int logged = 0;
        for (const auto& line : Log())
            if (line.message.find(kBadReply) != std::string::npos) {
                ++logged;
                EXPECT_EQ(line.type, Engine::LogType::Error);
            }
        // The count covers the whole log so far: after the third reply it must be 3. A reply that
        // logs nothing or logs twice fails here.
        EXPECT_EQ(logged, ++expected);
    }
}

TEST_P(ReplyReadingTest, TheUrlAndTheReplyAreLoggedAtDebugLevel) {
    ReplyData(kPath, "5");
    OpenProtocol::Invoke(kPath);
    EXPECT_TRUE(HasLog("[DEBUG] openProtocol - orbina://test/echo"));
    EXPECT_TRUE(HasLog(R"([DEBUG] openProtocol - {"status":1,"message":"","data":"5"})"));
}

} // namespace
} // namespace HostBridgeTests
