/*
 * Exercises how module files reach the persistent folder, against real zip archives and real
 * directories. Built-in modules are copied out of the installed package at start-up when the
 * persistent copy is missing or differs, and are read from the package if that copy fails. Cache
 * modules receive updates through a staging folder, whose files and record are merged into the
 * installed folder once the download is complete. Both controllers keep process-wide module lists,
 * and CheckInit or Initialize must run after the package and folders are prepared.
 */
#include "subapps/core/BuildInModule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "foundation/app/info/AppConfig.h"
#include "framework/package/PackageFixture.h"
#include "platform/host/DesktopHost.h"
#include "subapps/core/SubAppManageUtil.h"

using namespace Orbina::App;
using Orbina::StreamingAssets::TessaloomLoader;
using Orbina::StreamingAssets::Testing::FileSpec;
using Orbina::StreamingAssets::Testing::Quote;
using Orbina::StreamingAssets::Testing::ReadFile;
using Orbina::StreamingAssets::Testing::RunCommand;
using Orbina::StreamingAssets::Testing::WriteFile;
using Orbina::StreamingAssets::Testing::ZipWithCommand;
namespace fs = std::filesystem;

namespace {

// The record has no hash list and no download flag, because the package checks look only at
// version and revision.
std::string Record(const std::string& version, const std::string& revision) {
    return R"({"VersionCode":")" + version + R"(","Revision":")" + revision + R"("})";
}

// One valid module folder's files below prefix, with a record and language folders.
std::vector<FileSpec> Module(const std::string& prefix, const std::string& record,
                             const std::vector<std::string>& langFolders) {
    // entries.json and catalog_ab.json make the folder a valid module; the Lua file adds a
    // subfolder that has to be copied too.
    std::vector<FileSpec> files{{prefix + "/entries.json", R"([{"label":"l","resKey":"Scene/Entry"}])"},
                                {prefix + "/catalog_ab.json", "{}"},
                                {prefix + "/Lua/GameBase.lua", "return {}"}};
    // Empty record text means that the module has no record file at all, not an empty one.
    if (!record.empty())
        files.push_back({prefix + "/app.version.json", record});
    // Each language folder gets a file because the package is built from a list of files and would
    // otherwise not contain the folder.
    for (const auto& lang : langFolders)
        files.push_back({prefix + "/" + lang + "/bundle.ab", "ab of " + lang});
    return files;
}

class ModuleStorageTest : public Orbina::Testing::EngineTest {
protected:
    // The cache module list is the process's: the modules a case added go with it.
    void TearDown() override {
        // The ids are collected first, since removing modules while walking the same list would
        // disturb the loop.
        std::vector<std::string> ids;
        for (const auto& m : CacheModulesCtrl::CacheModules())
            ids.push_back(m->SubappID);
        CacheModulesCtrl::RemoveCacheModules(ids);
    }
    fs::path Persistent() { return Harness().PersistentPath(); }
    // Updates wait here in one folder for each sub-app, named by its id, until they are merged.
    fs::path Staging() { return Harness().CachePath() / "app_temp"; }

    // The installed package: Main, Framework and Common, each with the given record, plus extras.
    void Package(const std::string& record, const std::vector<std::string>& langs,
                 std::vector<FileSpec> extra = {}) {
        std::vector<FileSpec> files;
        for (const char* prefix :
             {"assets/V2dApp/Main", "assets/V2dFramework/Framework", "assets/V2dApp/Common"}) {
            for (auto& f : Module(prefix, record, langs))
                files.push_back(f);
        }
        for (auto& f : extra)
            files.push_back(f);
        const fs::path apk = Harness().PackagePath() / "base.apk";
        // Some tests build the package repeatedly; removing the archive first keeps entries of the
        // previous one out of the new one.
        fs::remove(apk);
        ZipWithCommand(apk, files);
        // The path must be set before the loader is initialised again, or the loader would go on
        // with the earlier archive.
        Engine::Application::SetDataPath(apk.string());
        TessaloomLoader::ReInitialize();
        // The configuration is the process's: read from this package.
        Orbina::App::AppConfig::ReSet();
    }

    // Looks the module up by id, so the controller must have been initialised in the test before
    // this is used.
    std::shared_ptr<BuildInModule> Main() { return BuildInModulesCtrl::GetBuildInModule("Main"); }

    // Sets every file's modification time below root to an old, fixed time and returns the count.
    int AgeFiles(const fs::path& root) {
        // The count lets a caller make sure that something was aged; AllFilesOld is also true for
        // a tree without files.
        int n = 0;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            if (e.is_regular_file()) {
                fs::last_write_time(e.path(), kOld);
                ++n;
            }
        }
        return n;
    }
    // Together with AgeFiles this detects writes: any file written afterwards has a current time
    // and no longer equals kOld.
    bool AllFilesOld(const fs::path& root) {
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            if (e.is_regular_file() && fs::last_write_time(e.path()) != kOld)
                return false;
        }
        return true;
    }

    // Steps frames until the task is done, for at most ten seconds of wall time.
    template <class T>
    bool StepUntilDone(const Runtime::Task<T>& task) {
        // The limit makes a task that never completes fail the test instead of hanging it. A
        // steady clock is used so that a change of the system time cannot alter the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!task.IsCompleted() && std::chrono::steady_clock::now() < deadline) {
            Step();
            // Gives the worker thread a chance to run between frames.
            std::this_thread::yield();
        }
        return task.IsCompleted();
    }

    // Taken once for each fixture, so aging and checking compare the very same value. 400 days
    // back is far from the time of any file written during a test.
    const fs::file_time_type kOld = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
};

} // namespace

TEST_F(ModuleStorageTest, FirstStartCopiesBuiltInModulesAndASecondLeavesThemUntouched) {
    Package(Record("1.0.0", "r1"), {"res", "res#lang_fr"});
    BuildInModulesCtrl::Initialize();
    std::vector<std::string> ids;
    for (const auto& m : BuildInModulesCtrl::buildInModules)
        ids.push_back(m->SubappID);
    // The three standard modules come in this order even when the configuration names no others.
    EXPECT_EQ(ids, (std::vector<std::string>{"Main", "Framework", "Common"}));
    for (const auto& m : BuildInModulesCtrl::buildInModules) {
        // False means that the module is read from its persistent copy and no longer from the
        // package.
        EXPECT_FALSE(m->UseStreamingAssetsPath()) << m->SubappID;
        EXPECT_EQ(m->ResourceRoot(), Persistent().string() + "/" + m->FolderName);
    }
    EXPECT_EQ(BuildInModulesCtrl::GetBuildInModule("Framework")->FolderName, "V2dFramework/Framework");
    EXPECT_TRUE(HasLog("CopyFromStreamingAssetsFolderTask: "));

    // The copy equals the package's folder as unzip gives it.
    const fs::path unzipped = Harness().Root() / "unzipped";
    // The reference copy is made by an independent tool, so an error in the package reader cannot
    // appear on both sides.
    RunCommand("unzip -q " + Quote((Harness().PackagePath() / "base.apk").string()) + " -d " +
               Quote(unzipped.string()));
    // diff -r also reports files found on one side only, so the copy may neither lack a file nor
    // have an extra one.
    RunCommand("diff -r " + Quote((unzipped / "assets/V2dApp/Main").string()) + " " +
               Quote((Persistent() / "V2dApp/Main").string()));
    EXPECT_EQ(Main()->Version().Revision(), "r1");

    // From here on, any file that is written again can be recognised by its time.
    ASSERT_GT(AgeFiles(Persistent()), 0);
    // The revision and the language folders now match the package, so this start must not write
    // anything.
    BuildInModulesCtrl::Initialize();
    EXPECT_TRUE(AllFilesOld(Persistent()));
    EXPECT_FALSE(Main()->UseStreamingAssetsPath());
}

TEST_F(ModuleStorageTest, StartUpDecidesByRevisionAndLanguageFolders) {
    // The revision decides, not the version: 9.0.0 with r0 is overwritten, while the unreadable
    // version one with r1 is kept. Fewer language folders than in the package force a copy, but
    // more do not. A record that is missing or cannot be parsed counts as different.
    struct Case {
        const char* name;
        std::string persistentRecord;
        std::vector<std::string> persistentLangs;
        bool overwritten;
    } cases[] = {
        {"same revision and languages", Record("1.0.0", "r1"), {"res", "res#lang_fr"}, false},
        {"same revision, more languages",
         Record("1.0.0", "r1"),
         {"res", "res#lang_fr", "res#lang_de"},
         false},
        {"one language folder fewer", Record("1.0.0", "r1"), {"res"}, true},
        {"higher version, other revision", Record("9.0.0", "r0"), {"res", "res#lang_fr"}, true},
        {"malformed version, same revision", Record("one", "r1"), {"res", "res#lang_fr"}, false},
        {"no record", "", {"res", "res#lang_fr"}, true},
        {"cut-short record", "{\"VersionCode\":\"1.0", {"res", "res#lang_fr"}, true},
    };
    for (const auto& c : cases) {
        fs::remove_all(Persistent() / "V2dApp");
        for (const auto& f : Module("V2dApp/Main", c.persistentRecord, c.persistentLangs))
            WriteFile(Persistent() / f.name, f.content);
        // Added before the files are aged, so it is part of the old state and does not itself look
        // like a new write.
        WriteFile(Persistent() / "V2dApp/Main/only-here.txt", "mine");
        Package(Record("1.0.0", "r1"), {"res", "res#lang_fr"});
        // Aging comes after all the preparation and directly before the start; done earlier, it
        // would miss files and make them look overwritten.
        AgeFiles(Persistent() / "V2dApp/Main");
        BuildInModulesCtrl::Initialize();
        EXPECT_FALSE(Main()->UseStreamingAssetsPath()) << c.name;
        // One new time is enough to show a copy. The extra file stays old even then, so not all
        // files can be expected to be new.
        EXPECT_EQ(!AllFilesOld(Persistent() / "V2dApp/Main"), c.overwritten) << c.name;
        if (c.overwritten) {
            EXPECT_EQ(Main()->Version().Revision(), "r1") << c.name;
        }
        // Files the package does not have stay.
        EXPECT_EQ(ReadFile(Persistent() / "V2dApp/Main/only-here.txt"), "mine") << c.name;
    }
}

TEST_F(ModuleStorageTest, VersionChecksOutsideStartUpAndLanguageFolderCounting) {
    Package(Record("1.2.0", "r1"), {"res", "res#lang_zh/zh", "res#lang_zh/zht"});
    BuildInModulesCtrl::Initialize();
    auto main = Main();
    // res, res#lang_zh/zh and res#lang_zh/zht count; res#lang_zh itself does not.
    fs::remove_all(Persistent() / "V2dApp/Main/res#lang_zh/zht");
    // Two language folders are left against three in the package, so the persistent copy is not
    // current although its revision is the same.
    EXPECT_FALSE(main->CheckPer2SteamVersion(true, true));
    // An empty folder is enough, because folders are counted and their contents are not looked at.
    fs::create_directories(Persistent() / "V2dApp/Main/res#lang_zh/zht");
    EXPECT_TRUE(main->CheckPer2SteamVersion(true, true));

    // The package has 1.2.0. The higher 1.10 is current, but 1.2 is not, since a missing part
    // ranks below zero. Malformed or empty versions count as not current and do not throw.
    struct Case {
        const char* version;
        bool current;
    } cases[] = {{"1.2.0", true},  {"1.10", true}, {"1.2", false},
                 {"1.1.9", false}, {"x.y", false}, {"", false}};
    for (const auto& c : cases) {
        // The revision differs in every case, which shows that with both flags off only the
        // version is compared.
        WriteFile(Persistent() / "V2dApp/Main/app.version.json", Record(c.version, "other"));
        EXPECT_EQ(main->CheckPer2SteamVersion(false, false), c.current) << c.version;
        // The package is used exactly when the persistent copy is not current, so the two answers
        // are opposites.
        EXPECT_EQ(main->CheckUseSteam(), !c.current) << c.version;
    }
}

TEST_F(ModuleStorageTest, ConfiguredModulesMissingPackageFoldersAndNestedNames) {
    std::vector<FileSpec> extra = Module("assets/V2dApp/Extra", Record("1.0", "e"), {});
    // The path repeats the module's folder name. Removing every occurrence instead of the leading
    // one would put this file in the wrong place.
    extra.push_back({"assets/V2dApp/Extra/V2dApp/Extra/inner.txt", "nested"});
    // Three kinds of configured name: one with a folder in the package, one that leads out of the
    // module folder, and one with no folder.
    extra.push_back({"assets/V2dApp/Config/application.properties.txt",
                     "BUILD_IN_MODULE=[\"Extra\",\"../Escape\",\"Absent\"]\nisCopyBuildInModule=true\n"});
    Package(Record("1.0.0", "r1"), {"res"}, extra);
    BuildInModulesCtrl::Initialize();
    std::vector<std::string> ids;
    for (const auto& m : BuildInModulesCtrl::buildInModules)
        ids.push_back(m->SubappID);
    // Configured modules follow the standard ones in the order given. The name with the parent
    // path is dropped, while the absent one stays listed.
    EXPECT_EQ(ids, (std::vector<std::string>{"Main", "Framework", "Common", "Extra", "Absent"}));
    // Only the leading folder name is taken off.
    EXPECT_EQ(ReadFile(Persistent() / "V2dApp/Extra/V2dApp/Extra/inner.txt"), "nested");
    // A module without a package folder copies nothing and counts as copied.
    EXPECT_FALSE(BuildInModulesCtrl::GetBuildInModule("Absent")->UseStreamingAssetsPath());
    EXPECT_FALSE(fs::exists(Persistent() / "V2dApp/Absent"));
    // This is where ../Escape would end up if it were joined to the module folder.
    EXPECT_FALSE(fs::exists(Persistent() / "Escape"));
    EXPECT_TRUE(BuildInModulesCtrl::IsBuildInModule("Extra"));
    // Ids are compared with their case.
    EXPECT_FALSE(BuildInModulesCtrl::IsBuildInModule("extra"));
}

TEST_F(ModuleStorageTest, PackageFilesReadThroughTheReader) {
    // The file starts with the three bytes of a UTF-8 byte order mark, which reading as text has
    // to remove.
    Package(Record("1.0.0", "r1"), {"res"}, {{"assets/V2dApp/Main/bom.txt", "\xEF\xBB\xBFtext"}});
    // This test does not initialise the controllers, so it sets up the paths itself before asking
    // for one.
    SubAppManageUtil::CheckInit();
    const std::string root = SubAppManageUtil::StreamingAssetDataPath() + "/V2dApp/Main";
    EXPECT_TRUE(SubAppManageUtil::IsValid(root, true));
    EXPECT_TRUE(SubAppManageUtil::FileExists(root + "/bom.txt", true));
    EXPECT_FALSE(SubAppManageUtil::FileExists(root + "/none.txt", true));
    EXPECT_EQ(SubAppManageUtil::ReadAllText(root + "/bom.txt", true), "text");
    EXPECT_EQ(SubAppManageUtil::LoadVersion(root, true), "1.0.0");
    auto files = SubAppManageUtil::GetFiles(root, true, std::string("*.*"), SearchOption::AllDirectories);
    // The six are entries.json, the catalogue, the Lua file, the record, the bundle in res and
    // bom.txt, so subfolders are included.
    EXPECT_EQ(files.size(), 6u);
    auto dirs = SubAppManageUtil::GetDirectories(root, std::nullopt, SearchOption::AllDirectories, true);
    EXPECT_EQ(dirs, (std::vector<std::string>{root + "/Lua", root + "/res"}));
    // A name without a dot must match the pattern too: it means all files, not only those with an
    // extension.
    WriteFile(Persistent() / "noext", "x");
    WriteFile(Persistent() / "a.txt", "x");
    EXPECT_EQ(SubAppManageUtil::GetFiles(Persistent().string(), false, std::string("*.*"),
                                         SearchOption::TopDirectoryOnly)
                  .size(),
              2u);
}

// Staged updates.

namespace {
// The hash list and version are inserted as raw JSON. A text version therefore needs its own
// quotes, and the default becomes a JSON null.
std::string StagedRecord(int done, const std::string& hashes, const std::string& version = "null") {
    return R"({"IsDownloadDone":)" + std::to_string(done) + R"(,"VersionCode":)" + version +
           R"(,"KeyHashs":)" + hashes + "}";
}
} // namespace

TEST_F(ModuleStorageTest, CompleteStagedFoldersAreMergedAtStartUp) {
    const fs::path installed = Persistent() / "V2dApp/Game";
    WriteFile(installed / "entries.json", "[]");
    WriteFile(installed / "code/old.lua", "old");
    // The en entry and the revision are absent from the staged record below, so they show what a
    // merge keeps.
    WriteFile(
        installed / "app.version.json",
        R"({"IsDownloadDone":1,"VersionCode":"1.0","Revision":"a","KeyHashs":[{"Key":"base","FileHash":"b1"},{"Key":"en","FileHash":"e1"}]})");
    // One staged file is new and the other replaces an installed one, so both kinds of copying are
    // covered.
    WriteFile(Staging() / "Game/code/new.lua", "new");
    WriteFile(Staging() / "Game/code/old.lua", "replaced");
    WriteFile(
        Staging() / "Game/app.version.json",
        StagedRecord(1, R"([{"Key":"code","FileHash":"c2"},{"Key":"base","FileHash":"b2"}])", "\"2.0\""));
    WriteFile(Staging() / "Pending/x.txt", "x");
    // IsDownloadDone is 0: the download is still running, so its files must be neither merged nor
    // removed.
    WriteFile(Staging() / "Pending/app.version.json", StagedRecord(0, R"([{"Key":"base","FileHash":"p"}])"));
    // The download is marked as done, but without any hash there is nothing to merge, and the
    // folder stays.
    WriteFile(Staging() / "NoHashes/app.version.json", StagedRecord(1, "[]"));
    SubAppManageUtil::CheckInit();
    // Game has not been registered by the test; start-up has to find it from the staging folder.
    CacheModulesCtrl::Initialize();

    EXPECT_FALSE(fs::exists(Staging() / "Game"));
    EXPECT_EQ(ReadFile(installed / "code/new.lua"), "new");
    EXPECT_EQ(ReadFile(installed / "code/old.lua"), "replaced");
    // The staged version wins. base gets the new hash in its old place, en is kept, code is added
    // at the end, and the revision survives because the staged record has none.
    EXPECT_EQ(
        ReadFile(installed / "app.version.json"),
        R"({"IsDownloadDone":1,"VersionCode":"2.0","LowestMainVersion":null,"DimensionID":null,"Revision":"a",)"
        R"("KeyHashs":[{"Key":"base","FileHash":"b2"},{"Key":"en","FileHash":"e1"},{"Key":"code","FileHash":"c2"}]})");
    EXPECT_TRUE(fs::exists(Staging() / "Pending/x.txt"));
    EXPECT_TRUE(fs::exists(Staging() / "NoHashes"));
    EXPECT_FALSE(fs::exists(Persistent() / "V2dApp/Pending"));
}

TEST_F(ModuleStorageTest, AMergeCutShortIsRepeatedToTheSameResult) {
    const fs::path installed = Persistent() / "V2dApp/Game";
    const std::string installedRecord =
        R"({"IsDownloadDone":1,"VersionCode":"1.0","KeyHashs":[{"Key":"base","FileHash":"b1"}]})";
    WriteFile(installed / "app.version.json", installedRecord);
    WriteFile(Staging() / "Game/a.txt", "a");
    WriteFile(Staging() / "Game/z.txt", "z");
    WriteFile(Staging() / "Game/app.version.json", StagedRecord(1, R"([{"Key":"en","FileHash":"e2"}])"));
    // A folder where a staged file must go makes the copy fail part-way, as a crash would.
    fs::create_directories(installed / "z.txt");
    SubAppManageUtil::CheckInit();
    CacheModulesCtrl::AddCacheModule("Game");
    // Called on the module itself so that the error reaches the test. The installed record must
    // not be merged until the files are in place; otherwise it would claim an update that is only
    // partly there.
    EXPECT_ANY_THROW(CacheModulesCtrl::GetCacheModule("Game")->CheckCopyFromCacheAssets());
    // The installed record is still the old one; the staged folder still holds the update.
    EXPECT_EQ(ReadFile(installed / "app.version.json"), installedRecord);
    ASSERT_TRUE(fs::exists(Staging() / "Game/z.txt"));

    // Removes the obstacle, so the next run can copy over whatever the first one left.
    fs::remove(installed / "z.txt");
    // The results are checked right after this call without stepping frames, so the merge has to
    // be finished when it returns.
    CacheModulesCtrl::CheckCopyFromCacheAssetsAsync();
    EXPECT_FALSE(fs::exists(Staging() / "Game"));
    EXPECT_EQ(ReadFile(installed / "z.txt"), "z");
    auto record = SubAppManageUtil::ReadData(installed.string());
    ASSERT_TRUE(record);
    // The staged record has a null version, which leaves the installed one as it was.
    EXPECT_EQ(record->VersionCode(), "1.0");
    EXPECT_EQ(record->GetMD5("base"), "b1");
    EXPECT_EQ(record->GetMD5("en"), "e2");
    ASSERT_TRUE(record->KeyHashs());
    // Repeating the merge must not add en twice: base and en make two entries.
    EXPECT_EQ(record->KeyHashs()->size(), 2u);
}

TEST_F(ModuleStorageTest, MergedViewAndRegisteredIds) {
    SubAppManageUtil::CheckInit();
    // The staged record counts only if it has a hash list: without one, even its version 2.0 is
    // ignored. With a list, its hashes replace or extend the installed ones, and its version is
    // used unless it is null. An installed record that is missing or unreadable acts as an empty
    // one.
    struct Case {
        const char* name;
        const char* installed; // nullptr: no record
        const char* staged;    // nullptr: no staging folder
        std::optional<std::string> version;
        std::vector<std::pair<std::string, std::string>> hashes;
    } cases[] = {
        {"no staging folder",
         R"({"VersionCode":"1.0","KeyHashs":[{"Key":"base","FileHash":"b"}]})",
         nullptr,
         "1.0",
         {{"base", "b"}}},
        {"staged without list",
         R"({"VersionCode":"1.0"})",
         R"({"VersionCode":"2.0","KeyHashs":null})",
         "1.0",
         {}},
        {"staged version null",
         R"({"VersionCode":"1.0","KeyHashs":[{"Key":"base","FileHash":"b"}]})",
         R"({"KeyHashs":[{"Key":"base","FileHash":"c"}]})",
         "1.0",
         {{"base", "c"}}},
        {"nothing installed",
         nullptr,
         R"({"VersionCode":"3.0","KeyHashs":[{"Key":"en","FileHash":"e"}]})",
         "3.0",
         {{"en", "e"}}},
        {"unreadable installed",
         "{\"Vers",
         R"({"KeyHashs":[{"Key":"en","FileHash":"e"}]})",
         std::nullopt,
         {{"en", "e"}}},
    };
    // The module is used without being registered, because the merged view needs only its id and
    // folder name.
    CacheModule m;
    m.SubappID = m.FolderName = "Game";
    for (const auto& c : cases) {
        // Both folders are cleared, since a null in the table means that nothing is written and an
        // older record would be read instead.
        fs::remove_all(m.ResourceRoot());
        fs::remove_all(m.TempResourceRoot());
        if (c.installed)
            WriteFile(fs::path(m.ResourceRoot()) / "app.version.json", c.installed);
        if (c.staged)
            WriteFile(fs::path(m.TempResourceRoot()) / "app.version.json", c.staged);
        // The result can be used without a null check in all these cases, even when one of the two
        // records is absent.
        auto merged = m.GetMergeBundlesSubAppDat();
        EXPECT_EQ(merged->VersionCode(), c.version) << c.name;
        std::vector<std::pair<std::string, std::string>> hashes;
        if (merged->KeyHashs()) {
            for (const auto& e : *merged->KeyHashs())
                hashes.emplace_back(*e->Key(), *e->FileHash());
        }
        EXPECT_EQ(hashes, c.hashes) << c.name;
    }

    // The repeated A, the path leading upwards and the empty id are dropped, which leaves A and B.
    CacheModulesCtrl::AddCacheModules({"A", "B", "A", "../x", ""});
    ASSERT_EQ(CacheModulesCtrl::CacheModules().size(), 2u);
    EXPECT_TRUE(CacheModulesCtrl::IsCacheModule("B"));
    // An id that is not registered is ignored and does not stop the removal of the others.
    CacheModulesCtrl::RemoveCacheModules({"A", "unknown"});
    EXPECT_FALSE(CacheModulesCtrl::IsCacheModule("A"));
    EXPECT_EQ(CacheModulesCtrl::GetCacheModule("B")->FolderName, "B");
}

TEST_F(ModuleStorageTest, SupportBundleIsTheHostsAnswer) {
    auto host = Host::DesktopHost::Create();
    // The host must be installed before the question is asked; no reply is prepared, so the
    // desktop host's own answer is used.
    host->Install();
    EXPECT_TRUE(BuildInModulesCtrl::GetIsSupportBundle());
}

TEST_F(ModuleStorageTest, TheAsynchronousCopyRunsOnAWorkerAndAnswersWhenDone) {
    Package(Record("1.0.0", "r1"), {"res"});
    SubAppManageUtil::CheckInit();
    BuildInModule main;
    main.SubappID = "Main";
    main.FolderName = "V2dApp/Main";
    auto task = main.CheckCopyFromStreamingAssetsAsync(true, true);
    // The test stops here if the task has not finished, because its result is used right after.
    ASSERT_TRUE(StepUntilDone(task));
    EXPECT_FALSE(task.Result()); // copied: read from the persistent copy
    EXPECT_FALSE(main.UseStreamingAssetsPath());
    EXPECT_EQ(ReadFile(Persistent() / "V2dApp/Main/app.version.json"), Record("1.0.0", "r1"));

    // A copy that fails (a folder stands where a file goes) keeps the package copy.
    fs::remove_all(Persistent() / "V2dApp/Main");
    // A directory named like a file of the package makes the copy fail in a real way, without a
    // fake file system.
    fs::create_directories(Persistent() / "V2dApp/Main/entries.json");
    auto failing = main.CheckCopyFromStreamingAssetsAsync(false, true);
    ASSERT_TRUE(StepUntilDone(failing));
    // The failure does not surface as an exception: the task completes and answers that the
    // package is still to be used.
    EXPECT_TRUE(failing.Result());
    EXPECT_TRUE(main.UseStreamingAssetsPath());
    EXPECT_TRUE(HasLog("Copying V2dApp/Main from the package failed"));
}

TEST_F(ModuleStorageTest, StagedLinksAreNotFollowedIntoTheInstalledFolder) {
    const fs::path outside = Harness().Root() / "secret.txt";
    WriteFile(outside, "secret");
    WriteFile(Staging() / "Game/real.txt", "real");
    // The link points to an existing file outside both folders, so following it would bring that
    // file's content into the installed folder.
    fs::create_symlink(outside, Staging() / "Game/link.txt");
    // The record is complete, so the merge does take place. The copied real.txt proves it; without
    // that, the missing link would mean nothing.
    WriteFile(Staging() / "Game/app.version.json", StagedRecord(1, R"([{"Key":"base","FileHash":"b"}])"));
    SubAppManageUtil::CheckInit();
    CacheModulesCtrl::Initialize();
    EXPECT_EQ(ReadFile(Persistent() / "V2dApp/Game/real.txt"), "real");
    // exists follows links and the target is still there, so this would notice a copied link as
    // well as a copied file.
    EXPECT_FALSE(fs::exists(Persistent() / "V2dApp/Game/link.txt"));
}
