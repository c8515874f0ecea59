/*
 * Exercises the crash reporter's message filter, its switch from local recording to the host
 * route, and the debug output of the analytics calls. CrashlensAgent keeps a list of reports, each
 * marked with whether it went through the host, and the tests compare that list with the URLs the
 * host recorded. The routed tests depend on an order: start a host, attach the utility to the
 * agent, then turn the route on by a probe or by hand. The later tests follow analytics events
 * into log lines and into the on-screen tip list.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "HostBridgeTestSupport.h"
#include "hostbridge/HostBridgeHooks.h"
#include "hostbridge/analytics/DataStatisticsUtilities.h"
#include "hostbridge/crashreport/CrashlensUtility.h"
#include "hostbridge/crashreport/ErrorReport.h"
#include "platform/crash/CrashlensAgent.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Transform.h"

namespace HostBridgeTests {
namespace {

using Crash::CrashlensAgent;
using Crash::LogSeverity;
using Orbina::Framework::Utilities::DataStatisticsUtilities;
using Orbina::HostBridge::HostBridgeHooks;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Keeps the crash reporter's URLs in the order sent, so that other commands in the record cannot
// disturb a comparison.
std::vector<std::string> CrashUrls(const std::vector<std::string>& urls) {
    std::vector<std::string> out;
    for (const auto& url : urls)
        if (url.starts_with("orbina://crashlens/"))
            out.push_back(url);
    return out;
}

// The crash reporter's record on, over one host or none.
template <class Base>
class Reporting : public Base {
protected:
    // Replaces the base's SetUp without calling it and starts no host, because the tests differ in
    // which host they need, down to none. Recording must be on for Reports() to be of use.
    void SetUp() override { CrashlensAgent::SetRecording(true); }
};

// The cases that never reach the bridge (the filter, the log lines, the tip list without its
// store): there is no host to run them over.
using CrashAnalyticsTest = Reporting<HostBridgeTest>;
// The cases over a host, or over none.
using HostCrashAnalyticsTest = Reporting<BothHostsTest>;
ORBINA_ON_BOTH_HOSTS(HostCrashAnalyticsTest);

// A fragment matches as a plain substring with case respected. "EGL_BAD_ALLOC at frame 3" passes
// because the fragment ends at "EGL_BAD_", while the surface message without that part is not
// filtered.
TEST_F(CrashAnalyticsTest, TheFilterMatchesFragmentsAnywhereInAMessage) {
    struct Case {
        const char* message;
        bool filtered;
    };
    const Case cases[] = {
        {"[EGL] Failed to create window surface: EGL_BAD_ALLOC at frame 3", true},
        {"x [CrashlensAgent] <Log> y", true},
        {"[EGL] Unable to acquire context: EGL_BAD_DISPLAY", true},
        {"[egl] unable to acquire context: egl_bad_display", false}, // ordinal
        {"[EGL] Failed to create window surface", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(ErrorReport::IsFilter(c.message), c.filtered);
    }
}

TEST_F(CrashAnalyticsTest, AddedFragmentsAppearOnceAndOldSnapshotsStayWhole) {
    // Kept as a reader's snapshot, to be compared after the list has changed.
    const auto before = ErrorReport::errors();
    ErrorReport::SetErrorRegularFilter("[EGL] Unable to acquire context: EGL_BAD_");
    EXPECT_EQ(ErrorReport::errors(), before); // already there: the list is not even replaced
    ErrorReport::SetErrorRegularFilter("GPU hang");
    ErrorReport::SetErrorRegularFilter("GPU hang");
    // "GPU hang" was added twice and appears once, after the three built-in fragments.
    EXPECT_THAT(*ErrorReport::errors(),
                ElementsAre("[CrashlensAgent] <Log>", "[EGL] Unable to acquire context: EGL_BAD_",
                            "[EGL] Failed to create window surface: EGL_BAD_", "GPU hang"));
    // The old snapshot still has three entries: adding builds a new list and publishes it instead
    // of growing the one a reader may hold.
    EXPECT_EQ(before->size(), 3u);
    EXPECT_TRUE(ErrorReport::IsFilter("a GPU hang b"));
}

// Until the probe succeeds, reports stay in the agent. The probe is itself a command, setUserId
// with "init", and a true answer turns the route on.
TEST_P(HostCrashAnalyticsTest, TheCrashReporterUsesTheHostRouteOnceTheProbeAnswersTrue) {
    StartEitherHost();
    CrashlensUtility::AttachToAgent();
    CrashlensAgent::PrintLog(LogSeverity::LogWarning, "before");
    EXPECT_THAT(CrashUrls(Urls()), IsEmpty());
    // An assertion, since everything below depends on the route being on.
    ASSERT_TRUE(CrashlensAgent::ProbeHost());
    EXPECT_TRUE(CrashlensAgent::IsRouteToHost());
    CrashlensAgent::PrintLog(LogSeverity::LogWarning, "careful");
    CrashlensAgent::ReportException("IOException", "disk full", "at Save()");
    // The probe's URL comes first and "before" is missing: reports made earlier are not sent
    // afterwards. LogWarning travels as 3.
    EXPECT_THAT(
        CrashUrls(Urls()),
        ElementsAre(
            R"(orbina://crashlens/setUserId?{"userId":"init"})",
            R"(orbina://crashlens/printLog?{"logType":3,"message":"careful"})",
            R"x(orbina://crashlens/reportException?{"type":4,"name":"IOException","reason":"disk full","stacktrace":"at Save()"})x"));
    // Three reports against three URLs is no one-to-one match: the probe is a URL but no report,
    // and "before" is a report but no URL.
    const auto reports = CrashlensAgent::Reports();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_FALSE(reports[0].viaHost);
    EXPECT_TRUE(reports[1].viaHost);
    EXPECT_TRUE(reports[2].viaHost);
}

// The filter must work alike on both routes, so the route is set by hand here without a probe.
TEST_P(HostCrashAnalyticsTest, FilteredEngineMessagesAreNeverReported) {
    StartEitherHost();
    CrashlensUtility::AttachToAgent();
    // The messages below come from the engine's log and not from PrintLog, so the agent has to be
    // started to receive them.
    CrashlensAgent::Start();
    for (bool route : {false, true}) {
        SCOPED_TRACE(route);
        CrashlensAgent::SetRouteToHost(route);
        // Two records are cleared, the agent's reports and the host's URLs, because the counts
        // below are for one pass only.
        CrashlensAgent::ClearReports();
        ClearRecord();
        Engine::Debug::LogError("[EGL] Failed to create window surface: EGL_BAD_ALLOC now");
        Engine::Debug::LogError("a real failure");
        // Two errors are logged and one report remains. It is kept with the route off as well;
        // only then no URL goes out.
        const auto reports = CrashlensAgent::Reports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].message.find("a real failure") != std::string::npos, true);
        EXPECT_EQ(reports[0].viaHost, route);
        EXPECT_EQ(CrashUrls(Urls()).size(), route ? 1u : 0u);
    }
    // The agent's state belongs to the process, so it is not left started for later tests.
    CrashlensAgent::Stop();
}

// With no host the probe's command gets no answer, which counts as false and leaves the route as
// it was.
TEST_P(HostCrashAnalyticsTest, WithoutAHostTheProbeLeavesTheRouteOff) {
    StartNoHost();
    CrashlensUtility::AttachToAgent();
    EXPECT_FALSE(CrashlensAgent::ProbeHost());
    EXPECT_FALSE(CrashlensAgent::IsRouteToHost());
    EXPECT_FALSE(CrashlensUtility::IsOpenProtocol());
}

// LogLineOf rewrites the text of a tip for the log. In the first row the label before "download"
// goes, and the empty piece with the age piece after it gives way to the service name.
TEST_F(CrashAnalyticsTest, TheDebugLogLineOfATip) {
    struct Case {
        std::string text;
        std::string line;
    };
    // Parentheses matter: braces would build a two-character string from the values 31 and 'a'. A
    // second piece of this length gets the extra mark, which the short "d1" does not.
    const std::string longPiece(31, 'a');
    const Case cases[] = {
        // An age-tagged event: the explanation unmarked, the age line named after the service.
        {"evt, 事件说明：download,d1,,年龄：5", "evt,download,d1,友盟"},
        {"evt,d1", "evt,d1,友盟"},
        // An in-house record: its marker moves to the end.
        {"经分,a,b,c", "a,b,c,经分"},
        {"经分,", "经分"},
        // A long description is marked as a common statistics event.
        {"n," + longPiece + ",d", "n," + longPiece + ",公共统计事件,d,友盟"},
        {"n," + longPiece, "n," + longPiece + ",公共统计事件,经分"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DataStatisticsUtilities::LogLineOf(c.text), c.line);
    }
}

// The same event is sent before and after the switch, so only the flag can explain the new lines.
// One send writes two of them, one for the age event and one for the record.
TEST_P(HostCrashAnalyticsTest, TheDebugAidsStayQuietUntilSwitchedOn) {
    StartEitherHost();
    DataStatisticsUtilities::SendDataStatistics("id", "explain", "b");
    EXPECT_FALSE(HasLog("UmengWriteToLocal:"));
    DataStatisticsUtilities::ENABLE_ADB_LOG = true;
    DataStatisticsUtilities::SendDataStatistics("id", "explain", "b");
    EXPECT_TRUE(HasLog("UmengWriteToLocal:id,explain,b,友盟"));
    EXPECT_TRUE(HasLog("UmengWriteToLocal:id,b,经分"));
}

// Three tips go into a list limited to two lines, so the third takes over the oldest line.
TEST_P(HostCrashAnalyticsTest, TheOnScreenListFillsItsLinesAndReusesTheOldest) {
    StartEitherHost();
    std::vector<std::string> addresses;
    std::vector<std::string> texts;
    // Stands in for the store and the text component. The hook builds node, Content and a first
    // line "0", the tree the tip list expects. The lambdas refer to this test's vectors, so they
    // may run only while it does.
    HostBridgeHooks::Install({
        .GetAge = [] { return 6; },
        .InstantiateTip =
            [&](const std::string& address) {
                addresses.push_back(address);
                auto node = Engine::GameObject::Create("ExpericeTipNode(Clone)");
                auto content = Engine::GameObject::Create("Content");
                content->Transform()->SetParent(node->Transform());
                auto line = Engine::GameObject::Create("0");
                line->Transform()->SetParent(content->Transform());
                return node;
            },
        .SetTipText = [&](const Engine::Ref<Engine::GameObject>& line,
                          const std::string& text) { texts.push_back(line.Lock()->Name() + "|" + text); },
    });
    DataStatisticsUtilities::ENABLED_EI_EXPERIENCE = true;
    DataStatisticsUtilities::MAX_EXPERICE_TIP_COUNT = 2;

    DataStatisticsUtilities::SendEventWithAge("evt", "d", "why ");
    DataStatisticsUtilities::RecordEvent("a", "b", "");
    DataStatisticsUtilities::ShowExpericeTip("third", "x");
    DataStatisticsUtilities::ShowExpericeTip("", "ignored");
    // One address for three tips: the node is created once and then kept.
    EXPECT_THAT(addresses, ElementsAre("ExpericeTipNode"));
    // The part before "|" is the line's name and the number after it the running count. "2|2"
    // shows that a reused line is renamed before its text is set. The tip with an empty name left
    // no entry and used no number.
    EXPECT_THAT(texts, ElementsAre("0|0 - 事件名: evt, 事件说明：why, 明细: d,,年龄：6.",
                                   "1|1 - 事件名: 经分, 明细: a,b.", "2|2 - 事件名: third, 明细: x."));
    auto node = DataStatisticsUtilities::ExpericeTip.Lock();
    ASSERT_TRUE(node);
    // The "(Clone)" ending given by the hook has been removed.
    EXPECT_EQ(node->Name(), "ExpericeTipNode");
    auto content = node->Transform()->Find("Content").Lock();
    ASSERT_EQ(content->ChildCount(), 2);
    // Line "0" was renamed "2" and moved to the end, leaving the children in order of age.
    EXPECT_EQ(content->GetChild(0).Lock()->GameObject().Lock()->Name(), "1");
    EXPECT_EQ(content->GetChild(1).Lock()->GameObject().Lock()->Name(), "2");
}

// No hook supplies a node here, so nothing is shown, but the tip still reaches the log without
// ENABLE_ADB_LOG being set.
TEST_F(CrashAnalyticsTest, WithoutTheStoreTheListShowsNothing) {
    DataStatisticsUtilities::ENABLED_EI_EXPERIENCE = true;
    DataStatisticsUtilities::ShowExpericeTip("evt", "d");
    EXPECT_FALSE(DataStatisticsUtilities::ExpericeTip);
    EXPECT_TRUE(HasLog("UmengWriteToLocal:evt,d,友盟"));
}

} // namespace
} // namespace HostBridgeTests
