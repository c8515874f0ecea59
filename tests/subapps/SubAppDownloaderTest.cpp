/*
 * Runs the live (single) and the batch downloader of a sub-app end to end against a local web
 * server: archives are fetched, checked by MD5, unzipped into the module folder and noted in a
 * record kept there. A test builds its archives, publishes them with Serve, then creates a
 * downloader and pumps frames until IsDone. Failing, stopped and empty runs must report their end
 * exactly once, which is why completion reports are gathered in vectors and compared whole. The
 * paths of the built archives are shared state: the expected folder is made from them with the
 * system's unzip.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "subapps/BundleSubAppDownloader.h"
#include "subapps/BundleSubAppManager.h"
#include "subapps/SubAppTestSupport.h"

using namespace Orbina::App;
using namespace Orbina::App::Testing;
using Orbina::DownLoad::DL;
using Orbina::DownLoad::Testing::ErrorKind;
using Orbina::DownLoad::Testing::Md5Hex;
using Orbina::StreamingAssets::Testing::Quote;
using Orbina::StreamingAssets::Testing::RunCommand;
using Orbina::StreamingAssets::Testing::ZipWithCommand;
using Orbina::StreamingAssets::Testing::ZipWithLibzip;
using Orbina::Testing::ReadFileBytes;

namespace {

// Joins the download fixture, whose engine and server the helpers use, with the sub-app fixture.
// The order in SetUp matters: the engine has to be up before SetUpSubApps is given it, and root is
// derived last, from the data path then in force.
class DownloaderTest : public Orbina::DownLoad::Testing::DownloadTest, public SubAppFixture {
protected:
    void SetUp() override {
        DownloadTest::SetUp();
        SetUpSubApps(Engine());
        root = SubAppManageUtil::PersistantDataPath() + "/V2dApp/Dino";
    }
    void TearDown() override { TearDownSubApps(); }

    // An archive served by nginx; its MD5 and size.
    ServerFile Archive(const std::string& key, const std::string& name, const std::vector<FileSpec>& files,
                       bool slip = false) {
        // Written into the server's own files folder, so the same name can be asked for under
        // /files/ as soon as the archive exists.
        const fs::path path = Server().FilesDir() / name;
        // The libzip writer is chosen for the archive that holds a climbing entry name such as
        // "../../escaped.txt"; ordinary archives come from the zip command.
        if (slip)
            ZipWithLibzip(path, files);
        else
            ZipWithCommand(path, files);
        archives.push_back(path);
        // Hash and size are taken from the finished file, so the list agrees with what is served
        // unless a test alters it. The failing mirror stands first on purpose: each successful
        // download then also proves the fallback to the second address.
        return {key,
                Md5Hex(ReadFileBytes(path)),
                static_cast<std::int64_t>(fs::file_size(path)),
                {Server().Url("/error404/" + name), Server().Url("/files/" + name)}};
    }
    // The order is relied on by index: 0 is base, 1 is code, 2 is en. A braced list is evaluated
    // from left to right, so `archives` receives the paths in that same order. The empty file and
    // the nested folders are there for the tree comparison.
    std::vector<ServerFile> ThreeArchives() {
        return {Archive("base", "base.zip",
                        {{"entries.json", R"([{"label":"l"}])"},
                         {"catalog_ab.json", "{}"},
                         {"res/ui/panel.ab", std::string(20000, 'p')},
                         {"res/empty.txt", ""}}),
                Archive("code", "code.zip",
                        {{"Lua/Game/Main.lua.bytes", "return 1"}, {"Lua/Util.lua.bytes", "x"}}),
                Archive("en", "dino_en.zip", {{"res/en/voice.ab", std::string(5000, 'v')}})};
    }
    // Publishes a list with a single sub-app, version 1.2.0, lowest main version 2.0.0. Call it
    // after the last change to `files`, since the list is built from them here.
    void Serve(const std::vector<ServerFile>& files, const std::string& id = "Dino") {
        StoreServerList(Reply({SubAppEntry(id, "1.2.0", "2.0.0", files, "null", "1")}));
    }
    // A live (single) or a batch downloader of "Dino".
    std::shared_ptr<BundleSubAppDownloaderBase> Make(bool batch) const {
        // Both kinds are handed out through the common base, so one loop can put them through the
        // same checks.
        if (batch)
            return BundleSubAppDownloader::Create("Dino", root);
        return BundleSubAppDownloaderSingle::Create("Dino", root);
    }
    // The three archives with a base of about `bytes` served slowly, so that a run is caught mid-way.
    void ServeWithASlowBase(std::size_t bytes) {
        // Builds the usual three first and then big.zip, so `archives` holds both base archives
        // afterwards. UnzipReference would unpack both, so it doesn't describe what this list
        // installs.
        auto files = ThreeArchives();
        files[0] =
            Archive("base", "big.zip", {{"entries.json", "[]"}, {"blob.bin", std::string(bytes, 'b'), true}});
        // The slow address replaces both mirrors, so the run spends its time in this transfer and
        // not on a failing address.
        files[0].urls = {Server().Url("/slow/big.zip")};
        Serve(files);
    }

    // What `unzip -d` makes of the archives, for diff -r.
    fs::path UnzipReference() {
        // Unpacks whatever has been built so far into one folder. The -o switch overwrites without
        // asking; a prompt would hold up the test when a file is already there. The folder's name
        // matters too, as Outside skips paths that contain "reference".
        const fs::path ref = Engine().Root() / "reference";
        for (const auto& a : archives)
            RunCommand("unzip -q -o " + Quote(a.string()) + " -d " + Quote(ref.string()));
        return ref;
    }
    static bool SameTree(const fs::path& a, const fs::path& b) {
        // With -r a file present on only one side counts as a difference, so leftovers fail the
        // comparison as much as missing files do. The excluded app.version.json is in none of the
        // archives. diff exits with 0 only when the trees agree.
        const std::string cmd = "diff -r -x app.version.json " + Quote(a.string()) + " " + Quote(b.string());
        return std::system(cmd.c_str()) == 0;
    }
    // Every file and folder below the test's root, less the module folder and the download folder.
    std::set<std::string> Outside() {
        // Meant to be taken before and after a run and compared: it holds paths, so it shows files
        // and folders that appeared or vanished. Paths are normalised first because they are
        // compared as text.
        std::set<std::string> out;
        const fs::path mod = fs::path(root).lexically_normal();
        const fs::path dl = fs::path(SubAppManageUtil::DownloadPath()).lexically_normal();
        for (const auto& e : fs::recursive_directory_iterator(Engine().Root())) {
            const auto p = e.path().lexically_normal().string();
            // Folders above the module folder are left out, since installing may create them. With
            // a module folder ending in V2dApp/Dino, the path ending in V2dApp plus "/" is a
            // prefix of it and is therefore skipped.
            const bool ancestor = mod.string().rfind(p + "/", 0) == 0;
            if (!ancestor && p.rfind(mod.string(), 0) != 0 && p.rfind(dl.string(), 0) != 0 &&
                p.find("reference") == std::string::npos)
                out.insert(p);
        }
        return out;
    }
    // Runs a downloader to its end and answers its completion reports.
    std::vector<bool> Run(const std::shared_ptr<BundleSubAppDownloaderBase>& d) {
        // One entry per report, so comparing with {true} or {false} checks the result and the
        // count together: a second report would give two entries. Progress values go to the
        // fixture's list and add up over several runs in one test.
        std::vector<bool> completes;
        d->SetCallbacks([&](float p) { progress.push_back(p); }, [&](bool ok) { completes.push_back(ok); });
        d->StartDownload();
        // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and can't
        // be used in a function that returns one.
        EXPECT_TRUE(RunUntil([&] { return d->IsDone(); }));
        RunFor(0.3); // nothing more arrives after the end
        return completes;
    }
    // Reads the record from the module folder on each call, so it shows what has reached the disk,
    // not what a downloader holds in memory.
    std::shared_ptr<BundlesSubAppDataCache> Record() const { return SubAppManageUtil::ReadData(root); }

    std::string root;
    // Archives in the order they were built, the source for UnzipReference.
    std::vector<fs::path> archives;
    std::vector<float> progress;
};

TEST_F(DownloaderTest, TheLivePathFetchesFromTheSecondMirrorVerifiesUnzipsAndRecords) {
    const auto files = ThreeArchives();
    Serve(files);
    auto d = BundleSubAppDownloaderSingle::Create("Dino", root);
    std::vector<std::string> steps;
    std::vector<bool> completes;
    std::vector<std::int32_t> unzipShares;
    d->SetCallbacks([&](float p) { progress.push_back(p); }, [&](bool ok) { completes.push_back(ok); },
                    [&](const std::string& k) { steps.push_back("start " + k); },
                    [&](const std::string& k) {
                        steps.push_back("done " + k);
                        // Read inside the "done" callback, so each value is the share right after
                        // that file was unpacked.
                        unzipShares.push_back(d->UnzipPercent());
                    });
    d->StartDownload();
    ASSERT_TRUE(RunUntil([&] { return d->IsDone(); }));
    RunFor(0.3);
    EXPECT_EQ(completes, std::vector<bool>{true}) << Runtime::ExceptionText(d->Exception());
    EXPECT_EQ(steps, (std::vector<std::string>{"start base", "done base", "start code", "done code",
                                               "start en", "done en"}));
    // With three files the shares are 100/3 = 33.3, 200/3 = 66.7 and 300/3 = 100, cut to 33, 66
    // and 100.
    EXPECT_EQ(unzipShares, (std::vector<std::int32_t>{33, 66, 100})) << "each unpacked file's share, floored";
    EXPECT_FLOAT_EQ(d->Progress(), 1.0f);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << "progress never falls back";
    // The timeout is read from DL itself and not from the downloader. The live run leaves it at 5
    // seconds, the batch run at 10.
    EXPECT_EQ(DL::defaultRequestTimeout(), 5.0f);

    EXPECT_TRUE(SameTree(root, UnzipReference()));
    const auto record = Record();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->IsDownloadDone, 1);
    EXPECT_EQ(record->GetMD5("base"), files[0].md5);
    EXPECT_EQ(record->GetMD5("code"), files[1].md5);
    EXPECT_EQ(record->GetMD5("en"), files[2].md5);
    EXPECT_EQ(record->VersionCode(), "1.2.0");
    EXPECT_EQ(record->DimensionID(), "1");
    // Dimension and revision are written by the live path only; the batch test below expects null
    // for both.
    EXPECT_EQ(record->Revision(), files[0].md5) << "dimension 1 takes the base hash as revision";

    // Each file was asked of the failing mirror first, then of the good one.
    std::vector<std::string> asked;
    // Neighbouring log lines with the same address and status class are folded into one, so the
    // number of requests per file doesn't matter, only the order of mirrors. Dividing by 100 keeps
    // the class: 404 becomes 4, while 200 and 206 both become 2.
    for (const auto& e : Server().AccessLog()) {
        if (asked.empty() || asked.back() != e.uri + " " + std::to_string(e.status / 100))
            asked.push_back(e.uri + " " + std::to_string(e.status / 100));
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"/error404/base.zip 4", "/files/base.zip 2",
                                               "/error404/code.zip 4", "/files/code.zip 2",
                                               "/error404/dino_en.zip 4", "/files/dino_en.zip 2"}));
    EXPECT_TRUE(fs::is_empty(SubAppManageUtil::DownloadPath() + "/Dino")) << "unzipped archives are deleted";

    // A fresh manager has to find the installation from the folder and its record. The size it
    // reports is what is still to be fetched, hence 0 here and the sum of all three archives
    // before the batch run.
    BundleSubAppManager manager;
    EXPECT_TRUE(manager.IsInstalled("Dino"));
    EXPECT_TRUE(manager.CheckMD5("Dino", false));
    EXPECT_EQ(manager.GetModuleSizeByte("Dino"), 0);
    EXPECT_EQ(manager.LoadVsersion("Dino"), "1.2.0");
    EXPECT_FALSE(Engine().HasLog("targetPath: ")) << "the live path logs no line per entry";
}

TEST_F(DownloaderTest, TheBatchPathThroughTheManagerGivesTheSameFolder) {
    const auto files = ThreeArchives();
    Serve(files);
    BundleSubAppManager manager;
    EXPECT_EQ(manager.GetModuleSizeByte("Dino"), files[0].size + files[1].size + files[2].size);
    // StartDownload isn't called here: the manager's downloader does its work as frames are
    // pumped. Callbacks set before the first RunUntil therefore still receive the whole run.
    auto detail = manager.Download("Dino");
    auto batch = std::dynamic_pointer_cast<BundleSubAppDownloader>(detail);
    ASSERT_NE(batch, nullptr);
    std::vector<bool> completes;
    std::vector<std::int32_t> unzipShares;
    detail->SetCallbacks(
        [&](float) {
            // Progress is reported far more often than the share changes, so zero and repeated
            // values are dropped and one entry per unpacked archive remains.
            if (batch->UnzipPercent() > 0 &&
                (unzipShares.empty() || unzipShares.back() != batch->UnzipPercent()))
                unzipShares.push_back(batch->UnzipPercent());
        },
        [&](bool ok) { completes.push_back(ok); });
    // AddComplete is a second way to hear of the end, beside the callback set above; it too has to
    // fire once.
    int raised = 0;
    detail->AddComplete([&] { ++raised; });
    ASSERT_TRUE(RunUntil([&] { return detail->IsDone(); }));
    RunFor(0.3);
    EXPECT_EQ(completes, std::vector<bool>{true}) << Runtime::ExceptionText(detail->Exception());
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(unzipShares, (std::vector<std::int32_t>{33, 66, 100})) << "reported after each archive";
    EXPECT_EQ(DL::defaultRequestTimeout(), 10.0f);
    EXPECT_TRUE(SameTree(root, UnzipReference()));
    const auto record = Record();
    ASSERT_NE(record, nullptr);
    // The record is compared as whole text, which also pins the order of the keys and the two null
    // fields.
    EXPECT_EQ(SubAppManageUtil::Serialize(*record),
              R"({"IsDownloadDone":1,"VersionCode":"1.2.0","LowestMainVersion":"2.0.0","DimensionID":null,)"
              R"("Revision":null,"KeyHashs":[{"Key":"base","FileHash":")" +
                  files[0].md5 + R"("},{"Key":"code","FileHash":")" + files[1].md5 +
                  R"("},{"Key":"en","FileHash":")" + files[2].md5 + R"("}]})");
    EXPECT_TRUE(manager.CheckMD5("Dino", false));
    // Each entry's target is logged as it is unpacked.
    for (const char* name : {"entries.json", "res/ui/panel.ab", "Lua/Game/Main.lua.bytes", "res/en/voice.ab"})
        EXPECT_TRUE(Engine().HasLog("targetPath: " + root + "/" + name)) << name;
}

TEST_F(DownloaderTest, TwoArchivesOfTheSameFileNameKeepApartInABatch) {
    auto files = ThreeArchives();
    // The language archive is served under the code archive's file name from another folder.
    fs::create_directories(Server().FilesDir() / "lang");
    // archives[2] is the language archive. The copy has the same bytes, so the listed MD5 and size
    // still hold, and it isn't added to `archives`, so the reference tree stays as it was.
    fs::copy_file(archives[2], Server().FilesDir() / "lang" / "code.zip");
    files[2].urls = {Server().Url("/files/lang/code.zip")};
    Serve(files);
    auto d = BundleSubAppDownloader::Create("Dino", root);
    EXPECT_EQ(Run(d), std::vector<bool>{true}) << Runtime::ExceptionText(d->Exception());
    EXPECT_TRUE(SameTree(root, UnzipReference()));
}

TEST_F(DownloaderTest, AWrongHashFailsTheRunAndWritesNothingOutside) {
    auto files = ThreeArchives();
    files[1].md5 = "00000000000000000000000000000000";
    // Only the working mirror is kept, so the hash is the one thing that can fail and the reported
    // error is the checksum's, not a 404.
    files[1].urls = {Server().Url("/files/code.zip")};
    Serve(files);
    // Taken after the archives are built and the list is stored, so a difference later can only
    // come from the run.
    const auto before = Outside();
    auto d = BundleSubAppDownloaderSingle::Create("Dino", root);
    EXPECT_EQ(Run(d), std::vector<bool>{false});
    EXPECT_EQ(ErrorKind(d->Exception()), DL::ErrorType::ChecksumMismatch)
        << Runtime::ExceptionText(d->Exception());
    EXPECT_FALSE(fs::exists(fs::path(root) / "Lua")) << "the bad archive was never unzipped";
    EXPECT_EQ(Record()->GetMD5("code"), "") << "the failed file is marked not current";
    EXPECT_EQ(Record()->IsDownloadDone, 0);
    EXPECT_EQ(Outside(), before);
    // An unfinished installation has to be seen as not current by the manager as well, so that it
    // is offered again.
    BundleSubAppManager manager;
    EXPECT_FALSE(manager.CheckMD5("Dino", false));
}

TEST_F(DownloaderTest, AClimbingEntryRefusesTheArchiveAndWritesNothingOutside) {
    auto files = ThreeArchives();
    // The harmless entry comes first in the archive. Its absence afterwards shows that the archive
    // is refused as a whole and not merely cut off at the climbing entry.
    files[1] =
        Archive("code", "evil.zip", {{"Lua/ok.lua.bytes", "ok"}, {"../../escaped.txt", "gotcha"}}, true);
    Serve(files);
    const auto before = Outside();
    for (const bool batch : {false, true}) {
        const auto d = Make(batch);
        EXPECT_EQ(Run(d), std::vector<bool>{false}) << batch;
        // The error has to name the entry that caused the refusal.
        EXPECT_NE(Runtime::ExceptionText(d->Exception()).find("escaped.txt"), std::string::npos)
            << Runtime::ExceptionText(d->Exception());
        EXPECT_FALSE(fs::exists(fs::path(root) / "Lua" / "ok.lua.bytes"))
            << "a refused archive writes nothing";
        EXPECT_EQ(Outside(), before);
        // Outside leaves out the module and download folders, so the whole root is searched by
        // file name as well.
        for (const auto& e : fs::recursive_directory_iterator(Engine().Root()))
            EXPECT_NE(e.path().filename(), "escaped.txt") << e.path();
    }
}

TEST_F(DownloaderTest, AnUnsafeIdIsTreatedAsUnknownAndTouchesNothing) {
    const auto files = ThreeArchives();
    Serve(files, "..");
    // The folder that the id ".." leads to is the persistent data folder itself, one level above
    // the sub-apps.
    const std::string outside = SubAppManageUtil::PersistantDataPath() + "/V2dApp/..";
    const auto before = Outside();
    auto single = BundleSubAppDownloaderSingle::Create("..", outside);
    EXPECT_EQ(Run(single), std::vector<bool>{false});
    // The id is in the stored list, yet the run ends as if the list had nothing for it.
    EXPECT_EQ(ErrorKind(single->Exception()), DL::ErrorType::DataEmpty);
    auto batch = BundleSubAppDownloader::Create("..", outside);
    EXPECT_EQ(Run(batch), std::vector<bool>{false});
    EXPECT_EQ(Outside(), before);
    EXPECT_TRUE(Server().AccessLog("GET").empty());
    EXPECT_TRUE(Engine().HasLog("refusing the module id"));
}

TEST_F(DownloaderTest, AFileWithoutMirrorsEndsTheRunOnceAsDataEmpty) {
    // The language file is last, so base and code are finished before the run meets the missing
    // mirrors. Files are recorded one by one, which is why code keeps its hash although the run
    // fails.
    auto files = ThreeArchives();
    files[2].urls.clear();
    Serve(files);
    auto d = BundleSubAppDownloaderSingle::Create("Dino", root);
    EXPECT_EQ(Run(d), std::vector<bool>{false});
    EXPECT_EQ(ErrorKind(d->Exception()), DL::ErrorType::DataEmpty);
    EXPECT_EQ(Record()->GetMD5("code"), files[1].md5) << "the files before it are recorded";
}

TEST_F(DownloaderTest, NothingDueFailsAfterAWaitWithoutTouchingTheFolder) {
    const auto files = ThreeArchives();
    Serve(files);
    // A complete installation first, so that every listed hash matches the record and nothing is
    // due.
    auto first = BundleSubAppDownloaderSingle::Create("Dino", root);
    ASSERT_EQ(Run(first), std::vector<bool>{true});
    const auto stamp = fs::last_write_time(fs::path(root) / "entries.json");
    // Cleared so that the empty log at the end speaks only for the two runs that had nothing to
    // do.
    Server().ClearAccessLog();
    auto single = BundleSubAppDownloaderSingle::Create("Dino", root);
    EXPECT_EQ(Run(single), std::vector<bool>{false});
    EXPECT_EQ(ErrorKind(single->Exception()), DL::ErrorType::DataEmpty);
    auto batch = BundleSubAppDownloader::Create("Dino", root);
    EXPECT_EQ(Run(batch), std::vector<bool>{false});
    // The batch's error has no DL error kind, only a message, so it is compared by text.
    EXPECT_EQ(Runtime::ExceptionMessage(batch->Exception()), "没有可以下载的内容");
    EXPECT_EQ(fs::last_write_time(fs::path(root) / "entries.json"), stamp);
    EXPECT_TRUE(Server().AccessLog("GET").empty());
}

TEST_F(DownloaderTest, AStopEndsTheRunOnceAndLeavesNoTransferBehind) {
    ServeWithASlowBase(2'000'000);
    auto d = BundleSubAppDownloaderSingle::Create("Dino", root);
    std::vector<bool> completes;
    std::optional<DL::ErrorType> reported;
    // The kind is copied inside the callback because Exception() is overwritten a moment later by
    // the stopped transfer's own error. `d` is captured by reference: a copy would be one more
    // owner and break the use_count check.
    d->SetCallbacks(nullptr, [&](bool ok) {
        completes.push_back(ok);
        reported = ErrorKind(d->Exception());
    });
    d->StartDownload();
    // Waits for the first bytes, so that Stop meets a transfer in flight and not a run about to
    // begin.
    ASSERT_TRUE(RunUntil([&] { return d->Progress() > 0.0f; }));
    d->Stop();
    // No frame is pumped between Stop and this line, so the report has to come from within Stop
    // itself.
    EXPECT_EQ(completes, std::vector<bool>{false});
    EXPECT_EQ(reported, DL::ErrorType::Cancelled) << "the run ends as cancelled";
    EXPECT_EQ(ErrorKind(d->Exception()), std::nullopt) << "then the stopped file download records its own";
    EXPECT_EQ(Runtime::ExceptionMessage(d->Exception()), "下载被取消");
    // Without another frame (as when the engine stops right after): the run's routine has ended
    // and holds the downloader no more.
    EXPECT_EQ(d.use_count(), 1);
    RunFor(1.0);
    EXPECT_EQ(completes, std::vector<bool>{false}) << "reported once";
    // The archives for code and en were still to come; a constant count of requests shows the
    // ended run doesn't go on to them.
    const auto requests = Server().AccessLog("GET").size();
    RunFor(0.5);
    EXPECT_EQ(Server().AccessLog("GET").size(), requests) << "no further file is started";
    EXPECT_FALSE(fs::exists(fs::path(root) / "blob.bin"));
}

TEST_F(DownloaderTest, AStopFromTheProgressCallbackEndsTheRunOnce) {
    ServeWithASlowBase(2'000'000);
    for (const bool batch : {false, true}) {
        const auto d = Make(batch);
        // The callbacks are kept by the downloader, so a shared_ptr captured by value would make
        // it own itself and use_count would not drop to 1. Stop runs here inside the downloader's
        // own report, and may be called again by a later one.
        BundleSubAppDownloaderBase* raw = d.get();
        std::vector<bool> completes;
        std::optional<DL::ErrorType> reported;
        d->SetCallbacks([raw](float) { raw->Stop(); },
                        [&](bool ok) {
                            completes.push_back(ok);
                            reported = ErrorKind(raw->Exception());
                        });
        d->StartDownload();
        ASSERT_TRUE(RunUntil([&] { return d->IsDone(); })) << batch;
        RunFor(0.3);
        EXPECT_EQ(completes, std::vector<bool>{false}) << batch;
        EXPECT_EQ(reported, DL::ErrorType::Cancelled) << batch;
        EXPECT_EQ(Runtime::ExceptionMessage(d->Exception()), "下载被取消") << batch;
        EXPECT_EQ(d.use_count(), 1) << "the run's routine has let go of the downloader";
    }
}

TEST_F(DownloaderTest, AStopWhileNothingDueWaitsEndsAsCancelledAndTheEmptyListIsRecordedAfter) {
    const auto files = ThreeArchives();
    Serve(files);
    ASSERT_EQ(Run(BundleSubAppDownloaderSingle::Create("Dino", root)), std::vector<bool>{true});
    // Expected final state per kind of downloader: the live one leaves a DataEmpty error, the
    // batch one an error with a message but no kind.
    struct Case {
        bool batch;
        std::optional<DL::ErrorType> kind;
        const char* message;
    } cases[] = {
        {false, DL::ErrorType::DataEmpty, "[DataEmpty] 没有下载内容"},
        {true, std::nullopt, "没有可以下载的内容"},
    };
    for (const auto& c : cases) {
        const auto d = Make(c.batch);
        std::vector<std::optional<DL::ErrorType>> reported;
        d->SetCallbacks(nullptr, [&](bool) { reported.push_back(ErrorKind(d->Exception())); });
        d->StartDownload();
        // Stopped before any frame has passed, while the run is still in the wait that precedes
        // its "nothing to download" error.
        d->Stop();
        RunFor(0.3);
        // One entry, and it is Cancelled: the error stored after the wait replaces the exception
        // but causes no second report.
        EXPECT_EQ(reported, (std::vector<std::optional<DL::ErrorType>>{DL::ErrorType::Cancelled})) << c.batch;
        EXPECT_EQ(ErrorKind(d->Exception()), c.kind) << c.batch;
        EXPECT_EQ(Runtime::ExceptionMessage(d->Exception()), c.message) << c.batch;
    }
}

TEST_F(DownloaderTest, AMirrorThatIsNoWebAddressIsSkipped) {
    auto files = ThreeArchives();
    // Placed before the two web mirrors, so base has to pass over it, then over the failing
    // mirror, before it succeeds.
    files[0].urls.insert(files[0].urls.begin(), "file:///etc/passwd");
    // Code has no other address, so skipping this one leaves nothing to try and the run ends with
    // an error that names it.
    files[1].urls = {"ftp://127.0.0.1/code.zip"};
    Serve(files);
    auto d = BundleSubAppDownloaderSingle::Create("Dino", root);
    EXPECT_EQ(Run(d), std::vector<bool>{false});
    EXPECT_NE(Runtime::ExceptionText(d->Exception()).find("ftp://"), std::string::npos);
    EXPECT_EQ(Record()->GetMD5("base"), files[0].md5) << "the base archive came from its web mirrors";
}

} // namespace

namespace {

TEST_F(DownloaderTest, WifiTurningIntoMobileDataEndsTheLiveRunButNotTheBatch) {
    // Smaller than in the stop tests because the batch pass has to fetch it to the end within the
    // 30 seconds allowed below.
    ServeWithASlowBase(600'000);
    for (const bool batch : {false, true}) {
        // NetState is shared by the whole process and the previous pass leaves it at "4G", so each
        // pass has to start from wifi again.
        Info::NetState = "WIFI";
        const auto d = Make(batch);
        std::vector<bool> completes;
        d->SetCallbacks(nullptr, [&](bool ok) { completes.push_back(ok); });
        d->StartDownload();
        ASSERT_TRUE(RunUntil([&] { return d->Progress() > 0.0f; }));
        // Changed only once bytes have arrived: what counts is the switch during a transfer, not
        // the state at the start.
        Info::NetState = "4G";
        ASSERT_TRUE(RunUntil([&] { return d->IsDone(); }, 30.0));
        if (batch) {
            EXPECT_EQ(completes, std::vector<bool>{true}) << Runtime::ExceptionText(d->Exception());
        } else {
            EXPECT_EQ(completes, std::vector<bool>{false});
            EXPECT_EQ(ErrorKind(d->Exception()), DL::ErrorType::NetworkError);
            EXPECT_EQ(Runtime::ExceptionMessage(d->Exception()), "[NetworkError] 网络被改变");
        }
    }
}

TEST_F(DownloaderTest, ADueBaseClearsTheFolderAndFetchesEveryFileAgain) {
    const auto files = ThreeArchives();
    Serve(files);
    ASSERT_EQ(Run(BundleSubAppDownloaderSingle::Create("Dino", root)), std::vector<bool>{true});
    Orbina::StreamingAssets::Testing::WriteFile(fs::path(root) / "stale.txt", "left over");
    auto record = Record();
    // Only base's recorded hash is altered. Code and en still match the list, so they would be
    // skipped if the folder and its record were kept.
    record->SetMD5("base", "changed");
    SubAppManageUtil::SaveData(root, *record);
    Server().ClearAccessLog();
    ASSERT_EQ(Run(BundleSubAppDownloaderSingle::Create("Dino", root)), std::vector<bool>{true});
    EXPECT_FALSE(fs::exists(fs::path(root) / "stale.txt")) << "the module folder was cleared";
    EXPECT_TRUE(SameTree(root, UnzipReference()));
    int fetched = 0;
    // Requests to the failing mirror are left out by looking only at addresses that start with
    // /files/, which leaves one GET for each archive.
    for (const auto& e : Server().AccessLog("GET"))
        fetched += e.uri.rfind("/files/", 0) == 0 ? 1 : 0;
    EXPECT_EQ(fetched, 3) << "the record went with the folder, so every file was due";
}

} // namespace
