// The scripts' download manager driven from a real Lua machine: reports, queue, stops, storage,
// network and parents' check, the server list and the analytics events, against nginx and the
// recording desktop host.

#include <gtest/gtest.h>

#include "SubAppSysTestSupport.h"
#include "hostbridge/native/NativeProtocol.h"
#include "subapps/core/SubAppSysUtility.h"

namespace {

using namespace SubAppSysTests;
using Orbina::Modules::SubAppSys::SubAppSysUtility;

class DownloadManagerTest : public ManagerFixture {
protected:
    void Run(const std::string& script) { lua->DoString(script); }
    bool WaitFor(const std::string& line) {
        return RunUntil([&] { return Reported(line); });
    }
};

TEST_F(DownloadManagerTest, ADownloadReportsStartProgressAndSuccessAndRecordsTheModule) {
    ServeList({"Dino"});
    Run("Manager:DownloadVertify('Dino')");
    ASSERT_TRUE(WaitFor("Dino 3 0 true"));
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
    for (const auto& [begun, done] : steps) {
        for (const auto& id : {begun, done}) {
            withAge.push_back(R"({"eventName":")" + id + R"(","eventDescription":"SDXZ,Dino"})");
            recorded.push_back(R"({"var1":")" + id + R"(","var2":"SDXZ","var3":"Dino"})");
        }
    }
    EXPECT_EQ(Queries("analysis/sendEventUMengWithAge"), withAge);
    EXPECT_EQ(Queries("analysis/torminRecordEvent"), recorded);

    // Current now: a Start report, then nothing to do.
    ClearLog();
    auto r = lua->DoString("return Manager:DownloadDetail('Dino')");
    EXPECT_EQ(r.at(0).ToInt32(), 3);
    EXPECT_TRUE(HasLog("无需更新!"));
    EXPECT_EQ(Reports().back(), "Dino 1 0 false");
}

TEST_F(DownloadManagerTest, ASecondModuleIsQueuedAndStartsAfterTheFirstSucceeds) {
    ServeList({"Dino", "Cat"});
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

TEST_F(DownloadManagerTest, StoppingTheCurrentDownloadReportsCancelledAndStartsTheNext) {
    ServeList({"Dino", "Cat", "Bird"});
    Run("Manager:DownloadDetail('Dino'); Manager:DownloadDetail('Cat'); Manager:DownloadDetail('Bird')");
    host->ClearRecord();
    Run("Manager:StopCurrentDownload()");
    EXPECT_EQ(Reports(), (std::vector<std::string>{"Dino 1 0 false", "Dino 4 2 false", "Cat 1 2 false"}));
    EXPECT_EQ(Manager()->GetDownloadStatus("Cat"), 1);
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
    EXPECT_EQ(Reports().back(), "Cat 4 2 false");
    EXPECT_EQ(Manager()->GetQueueLength(), 0);
    EXPECT_FALSE(Manager()->IsDownloading());
    EXPECT_FALSE(fs::exists(SubAppManageUtil::DownloadPath() + "/Cat"));
}

TEST_F(DownloadManagerTest, FreeStorageBelow300MiBIsRefusedAndAnUnknownAmountGoesAhead) {
    ServeList({"Dino", "Cat", "Bird"});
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
    Run("reports = {}; Manager:DownloadDetail('Dino'); Manager:DownloadDetail('Cat'); "
        "Manager:DownloadDetail('Bird')");
    SetFreeBytes("314572799");
    EXPECT_TRUE(Manager()->IsUnEnough());
    // The error code of the stops above stays in the shared record until the next error.
    ASSERT_TRUE(WaitFor("Cat 7 2 false"));
    EXPECT_EQ(Reports(), (std::vector<std::string>{"Dino 1 2 false", "Dino 2 2 false", "Dino 3 2 true",
                                                   "Cat 1 2 false", "Cat 7 2 false"}));
    EXPECT_EQ(Manager()->GetQueueLength(), 0) << "Bird is dropped";
    EXPECT_FALSE(Manager()->IsDownloading());
    const std::string unEnough = R"({"toastStr":"Insurfficient storage available!","isForce":"true"})";
    const auto toasts = Queries("util/showToast");
    EXPECT_EQ(std::count(toasts.begin(), toasts.end(), unEnough), 2) << "IsUnEnough and the refusal";
}

TEST_F(DownloadManagerTest, WithoutNetworkTheScriptHearsAnErrorAndTheTipIsGiven) {
    ServeList({"Dino"});
    SetNetwork("无网络");
    Run("Manager:DownloadVertify('Dino')");
    EXPECT_EQ(Reports(), std::vector<std::string>{"Dino 4 0 false"});
    EXPECT_EQ(Manager()->GetDownloadStatus("Dino"), 0);
    EXPECT_EQ(
        Queries("util/showToast"),
        std::vector<std::string>{
            R"({"toastStr":"You aren't connected to the Internet, please ask Dad or Mom for help.","isForce":"true"})"});
    // Silent mode keeps the toast back.
    Run("Manager.IsSilentMode = true; Manager:DownloadVertify('Dino')");
    EXPECT_EQ(Queries("util/showToast").size(), 1u);
}

// The host's answer to the parents' check.
class ParentsCheckTest : public DownloadManagerTest, public ::testing::WithParamInterface<std::string> {
protected:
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
    ASSERT_TRUE(Engine().StepUntil([&] { return !Manager()->IsWifiVertify; }, 10));
    if (passes) {
        EXPECT_EQ(Reports(), (std::vector<std::string>{"Dino 8 0 true", "Dino 1 0 false"}));
        EXPECT_EQ(Manager()->GetDownloadStatus("Dino"), 1);
        EXPECT_EQ(Manager()->LastIntertStatus, 1) << "mobile data";
    } else {
        EXPECT_EQ(Reports(), std::vector<std::string>{"Dino 8 0 false"});
        EXPECT_EQ(Manager()->GetDownloadStatus("Dino"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, ParentsCheckTest, ::testing::Values("1", "0"));

TEST_F(DownloadManagerTest, TheListIsFetchedWhenTheModuleIsUnknownAndASubAppListedTwiceCountsOnce) {
    const auto dino = SubAppEntry("Dino", "1.0.0", "2.0.0", Archives("Dino"));
    const auto again = SubAppEntry("Dino", "9.0.0", "2.0.0", Archives("Dino"));
    SubAppServerHooks hooks;
    int asked = 0;
    hooks.OBServerGetAsync = [&](const std::string&, const QueryPairs&, float) {
        ++asked;
        auto response = std::make_shared<ServerResponse>();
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
    Orbina::Modules::Native::NativeProtocol::SetSharedPreferences(BundleSubAppData::kPreferenceKey, "");
    Manager()->IsRequestAsync = false;
    Run("Manager:DownloadVertify('Dino')");
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Manager()->GetDownloadStatus("Dino"), 1);
}

TEST_F(DownloadManagerTest, AFailingListFetchIsReportedAndClearsThePendingCheck) {
    SubAppServerHooks hooks;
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
    EXPECT_EQ(Reports(), std::vector<std::string>{"Dino 4 0 false"});
    EXPECT_TRUE(HasLog("下载失败"));
    EXPECT_EQ(Manager()->GetDownloadStatus("Dino"), 0);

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
    ASSERT_TRUE(RunUntil([&] { return !Manager()->IsDownloading(); }));
    EXPECT_TRUE(Manager()->CheckMD5("Dino", false));
    EXPECT_TRUE(HasLog("script fault"));
}

TEST_F(DownloadManagerTest, OpeningAModuleAndMovingTheOldLayout) {
    ServeList({"Dino"});
    Run("Manager:OpenModule('Dino', 'Other')");
    const std::string root = Root("Dino").string();
    const auto opened = Queries("game/openGame");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(Orbina::OBJson::Deserialize(opened[0])->AsDictionary()->Find("params")->AsString(),
              R"({"ident":"Dino","subpkgPath":")" + root + R"(/Dino","subsoundPath":")" + root +
                  R"(","scene":"Scene/Dino","first":"1"})");

    // The old folder layout: B moves, the old A goes, the records' paths are rewritten.
    const fs::path old = Engine().PersistentPath() / "subapp_v2d";
    Orbina::StreamingAssets::Testing::WriteFile(old / "A" / "old.txt", "old");
    Orbina::StreamingAssets::Testing::WriteFile(old / "B" / "b.txt", "b");
    Orbina::StreamingAssets::Testing::WriteFile(Root("A") / "new.txt", "new");
    SubAppSysUtility::SetSubModuleInfo("B", R"({"subpkgPath":")" + (old / "B").string() + "\"}");
    EXPECT_TRUE(Manager()->Init());
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(Root("B") / "b.txt"));
    EXPECT_TRUE(fs::exists(Root("A") / "new.txt"));
    EXPECT_FALSE(fs::exists(Root("A") / "old.txt"));
    EXPECT_EQ(SubAppSysUtility::ReadStorageData()->GetStorageInfo("B")->subpkgPath, Root("B").string());
}

} // namespace
