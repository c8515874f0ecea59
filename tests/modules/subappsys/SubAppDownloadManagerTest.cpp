// The scripts' download manager driven from a real Lua machine: reports, queue, stops, storage,
// network and parents' check, the server list and the analytics events, against nginx and the
// recording desktop host.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>

#include "SubAppSysTestSupport.h"
#include "hostbridge/native/NativeProtocol.h"
#include "subapps/core/SubAppSysUtility.h"

namespace {

using namespace SubAppSysTests;
using Orbina::DownLoad::DL;
using Orbina::Modules::SubAppSys::DownLoadState;
using Orbina::Modules::SubAppSys::SubAppSysUtility;

// Plays whole download sessions through the script manager and checks the order of its reports,
// its host calls and the files it leaves. A test stores a server list, asks for modules from Lua
// or C++, and steps frames until an expected report arrives. One module downloads at a time while
// others wait in a queue, so what follows an end report matters as much as the report itself.
// Reports are read from the script's list or, after Listen, from `lines`. Free space, network type
// and the parents' check are scripted through the recording host, and a fake download engine
// supplies chosen errors.
class DownloadManagerTest : public ManagerFixture {
protected:
    void Run(const std::string& script) { lua->DoString(script); }
    bool WaitFor(const std::string& line) {
        return RunUntil([&] { return Reported(line); });
    }

    // Listens from C++ in place of the script: every report but progress as "<id> <action>
    // <errorCode> <success>", the ids queued in a Suspend report, the number of progress reports.
    void Listen() {
        lines.clear();
        suspended.clear();
        progressReports = 0;
        Manager()->RegisterCallback([this](const std::string& id, const std::shared_ptr<DownLoadState>& s) {
            // The hook runs before the report is recorded and also sees progress reports, so a
            // test can change something, such as the network, in the middle of a report.
            if (onReport)
                onReport(id, *s);
            // How many progress reports come depends on timing, so they are counted instead of
            // listed, and whole `lines` can be compared exactly.
            if (s->actionId == 2) {
                ++progressReports;
                return;
            }
            lines.push_back(id + " " + std::to_string(s->actionId) + " " + std::to_string(s->errorCode) +
                            " " + (s->success ? "true" : "false"));
            // The ids are copied during the report, because the manager's queue is already empty
            // when a test looks at it afterwards.
            if (s->actionId == 6 && s->downloadArray)
                for (const auto& model : *s->downloadArray)
                    suspended.push_back(model->Id().value_or(""));
        });
    }
    // Callers end the prefix with a space: "B 1 " matches a start report whatever its error code,
    // but not an action such as 10.
    bool Heard(const std::string& prefix) const {
        return std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return l.starts_with(prefix); });
    }
    // The added space keeps the id "A" from matching the lines of a longer id that begins with A.
    std::vector<std::string> LinesOf(const std::string& id) const {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (l.starts_with(id + " "))
                out.push_back(l);
        return out;
    }
    // The analytics events sent, as (event id, description), in order.
    using Event = std::pair<std::string, std::string>;
    std::vector<Event> Events() const {
        std::vector<Event> out;
        for (const auto& q : Queries("analysis/sendEventUMengWithAge")) {
            const auto event = Orbina::OBJson::Deserialize(q)->AsDictionary();
            out.emplace_back(*event->Find("eventName")->AsString(),
                             *event->Find("eventDescription")->AsString());
        }
        return out;
    }
    // A sub-app whose archives lie at `url`.
    static std::string OneArchive(const std::string& id, const std::string& url) {
        return SubAppEntry(
            id, "1.0.0", "2.0.0",
            {{"base", std::string(32, '0'), 1000, {url}}, {"code", std::string(32, '1'), 10, {url}}});
    }
    // A manager of its own for each case of a table, listened to from C++.
    void FreshManager() {
        // The order matters: the old manager is stopped so that its download does not go on, then
        // released, and the host's record is cleared so that calls made by the stop do not count.
        // Listen comes last, since it registers on the new manager.
        if (auto manager = SubAppDownloadManager::Instance())
            manager->StopDownload("");
        SubAppDownloadManager::Release();
        host->ClearRecord();
        Listen();
    }

    std::vector<std::string> lines;
    std::vector<std::string> suspended;
    int progressReports = 0;
    std::function<void(const std::string&, const DownLoadState&)> onReport;
};

const std::string kFailToast = R"({"toastStr":"Download failed, please try again later.","isForce":"true"})";
const std::string kNoNetworkToast =
    R"({"toastStr":"You aren't connected to the Internet, please ask Dad or Mom for help.","isForce":"true"})";
// Event names as they go to the host: this one with a module's failure, the next with the start of
// its `base` archive.
constexpr const char* kBaseFailed = "CCF94059-717D-D50F-CD50-A94FA8D1B496";
constexpr const char* kBaseStarted = "1AFC685F-143D-956B-B0FD-2A9824ECDE01";

// A download engine whose every file download has already ended with one kind of error, leaving
// its partial file behind as a real transfer would.
class FailingDownloads : public DL::IDownloadManagerComplex {
public:
    explicit FailingDownloads(DL::ErrorType kind) : kind_(kind) {}
    std::shared_ptr<DL::IDownloadDetail>
    DownloadComplex(const std::string&, const std::string& destPath,
                    std::shared_ptr<DL::ComplexDownloadOptions>) override {
        // The partial file puts something into the module's download folder, so a test can tell
        // whether the manager removes or keeps it.
        Orbina::StreamingAssets::Testing::WriteFile(destPath + ".0", "part");
        return std::make_shared<Ended>(kind_);
    }

private:
    class Ended : public DL::IDownloadDetail {
    public:
        // The error is wrapped once without being thrown here; whoever asks through Exception
        // decides whether to rethrow it.
        explicit Ended(DL::ErrorType kind)
            : failure_(std::make_exception_ptr(DL::DownloadErrorException(kind, "failed"))) {}
        // Handlers are dropped without a call, so the end of this download can be learnt only from
        // IsDone and Exception, which give their final answer from the first moment.
        void AddComplete(Handler) override {}
        void RemoveComplete(const Handler&) override {}
        bool IsDone() const override { return true; }
        float Progress() const override { return 0.0f; }
        std::exception_ptr Exception() const override { return failure_; }
        std::int32_t HttpCode() const override { return 0; }
        void Stop() override {}
        void SetCallbacks(ProgressCallback, CompleteCallback) override {}
        void Dispose() override {}

    private:
        std::exception_ptr failure_;
    };
    DL::ErrorType kind_;
};

TEST_F(DownloadManagerTest, ADownloadReportsStartProgressAndSuccessAndRecordsTheModule) {
    ServeList({"Dino"});
    Run("Manager:DownloadVertify('Dino')");
    ASSERT_TRUE(WaitFor("Dino 3 0 true"));
    // A full run goes through actions 1, 2 and 3 for start, progress and success, and only the
    // last carries the success flag.
    EXPECT_EQ(Reports(), (std::vector<std::string>{"Dino 1 0 false", "Dino 2 0 false", "Dino 3 0 true"}));
    EXPECT_EQ(Manager()->GetDownloadStatus("Dino"), 0);
    EXPECT_FALSE(Manager()->IsDownloading());
    EXPECT_TRUE(Manager()->CheckMD5("Dino", false));

    // The host's record: time stamp "0" at the start, then name and folders.
    const std::string root = Root("Dino").string();
    const auto dino = SubAppSysUtility::ReadStorageData()->GetStorageInfo("Dino");
    ASSERT_NE(dino, nullptr);
    EXPECT_EQ(dino->timestamp, "0");
    EXPECT_EQ(dino->name, "NDino");
    EXPECT_EQ(dino->subpkgPath, root);
    EXPECT_EQ(dino->subsoundPath, root);
    EXPECT_EQ(dino->iconPath, root + "/icon.png");

    // Analytics: each file's start and end, in order, with their exact payloads.
    const std::vector<std::pair<std::string, std::string>> steps{
        {"1AFC685F-143D-956B-B0FD-2A9824ECDE01", "015CBAEA-1B28-D06F-703D-97776FA074D6"},  // base
        {"12221981-9738-EB5A-2FEF-C5B7B11BCDAD", "5892BAAC-D4F3-3B2E-2B07-532369AE7B33"},  // code
        {"12221981-9738-EB5A-2FEF-C5B7B11BCDAD", "5892BAAC-D4F3-3B2E-2B07-532369AE7B33"}}; // en
    std::vector<std::string> withAge, recorded;
    // Three files with a start and an end each make six events. `code` and `en` share their pair
    // of ids, so only the position tells them apart.
    for (const auto& [begun, done] : steps) {
        for (const auto& id : {begun, done}) {
            withAge.push_back(R"({"eventName":")" + id + R"(","eventDescription":"SDXZ,Dino"})");
            recorded.push_back(R"({"var1":")" + id + R"(","var2":"SDXZ","var3":"Dino"})");
        }
    }
    // The same six events go out on two host paths with different field names, which is why both
    // lists are built from one table.
    EXPECT_EQ(Queries("analysis/sendEventUMengWithAge"), withAge);
    EXPECT_EQ(Queries("analysis/torminRecordEvent"), recorded);

    // Current now: a Start report, then nothing to do.
    ClearLog();
    auto r = lua->DoString("return Manager:DownloadDetail('Dino')");
    // 3 means that there is nothing to update. The start report is sent all the same, but no
    // success report follows it.
    EXPECT_EQ(r.at(0).ToInt32(), 3);
    EXPECT_TRUE(HasLog("无需更新!"));
    EXPECT_EQ(Reports().back(), "Dino 1 0 false");
}

TEST_F(DownloadManagerTest, ASecondModuleIsQueuedAndStartsAfterTheFirstSucceeds) {
    ServeList({"Dino", "Cat"});
    // The calls run left to right in one chunk with no frame stepped between them, so Dino is
    // still downloading when the last is made. The results are 1 for started or running, 2 for
    // queued and 0 for not accepted; the queue is indexed from 0.
    auto r = lua->DoString(R"(
        return Manager:DownloadDetail('Dino'), Manager:DownloadDetail('Cat'), Manager:DownloadDetail('Cat'),
               Manager:DownloadDetail('Dino'), Manager:DownloadDetail('Bird'), Manager:GetQueueLength(),
               Manager:GetDownloadStatus('Cat'), Manager.DownloadQueue[0].Id
    )");
    ASSERT_EQ(r.size(), 8u);
    EXPECT_EQ(r[0].ToInt32(), 1);
    EXPECT_EQ(r[1].ToInt32(), 2);
    EXPECT_EQ(r[2].ToInt32(), 0) << "already queued";
    EXPECT_EQ(r[3].ToInt32(), 1) << "already running";
    EXPECT_EQ(r[4].ToInt32(), 0) << "no server model: not queued";
    EXPECT_EQ(r[5].ToInt32(), 1);
    EXPECT_EQ(r[6].ToInt32(), 2);
    EXPECT_EQ(r[7].ToString(), "Cat");
    ASSERT_TRUE(WaitFor("Cat 3 0 true"));
    const auto reports = Reports();
    const auto dinoDone = std::find(reports.begin(), reports.end(), "Dino 3 0 true");
    const auto catStart = std::find(reports.begin(), reports.end(), "Cat 1 0 false");
    ASSERT_NE(dinoDone, reports.end());
    EXPECT_EQ(catStart, dinoDone + 1) << "the queued module starts right after the first's success";
    EXPECT_EQ(Manager()->GetQueueLength(), 0);
}

TEST_F(DownloadManagerTest, AModuleAlreadyCurrentHandsOverToTheFirstQueuedOne) {
    ServeList({"Dino", "Cat"});
    Run("Manager:DownloadDetail('Dino')");
    ASSERT_TRUE(WaitFor("Dino 3 0 true"));
    // Nothing is running when Cat is queued, and queueing alone starts nothing. Dino then turns
    // out to be current, so the call returns 3 for Dino and hands the turn to Cat, which is
    // already downloading when the script ends.
    auto r = lua->DoString(R"(
        reports = {}
        return Manager:AddToDownloadQueue('Cat'), Manager:DownloadDetail('Dino')
    )");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_TRUE(r[0].ToBoolean());
    EXPECT_EQ(r[1].ToInt32(), 3);
    EXPECT_EQ(Reports(), (std::vector<std::string>{"Dino 1 0 false", "Cat 1 0 false"}));
    EXPECT_EQ(Manager()->GetDownloadStatus("Cat"), 1);
    EXPECT_EQ(Manager()->GetQueueLength(), 0);
}

TEST_F(DownloadManagerTest, StoppingTheCurrentDownloadReportsCancelledAndStartsTheNext) {
    ServeList({"Dino", "Cat", "Bird"});
    Run("Manager:DownloadDetail('Dino'); Manager:DownloadDetail('Cat'); Manager:DownloadDetail('Bird')");
    host->ClearRecord();
    Run("Manager:StopCurrentDownload()");
    // A stop is reported as action 4 with error code 2, and Cat starts within the same call. The 2
    // in Cat's start is left over from Dino.
    EXPECT_EQ(Reports(), (std::vector<std::string>{"Dino 1 0 false", "Dino 4 2 false", "Cat 1 2 false"}));
    EXPECT_EQ(Manager()->GetDownloadStatus("Cat"), 1);
    // Cat alone moves up; Bird keeps waiting.
    EXPECT_EQ(Manager()->GetDownloadStatus("Bird"), 2);
    EXPECT_EQ(Manager()->GetDownloadStatus("Dino"), 0);
    // The failure event comes after the next module's start, with the reason of a cancellation.
    const auto events = Queries("analysis/sendEventUMengWithAge");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(
        events.back(),
        R"({"eventName":"CCF94059-717D-D50F-CD50-A94FA8D1B496","eventDescription":"Dino,\u53d6\u6d88\u4e0b\u8f7d"})")
        << "the label's text is written escaped";
    EXPECT_TRUE(Queries("util/showToast").empty()) << "a cancellation gives no tip";

    // Stopping everything: Cat cancelled, Bird dropped, nothing starts.
    Run("Manager:StopDownload()");
    // Unlike StopCurrentDownload, a stop without an id also covers the queue, so no new start
    // follows Cat's end.
    EXPECT_EQ(Reports().back(), "Cat 4 2 false");
    EXPECT_EQ(Manager()->GetQueueLength(), 0);
    EXPECT_FALSE(Manager()->IsDownloading());
    EXPECT_FALSE(fs::exists(SubAppManageUtil::DownloadPath() + "/Cat"));
}

TEST_F(DownloadManagerTest, FreeStorageBelow300MiBIsRefusedAndAnUnknownAmountGoesAhead) {
    ServeList({"Dino", "Cat", "Bird"});
    // 300 x 1024 x 1024 = 314572800 bytes is just enough. A negative amount and a failed reply
    // both mean that the space is unknown, which does not block a download.
    for (const std::string bytes : {"314572800", "-1", ""}) {
        if (bytes.empty())
            host->SetReply("util/getSDAvailableSizeByte", R"({"status": 0, "message": "no", "data": null})");
        else
            SetFreeBytes(bytes);
        Run("Manager:DownloadDetail('Dino')");
        EXPECT_EQ(Manager()->GetDownloadStatus("Dino"), 1) << bytes;
        EXPECT_FALSE(Manager()->IsUnEnough());
        Run("Manager:StopDownload()");
    }
    // One byte less refuses the next module and empties the queue behind it.
    SetFreeBytes("314572800");
    // Dino passes the check at the exact limit. The amount drops by one byte only after its start,
    // so Cat is the first to meet the refusal, when its turn comes.
    Run("reports = {}; Manager:DownloadDetail('Dino'); Manager:DownloadDetail('Cat'); "
        "Manager:DownloadDetail('Bird')");
    SetFreeBytes("314572799");
    EXPECT_TRUE(Manager()->IsUnEnough());
    // The error code of the stops above stays in the shared record until the next error.
    ASSERT_TRUE(WaitFor("Cat 7 2 false"));
    // Cat still reports its start, action 1, before the refusal, action 7.
    EXPECT_EQ(Reports(), (std::vector<std::string>{"Dino 1 2 false", "Dino 2 2 false", "Dino 3 2 true",
                                                   "Cat 1 2 false", "Cat 7 2 false"}));
    EXPECT_EQ(Manager()->GetQueueLength(), 0) << "Bird is dropped";
    EXPECT_FALSE(Manager()->IsDownloading());
    const std::string unEnough = R"({"toastStr":"Insurfficient storage available!","isForce":"true"})";
    const auto toasts = Queries("util/showToast");
    // Each failed check gives its own toast: one for the direct call of IsUnEnough above and one
    // for Cat. The rounds with enough or unknown space added none.
    EXPECT_EQ(std::count(toasts.begin(), toasts.end(), unEnough), 2) << "IsUnEnough and the refusal";
}

TEST_F(DownloadManagerTest, WithoutNetworkTheScriptHearsAnErrorAndTheTipIsGiven) {
    ServeList({"Dino"});
    SetNetwork("无网络");
    Run("Manager:DownloadVertify('Dino')");
    // No start report comes first, so the missing network is noticed before the download begins.
    EXPECT_EQ(Reports(), std::vector<std::string>{"Dino 4 0 false"});
    EXPECT_EQ(Manager()->GetDownloadStatus("Dino"), 0);
    EXPECT_EQ(
        Queries("util/showToast"),
        std::vector<std::string>{
            R"({"toastStr":"You aren't connected to the Internet, please ask Dad or Mom for help.","isForce":"true"})"});
    // Silent mode keeps the toast back.
    Run("Manager.IsSilentMode = true; Manager:DownloadVertify('Dino')");
    // The count covers the whole test, so 1 means that the silent attempt added no toast.
    EXPECT_EQ(Queries("util/showToast").size(), 1u);
}

TEST_F(DownloadManagerTest, EachWayADownloadEndsIsToldAndTheNextQueuedModuleStarts) {
    // Each row pairs an engine error with what must follow. A time-out is action 5 and loses its
    // folder; a server or checksum error is action 4 with code 1, a cancellation action 4 with
    // code 2, and these keep the folder. Silent mode changes the toast, not the report.
    const struct {
        const char* name;
        DL::ErrorType kind;
        bool silent;
        std::string end;   // A's report of its end
        std::string toast; // "" for none
        std::string reason;
        bool folderKept; // A's download folder after its end
    } cases[] = {
        {"time-out", DL::ErrorType::Timeout, false, "A 5 0 false", kNoNetworkToast, "下载超时", false},
        {"time-out, silent", DL::ErrorType::Timeout, true, "A 5 0 false", "", "下载超时", false},
        {"server error", DL::ErrorType::HttpError, false, "A 4 1 false", kFailToast, "下载错误", true},
        {"bad checksum, silent", DL::ErrorType::ChecksumMismatch, true, "A 4 1 false", "", "下载错误", true},
        {"cancelled by the engine", DL::ErrorType::Cancelled, false, "A 4 2 false", "", "取消下载", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshManager();
        // The fake goes in after FreshManager has stopped the old manager and before the new one
        // is asked for a download.
        DL::SetInstance(std::static_pointer_cast<DL::IDownloadManagerComplex>(
            std::make_shared<FailingDownloads>(c.kind)));
        // These addresses are not contacted, because FailingDownloads ignores the url it is given;
        // the entries only have to list archives.
        StoreServerList(Reply(
            {OneArchive("A", "http://127.0.0.1:9/A.zip"), OneArchive("B", "http://127.0.0.1:9/B.zip")}));
        // Set before the downloads begin, because the mode is part of the start event's text.
        Manager()->IsSilentMode = c.silent;
        Manager()->DownloadDetail("A");
        Manager()->DownloadDetail("B");
        // The wait ends at B's start. B goes on to fail in the same way, and waiting longer would
        // mix its toast with A's.
        ASSERT_TRUE(RunUntil([&] { return Heard("B 1 "); }, 5));
        EXPECT_EQ(LinesOf("A"), (std::vector<std::string>{"A 1 0 false", c.end}));
        const auto end = std::find(lines.begin(), lines.end(), c.end);
        ASSERT_NE(end, lines.end());
        // Makes sure that a line follows A's end before that line is read.
        ASSERT_NE(end + 1, lines.end());
        EXPECT_TRUE((end + 1)->starts_with("B 1 ")) << "the queued module starts right after the end";
        EXPECT_EQ(Queries("util/showToast"),
                  c.toast.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.toast});
        EXPECT_EQ(fs::exists(SubAppManageUtil::DownloadPath() + "/A"), c.folderKept);

        // The file events carry the mode; the failure event comes once the outcome is handled,
        // after the next module's first file has begun.
        const std::string mode = c.silent ? "JMXZ" : "SDXZ";
        const auto events = Events();
        const auto started = std::find(events.begin(), events.end(), Event{kBaseStarted, mode + ",A"});
        const auto nextStarted = std::find(events.begin(), events.end(), Event{kBaseStarted, mode + ",B"});
        // The failure event names the module and the reason, without the mode that the start
        // events carry.
        const auto failed = std::find(events.begin(), events.end(), Event{kBaseFailed, "A," + c.reason});
        ASSERT_NE(started, events.end());
        ASSERT_NE(nextStarted, events.end());
        ASSERT_NE(failed, events.end());
        // Iterators into one vector compare by position, so this says that B's first file had
        // begun before A's failure was sent.
        EXPECT_LT(nextStarted, failed);
    }
    // The engine instance is shared by the process, so the fake must not stay in place for later
    // tests.
    Orbina::DownLoad::Bootstrapper().Execute(); // the real engine again
}

TEST_F(DownloadManagerTest, ADownloadCutOffByTheNetworkSuspendsAndDropsTheQueue) {
    // An archive that stalls after its first 64 KiB keeps A downloading.
    std::string noise(256 * 1024, '\0');
    // A fixed seed gives the same bytes on every run. The 32-bit arithmetic wraps, and the shift
    // keeps the top eight bits: 7 x 1664525 + 1013904223 = 1025555898, whose top byte is 61.
    std::uint32_t seed = 7;
    for (auto& byte : noise)
        byte = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
    Orbina::StreamingAssets::Testing::WriteFile(Server().FilesDir() / "stall.zip", noise);
    // Mobile data cuts a running download off just as a lost network does, with the same reports
    // in both rounds.
    for (const std::string type : {"无网络", "4G"}) {
        SCOPED_TRACE(type);
        // Wi-Fi has to be back before a download starts, since the round before leaves another
        // network type behind.
        SetNetwork("WIFI");
        FreshManager();
        StoreServerList(Reply({OneArchive("A", Server().Url("/stall/stall.zip")),
                               OneArchive("B", Server().Url("/stall/stall.zip"))}));
        Manager()->DownloadDetail("A");
        Manager()->DownloadDetail("B");
        // A progress report proves that the transfer is under way, so the change of network hits a
        // running download and not its start.
        ASSERT_TRUE(RunUntil([&] { return progressReports > 0; }, 5));
        SetNetwork(type);
        ASSERT_TRUE(RunUntil([&] { return Heard("A 6 "); }, 5));
        // The failure of A, action 4, is followed by the suspension, action 6, where otherwise the
        // start of B would stand.
        EXPECT_EQ(lines, (std::vector<std::string>{"A 1 0 false", "A 4 1 false", "A 6 1 false"}));
        EXPECT_EQ(suspended, std::vector<std::string>{"B"}) << "the queue as it was";
        EXPECT_EQ(Manager()->GetQueueLength(), 0);
        EXPECT_FALSE(Manager()->IsDownloading());
        EXPECT_EQ(Queries("util/showToast"), std::vector<std::string>{kFailToast});
        // A's folder is removed here, although a server error with the same action and code keeps
        // it.
        EXPECT_FALSE(fs::exists(SubAppManageUtil::DownloadPath() + "/A"));
        const auto events = Events();
        EXPECT_NE(std::find(events.begin(), events.end(), Event{kBaseFailed, "A,下载错误"}), events.end());
    }
}

// The host's answer to the parents' check.
class ParentsCheckTest : public DownloadManagerTest, public ::testing::WithParamInterface<std::string> {
protected:
    // The host answers the check with the test's parameter after a delay of two frames, so a test
    // can look at the manager while the check is still open.
    std::string HostSettings() const override {
        return R"({"verifyAnswer": ")" + GetParam() + R"(", "verifyDelayFrames": 2})";
    }
};

TEST_P(ParentsCheckTest, OnMobileDataTheDownloadGoesOnOnlyWhenTheCheckPasses) {
    const bool passes = GetParam() == "1";
    SetNetwork("4G");
    ServeList({"Dino"});
    Run("Manager:DownloadVertify('Dino')");
    EXPECT_TRUE(Manager()->IsWifiVertify);
    EXPECT_EQ(Manager()->GetDownloadStatus("Dino"), 3) << "awaiting the check";
    EXPECT_EQ(Queries("business/showVerify"), std::vector<std::string>{R"({"kind":"3","place":"0"})"});
    // IsWifiVertify stays set while the check is open, so its fall marks the moment when the
    // answer has been handled.
    ASSERT_TRUE(Engine().StepUntil([&] { return !Manager()->IsWifiVertify; }, 10));
    if (passes) {
        // Action 8 brings the answer in its success flag, and only a pass is followed by a start.
        EXPECT_EQ(Reports(), (std::vector<std::string>{"Dino 8 0 true", "Dino 1 0 false"}));
        EXPECT_EQ(Manager()->GetDownloadStatus("Dino"), 1);
        EXPECT_EQ(Manager()->LastIntertStatus, 1) << "mobile data";
    } else {
        EXPECT_EQ(Reports(), std::vector<std::string>{"Dino 8 0 false"});
        EXPECT_EQ(Manager()->GetDownloadStatus("Dino"), 0);
    }
}

TEST_P(ParentsCheckTest, AModuleQueuedOnWifiAsksForTheCheckWhenMobileDataHasTakenOverByItsTurn) {
    const bool passes = GetParam() == "1";
    ServeList({"A", "B", "C"});
    Listen();
    // -1 stands for a report without an array, so the 0 expected below means an array that is
    // there but empty.
    std::int64_t successArray = -1;
    std::string recordedName;
    // The manager turns to its queue only after this report has returned, so a change of network
    // made here decides how B is treated.
    onReport = [&](const std::string& id, const DownLoadState& s) {
        if (id != "A" || s.actionId != 3)
            return;
        // The record is written before the report, whose array is the last progress report's.
        successArray = s.downloadArray ? static_cast<std::int64_t>(s.downloadArray->size()) : -1;
        recordedName = SubAppSysUtility::ReadStorageData()->GetStorageInfo("A")->name;
        SetNetwork("4G"); // Wi-Fi gives way while A's outcome is handled
    };
    Manager()->DownloadDetail("A");
    Manager()->DownloadDetail("B");
    Manager()->DownloadDetail("C");
    ASSERT_TRUE(RunUntil([&] { return Heard("B 8 "); }));
    EXPECT_EQ(successArray, 0);
    EXPECT_EQ(recordedName, "NA");
    // A single question is asked: A began on Wi-Fi and needed none, and C has not had its turn.
    EXPECT_EQ(Queries("business/showVerify"), std::vector<std::string>{R"({"kind":"3","place":"0"})"});
    const auto check =
        std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l.starts_with("B 8 "); });
    // The line before the check is read next, so the check must not be the first line.
    ASSERT_NE(check, lines.begin());
    EXPECT_EQ(*(check - 1), "A 3 0 true") << "B does not start before its check";
    if (passes) {
        EXPECT_EQ(*check, "B 8 0 true");
        ASSERT_NE(check + 1, lines.end());
        EXPECT_EQ(*(check + 1), "B 1 0 false");
        // The pass lets B alone start; C stays queued.
        EXPECT_EQ(Manager()->GetDownloadStatus("C"), 2);
    } else {
        EXPECT_EQ(*check, "B 8 0 false");
        // The refusal is the last line, so neither B nor C starts.
        EXPECT_EQ(check + 1, lines.end());
        EXPECT_EQ(Manager()->GetQueueLength(), 0) << "a refusal empties the queue";
        EXPECT_FALSE(Manager()->IsDownloading());
    }
}

// "1" is the answer that passes and "0" the one that refuses; both parameterised tests run with
// each.
INSTANTIATE_TEST_SUITE_P(Answers, ParentsCheckTest, ::testing::Values("1", "0"));

TEST_F(DownloadManagerTest, TheListIsFetchedWhenTheModuleIsUnknownAndASubAppListedTwiceCountsOnce) {
    const auto dino = SubAppEntry("Dino", "1.0.0", "2.0.0", Archives("Dino"));
    const auto again = SubAppEntry("Dino", "9.0.0", "2.0.0", Archives("Dino"));
    SubAppServerHooks hooks;
    int asked = 0;
    // The task is already complete when it is returned, so a request ends within the script's call
    // and the checks below need no frames. `asked` counts the fetches.
    hooks.OBServerGetAsync = [&](const std::string&, const QueryPairs&, float) {
        ++asked;
        auto response = std::make_shared<ServerResponse>();
        // The two entries share an id but differ in version, 1.0.0 and 9.0.0, so the version tells
        // which one was kept.
        response->Result = Orbina::OBJson::Deserialize(Reply({dino, again}));
        return Runtime::Task<std::shared_ptr<ServerResponse>>::FromResult(response);
    };
    SubAppServerHooks::Install(std::move(hooks));
    Run(R"(
        answers = {}
        Manager:RequestAsync(function(ok) answers[#answers + 1] = tostring(ok) end)
    )");
    EXPECT_EQ(lua->DoString("return table.concat(answers, ',')").at(0).ToString(), "true")
        << "the callback is still called";
    EXPECT_TRUE(HasLog("more than once"));
    EXPECT_TRUE(Manager()->IsRequestAsync);
    const auto records = SubAppSysUtility::ReadStorageData();
    ASSERT_EQ(records->storageInfos.size(), 1u);
    EXPECT_EQ(records->storageInfos[0]->isOpen, "1");
    EXPECT_EQ(BundleSubAppData::GetSubAppData("Dino")->VersionCode(), "1.0.0") << "the first wins";

    // A module the stored list lacks, before any fetch: the list is asked for, then the download.
    BundleSubAppData::Reset();
    // The list is held in memory and in the shared preferences. Both are cleared, and the flag of
    // a finished request too, so that nothing tells the manager of Dino.
    Orbina::Modules::Native::NativeProtocol::SetSharedPreferences(BundleSubAppData::kPreferenceKey, "");
    Manager()->IsRequestAsync = false;
    Run("Manager:DownloadVertify('Dino')");
    // One fetch for RequestAsync and one for the module that had become unknown.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Manager()->GetDownloadStatus("Dino"), 1);
}

TEST_F(DownloadManagerTest, AFailingListFetchIsReportedAndClearsThePendingCheck) {
    SubAppServerHooks hooks;
    // The hook reads this by reference, so the test can switch the kind of failure without
    // installing another hook.
    bool fail = true;
    hooks.OBServerGetAsync = [&](const std::string&, const QueryPairs&, float) {
        auto response = std::make_shared<ServerResponse>();
        if (fail)
            response->Exception = std::make_exception_ptr(Runtime::Exception("server down"));
        else // an entry without its file info: the mapping raises
            response->Result = Orbina::OBJson::Deserialize(
                R"({"subPackageData":[{"packageIdent":"Dino","subPackageLangFileData":[],"subPackageAncillaryFileData":[]}]})");
        return Runtime::Task<std::shared_ptr<ServerResponse>>::FromResult(response);
    };
    SubAppServerHooks::Install(std::move(hooks));
    Run("Manager:DownloadVertify('Dino')");
    // A failed fetch ends with action 4 like a failed download, although no start was reported.
    EXPECT_EQ(Reports(), std::vector<std::string>{"Dino 4 0 false"});
    EXPECT_TRUE(HasLog("下载失败"));
    EXPECT_EQ(Manager()->GetDownloadStatus("Dino"), 0);

    // From here the response itself carries no exception; its content fails while it is being
    // mapped, so the error takes another way out than in the first round.
    fail = false;
    ClearLog();
    Run("reports = {}; Manager:DownloadVertify('Dino')");
    EXPECT_EQ(Reports(), std::vector<std::string>{"Dino 4 0 false"}) << "an escaping failure is reported too";
    EXPECT_TRUE(HasLog("Asking for the download of Dino failed", Engine::LogType::Error));
    EXPECT_EQ(Manager()->GetDownloadStatus("Dino"), 0) << "the check is not left pending";
}

TEST_F(DownloadManagerTest, ACallbackThatThrowsIsLoggedAndTheDownloadGoesOn) {
    ServeList({"Dino"});
    Run("Manager:RegisterCallback(function(id, state) error('script fault') end)");
    Run("Manager:DownloadDetail('Dino')");
    // The throwing callback records no reports, so the end of the download is read from
    // IsDownloading.
    ASSERT_TRUE(RunUntil([&] { return !Manager()->IsDownloading(); }));
    // The checksums still match, so errors in the script did not disturb the files.
    EXPECT_TRUE(Manager()->CheckMD5("Dino", false));
    EXPECT_TRUE(HasLog("script fault"));
}

TEST_F(DownloadManagerTest, OpeningAModuleAndMovingTheOldLayout) {
    ServeList({"Dino"});
    Run("Manager:OpenModule('Dino', 'Other')");
    const std::string root = Root("Dino").string();
    const auto opened = Queries("game/openGame");
    ASSERT_EQ(opened.size(), 1u);
    // subpkgPath goes one level deeper, to the module's own folder inside the root, while
    // subsoundPath is the root itself. The parameters are JSON text inside JSON, so the outer
    // layer is parsed first.
    EXPECT_EQ(Orbina::OBJson::Deserialize(opened[0])->AsDictionary()->Find("params")->AsString(),
              R"({"ident":"Dino","subpkgPath":")" + root + R"(/Dino","subsoundPath":")" + root +
                  R"(","scene":"Scene/Dino","first":"1"})");

    // The old folder layout: B moves, the old A goes, the records' paths are rewritten.
    const fs::path old = Engine().PersistentPath() / "subapp_v2d";
    // A exists in both layouts and B only in the old one, so Init has one folder to drop and one
    // to move.
    Orbina::StreamingAssets::Testing::WriteFile(old / "A" / "old.txt", "old");
    Orbina::StreamingAssets::Testing::WriteFile(old / "B" / "b.txt", "b");
    Orbina::StreamingAssets::Testing::WriteFile(Root("A") / "new.txt", "new");
    // The record still points into the old layout, so the rewriting of its path can be seen at the
    // end.
    SubAppSysUtility::SetSubModuleInfo("B", R"({"subpkgPath":")" + (old / "B").string() + "\"}");
    EXPECT_TRUE(Manager()->Init());
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(Root("B") / "b.txt"));
    EXPECT_TRUE(fs::exists(Root("A") / "new.txt"));
    // The two A folders are not merged: the new one stays and nothing is carried over from the
    // old.
    EXPECT_FALSE(fs::exists(Root("A") / "old.txt"));
    EXPECT_EQ(SubAppSysUtility::ReadStorageData()->GetStorageInfo("B")->subpkgPath, Root("B").string());
}

} // namespace
