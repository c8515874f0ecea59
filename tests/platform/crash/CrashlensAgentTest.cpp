/*
 * Exercises the crash agent, which takes reports from direct calls or, once started, from the
 * engine's log, and sends them to host hooks when its route is on. The fixture installs hooks that
 * write each call as a line of text into a vector, so a test can compare what the host got with
 * what the agent recorded. The agent is static state shared by the tests: recording is switched on
 * before each one and everything is reset after it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CrashlensReset.h"
#include "platform/crash/CrashlensAgent.h"
#include "platform/engine/Debug.h"
#include "platform/runtime/Exceptions.h"
#include "support/EngineHarness.h"

namespace CrashTests {
namespace {

using Crash::CrashlensAgent;
using Crash::CrashlensAgentHooks;
using Crash::CrashReport;
using Crash::LogSeverity;
using ::testing::ElementsAre;

class CrashlensAgentTest : public Orbina::Testing::EngineTest {
protected:
    // Recording is off after a reset, and without it Reports() would stay empty.
    void SetUp() override { CrashlensAgent::SetRecording(true); }
    // The hooks hold a pointer to this fixture, so they must be removed before it is destroyed.
    void TearDown() override { ResetCrashlensAgent(); }
    // A host route that records what it was sent, with an optional filter.
    void InstallRoute(CrashlensAgent::Filter filter = nullptr) {
        // Each hook writes its name, the host type and the text, as in "printLog 3 low disk", so
        // one ordered list shows both the channel and the arguments.
        CrashlensAgentHooks::Install({
            .PrintLog =
                [this](int logType, const std::string& message) {
                    sent.push_back("printLog " + std::to_string(logType) + " " + message);
                },
            .ReportException =
                [this](const std::string& name, const std::string& reason, const std::string& stack,
                       int type) {
                    sent.push_back("reportException " + std::to_string(type) + " " + name + "|" + reason +
                                   "|" + stack);
                },
            .Probe = nullptr,
            .IsFiltered = std::move(filter),
        });
    }
    std::vector<std::string> sent;
};

TEST_F(CrashlensAgentTest, SeveritiesMapOntoTheHostsLogTypes) {
    // The host has fewer levels than the agent: assert, error and exception all become 4.
    const std::pair<LogSeverity, int> table[] = {
        {LogSeverity::Log, 0},          {LogSeverity::LogDebug, 1},  {LogSeverity::LogInfo, 2},
        {LogSeverity::LogWarning, 3},   {LogSeverity::LogAssert, 4}, {LogSeverity::LogError, 4},
        {LogSeverity::LogException, 4},
    };
    for (auto [severity, type] : table)
        EXPECT_EQ(CrashlensAgent::HostLogType(severity), type) << static_cast<int>(severity);
    // A plain engine log counts as LogInfo, so it reaches the host as type 2 and not as 0.
    EXPECT_EQ(CrashlensAgent::SeverityOf(Engine::LogType::Log), LogSeverity::LogInfo);
    EXPECT_EQ(CrashlensAgent::SeverityOf(Engine::LogType::Warning), LogSeverity::LogWarning);
    EXPECT_EQ(CrashlensAgent::SeverityOf(Engine::LogType::Assert), LogSeverity::LogAssert);
    EXPECT_EQ(CrashlensAgent::SeverityOf(Engine::LogType::Error), LogSeverity::LogError);
    EXPECT_EQ(CrashlensAgent::SeverityOf(Engine::LogType::Exception), LogSeverity::LogException);
}

TEST_F(CrashlensAgentTest, TheRouteDecidesTheChannelOfEveryReport) {
    InstallRoute();
    // With the route off the hook isn't called, though it is installed; the report is still
    // recorded, with viaHost false.
    CrashlensAgent::PrintLog(LogSeverity::LogDebug, "own channel");
    EXPECT_FALSE(CrashlensAgent::IsRouteToHost());
    CrashlensAgent::SetRouteToHost(true);
    CrashlensAgent::PrintLog(LogSeverity::LogWarning, "to host");
    CrashlensAgent::ReportException("NullReferenceException", "boom", "at A()");
    // Three reports were made but the host got two, as the first came before the route was on.
    EXPECT_THAT(sent,
                ElementsAre("printLog 3 to host", "reportException 4 NullReferenceException|boom|at A()"));
    auto reports = CrashlensAgent::Reports();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_FALSE(reports[0].viaHost);
    EXPECT_EQ(reports[0].logType, 1);
    EXPECT_TRUE(reports[1].viaHost);
    EXPECT_EQ(reports[2].kind, CrashReport::Kind::Exception);
    EXPECT_EQ(reports[2].type, 4);
    EXPECT_TRUE(reports[2].viaHost);
}

TEST_F(CrashlensAgentTest, TheProbeTurnsTheRouteOnOnlyWhenTheHostAccepts) {
    EXPECT_FALSE(CrashlensAgent::ProbeHost()); // no probe installed
    // Installing hooks alone doesn't touch the route; the probe has to be asked, and a refusal
    // leaves the route off.
    CrashlensAgentHooks::Install({.Probe = [] {
        return false;
    }});
    EXPECT_FALSE(CrashlensAgent::ProbeHost());
    EXPECT_FALSE(CrashlensAgent::IsRouteToHost());
    CrashlensAgentHooks::Install({.Probe = [] {
        return true;
    }});
    // An accepted probe does more than answer: it also switches the route on, with no call to
    // SetRouteToHost.
    EXPECT_TRUE(CrashlensAgent::ProbeHost());
    EXPECT_TRUE(CrashlensAgent::IsRouteToHost());
}

TEST_F(CrashlensAgentTest, EngineMessagesAreReportedFromTheLevelUpAndFiltered) {
    // The filter returns true for messages to drop, so the EGL error below never reaches the host.
    InstallRoute([](const std::string& m) { return m.find("[EGL] Unable") != std::string::npos; });
    CrashlensAgent::SetRouteToHost(true);
    // The default level is LogError, which would hold back the "low disk" warning. Level and route
    // are set before Start so that they apply from the first message on.
    CrashlensAgent::SetAutoReportLevel(LogSeverity::LogWarning);
    CrashlensAgent::Start();
    Engine::Debug::Log("below the level");
    Engine::Debug::LogWarning("low disk");
    Engine::Debug::LogError("[EGL] Unable to acquire context: EGL_BAD_DISPLAY");
    // An empty message is not dropped; it arrives as "printLog 4 " with nothing after the space.
    Engine::Debug::LogError("");
    // A logged exception takes the other hook, with its full type name and its message. It was
    // never thrown, and its stack part is empty here.
    Engine::Debug::LogException(Runtime::InvalidOperationException("bad state"));
    CrashlensAgent::Stop();
    Engine::Debug::LogError("after stop");
    EXPECT_THAT(sent, ElementsAre("printLog 3 low disk", "printLog 4 ",
                                  "reportException 4 Orbina.Runtime.InvalidOperationException|bad state|"));
}

TEST_F(CrashlensAgentTest, ARouteThatLogsDoesNotFeedItself) {
    // This hook logs an error of its own while the agent is listening for errors. If that were
    // reported too, it would call the hook again, and so on without end.
    CrashlensAgentHooks::Install({.PrintLog = [this](int, const std::string& message) {
        sent.push_back(message);
        Engine::Debug::LogError("the route logged: " + message);
    }});
    CrashlensAgent::SetRouteToHost(true);
    CrashlensAgent::Start();
    Engine::Debug::LogError("first");
    // The agent's own line: the route's error reaches the engine log but is not reported again.
    CrashlensAgent::PrintLog(LogSeverity::LogError, "own");
    EXPECT_THAT(sent, ElementsAre("first", "own"));
    // The hook's own lines are neither sent nor recorded: one report for "first", one for "own".
    EXPECT_EQ(CrashlensAgent::Reports().size(), 2u);
}

TEST_F(CrashlensAgentTest, WithoutRecordingReportsAreSentButNotKept) {
    CrashlensAgent::SetRecording(false);
    InstallRoute();
    CrashlensAgent::SetRouteToHost(true);
    CrashlensAgent::Start();
    Engine::Debug::LogError("sent");
    CrashlensAgent::PrintLog(LogSeverity::LogError, "own");
    EXPECT_THAT(sent, ElementsAre("printLog 4 sent", "printLog 4 own"));
    EXPECT_TRUE(CrashlensAgent::Reports().empty());
    // Switching recording on later doesn't bring back what was sent before, so just "kept" is
    // found.
    CrashlensAgent::SetRecording(true);
    CrashlensAgent::PrintLog(LogSeverity::LogError, "kept");
    ASSERT_EQ(CrashlensAgent::Reports().size(), 1u);
    EXPECT_EQ(CrashlensAgent::Reports()[0].message, "kept");
}

TEST_F(CrashlensAgentTest, UserIdAndModesAreKept) {
    EXPECT_EQ(CrashlensAgent::UserId(), "");
    CrashlensAgent::SetUserId("child-7");
    EXPECT_EQ(CrashlensAgent::UserId(), "child-7");
    EXPECT_FALSE(CrashlensAgent::IsDebugMode());
    CrashlensAgent::SetDebugMode(true);
    EXPECT_TRUE(CrashlensAgent::IsDebugMode());
    EXPECT_EQ(CrashlensAgent::AutoReportLevel(), LogSeverity::LogError);
    EXPECT_FALSE(CrashlensAgent::IsStarted());
}

} // namespace
} // namespace CrashTests
