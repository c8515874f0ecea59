/*
 * Runs a BundleSubAppManager against real files in the test's persistent folder, a stored server
 * list and a recording host. The cases put state in place first: Install writes a sub-app's
 * version record and catalog files, and StoreServerList supplies what the server offers. They then
 * ask the manager about roots, completeness, updates and sizes, or let it delete. Its answers come
 * from comparing the two sides, so a case changes one side and asks again. Toasts reads back what
 * the host was told to show.
 */
#include "subapps/BundleSubAppManager.h"

#include <gtest/gtest.h>

#include "subapps/SubAppTestSupport.h"

using namespace Orbina::App;
using namespace Orbina::App::Testing;
using Orbina::StreamingAssets::Testing::WriteFile;

namespace {

class ManagerTest : public Orbina::Testing::EngineTest, public SubAppFixture {
protected:
    void SetUp() override { SetUpSubApps(Harness()); }
    void TearDown() override { TearDownSubApps(); }

    fs::path Root(const std::string& id) { return Harness().PersistentPath() / "V2dApp" / id; }
    // Lays down a sub-app as a finished download would leave it: version 1.0.0 with one hash per
    // named file. With `valid` false only the record is written, without the two catalog files,
    // and the manager then reports the sub-app as not installed.
    void Install(const std::string& id, const std::vector<std::pair<std::string, std::string>>& hashes,
                 bool valid = true) {
        if (valid) {
            WriteFile(Root(id) / "entries.json", "[]");
            WriteFile(Root(id) / "catalog_ab.json", "{}");
        }
        BundlesSubAppDataCache record;
        record.SetVersionCode("1.0.0");
        record.SetLowestMainVersion("2.0.0");
        for (const auto& [k, v] : hashes)
            record.SetMD5(k, v);
        SubAppManageUtil::SaveData(Root(id).string(), record);
    }
    // Each toast becomes its text, a space and its isForce value, so one string comparison covers
    // both. Commands recorded since the last ClearRecord count, which is why cases clear the
    // record between checks.
    std::vector<std::string> Toasts() const {
        std::vector<std::string> out;
        for (const auto& c : host->Commands()) {
            if (c.path != "util/showToast")
                continue;
            const auto args = Orbina::OBJson::Deserialize(c.query)->AsDictionary();
            out.push_back(*args->Find("toastStr")->AsString() + " " + *args->Find("isForce")->AsString());
        }
        return out;
    }
};

// The sizes matter to the size checks: 10 + 20 = 30 when nothing is installed. No language file is
// listed, which the completeness and toast cases depend on.
const std::vector<ServerFile> kNoLang{{"base", "b1", 10, {"http://127.0.0.1/b.zip"}},
                                      {"code", "c1", 20, {"http://127.0.0.1/c.zip"}}};

TEST_F(ManagerTest, RootsOfBuiltInAndDownloadedSubApps) {
    BundleSubAppManager manager;
    EXPECT_EQ(manager.ProjectCode(), "hub");
    EXPECT_EQ(manager.ResourceRoot(), SubAppManageUtil::PersistantDataPath() + "/V2dApp");
    EXPECT_EQ(manager.GetSubAppResourceRoot("Main"),
              BuildInModulesCtrl::GetBuildInModule("Main")->ResourceRoot());
    EXPECT_EQ(manager.GetSubAppResourceRoot("Dino"), SubAppManageUtil::PersistantDataPath() + "/V2dApp/Dino");
    EXPECT_TRUE(manager.IsBuildInModule("Main"));
    EXPECT_FALSE(manager.IsBuildInModule("Dino"));
    EXPECT_EQ(manager.LoadVsersion("Main"), "2.1.0");
    // An id that is empty, a dot name or holds either kind of slash gets an empty root, so it
    // can't lead to a path outside its own folder.
    for (const char* unsafe : {"", ".", "..", "a/b", "a\\b"})
        EXPECT_EQ(manager.GetSubAppResourceRoot(unsafe), "") << unsafe;

    // A manager made before anything else took the engine's folders (the launcher makes its
    // manager first) roots downloads in the engine's persistent folder, never in "/V2dApp".
    const fs::path elsewhere = Harness().Root() / "elsewhere";
    // The path has to change before `first` is made, since the case is about which folder a new
    // manager picks up.
    Engine::Application::SetPersistentDataPath(elsewhere.string());
    BundleSubAppManager first;
    EXPECT_EQ(first.GetSubAppResourceRoot("Dino"), elsewhere.string() + "/V2dApp/Dino");
}

TEST_F(ManagerTest, TestModeChangesOnlyInADevelopmentBuild) {
    for (const bool dev : {false, true}) {
        Engine::Application::SetIsDevelopmentBuild(dev);
        BundleSubAppManager manager;
        // The mode starts equal to the build flag and the call then asks for the opposite. Without
        // the flag, false stays false because the request for true is ignored; with it, true
        // becomes false. Both rounds therefore end at false.
        EXPECT_EQ(manager.IsTestMode(), dev);
        manager.SetIsTestMode(!dev);
        EXPECT_FALSE(manager.IsTestMode()) << (dev ? "taken in a development build" : "ignored");
    }
}

TEST_F(ManagerTest, CompletenessFollowsTheRecordAndTheServerList) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> hashes;
        bool serverList;
        bool expected;
    };
    // With a server list, the hashes of the listed files must match, and a language hash must be
    // recorded even though the server lists none. In the last row "old" differs from "c1", which
    // alone makes it incomplete.
    const Case cases[] = {
        {{{"base", "b1"}, {"code", "c1"}}, false, false}, // no language hash
        {{{"base", "any"}, {"en", "any"}}, false, true},  // no server list: the record alone
        {{{"base", ""}, {"en", "x"}}, false, false},
        {{{"base", "b1"}, {"code", "c1"}}, true, false}, // the server lists no language file
        {{{"base", "b1"}, {"code", "c1"}, {"en", "x"}}, true, true},
        {{{"base", "b1"}, {"code", "old"}, {"en", "x"}}, true, false},
    };
    for (const auto& c : cases) {
        // Reset comes before the new list is stored, so that a list read for the previous row
        // can't answer for this one.
        BundleSubAppData::Reset();
        host->ClearRecord();
        StoreServerList(Reply(c.serverList
                                  ? std::vector<std::string>{SubAppEntry("Dino", "1.0.0", "2.0.0", kNoLang)}
                                  : std::vector<std::string>{}));
        // Removing the folder keeps a previous row's hashes out of this row's record.
        fs::remove_all(Root("Dino"));
        Install("Dino", c.hashes);
        BundleSubAppManager manager;
        EXPECT_EQ(manager.CheckMD5("Dino", true), c.expected) << c.hashes.size() << " " << c.serverList;
        EXPECT_TRUE(Toasts().empty()) << "no toasts without the host's debug flag";
    }
    BundleSubAppManager manager;
    EXPECT_FALSE(manager.CheckMD5("Nobody", false));
    EXPECT_FALSE(manager.CheckMD5("..", false));
}

TEST_F(ManagerTest, TheDeveloperToastNamesTheMissingLanguageFile) {
    Orbina::App::Info::IsDebug = true;
    StoreServerList(Reply({SubAppEntry("Dino", "1.0.0", "2.0.0", kNoLang)}));
    Install("Dino", {{"base", "b1"}, {"code", "c1"}, {"en", "x"}});
    BundleSubAppManager manager;
    EXPECT_TRUE(manager.CheckMD5("Dino", true));
    EXPECT_EQ(Toasts(), std::vector<std::string>{"后台en未上传,请及时上传 true"});
    // Without this the toast of the first check would still be counted. The second check gives the
    // same result and, with false passed, stays silent.
    host->ClearRecord();
    EXPECT_TRUE(manager.CheckMD5("Dino", false));
    EXPECT_TRUE(Toasts().empty());
}

TEST_F(ManagerTest, UpdatesVersionsAndSizes) {
    StoreServerList(Reply({SubAppEntry("Dino", "1.1.0", "2.0.0", kNoLang)}));
    BundleSubAppManager manager;
    EXPECT_FALSE(manager.NeedsUpdate("Dino").Result()) << "not installed";
    EXPECT_EQ(manager.LoadVsersion("Dino"), "0.0.0");
    EXPECT_EQ(manager.GetModuleSizeByte("Dino"), 30);
    Install("Dino", {{"base", "b1"}}, false);
    EXPECT_FALSE(manager.IsInstalled("Dino"));
    EXPECT_EQ(manager.LoadVsersion("Dino"), "0.0.0") << "a record without catalog is no version";
    Install("Dino", {{"base", "b1"}});
    EXPECT_TRUE(manager.IsInstalled("Dino"));
    EXPECT_EQ(manager.LoadVsersion("Dino"), "1.0.0");
    EXPECT_TRUE(manager.NeedsUpdate("Dino").Result()) << "the server has 1.1.0";
    // The recorded base hash equals the server's "b1", so only the code file's 20 bytes are still
    // due.
    EXPECT_EQ(manager.GetModuleSizeByte("Dino"), 20);
    // A record that does not parse reads as none: every file is due again.
    WriteFile(Root("Dino") / "app.version.json", "{\"VersionCode\":");
    // The catalog files are still in place, unlike in the first check of this case, where nothing
    // was installed and no update was due.
    EXPECT_TRUE(manager.NeedsUpdate("Dino").Result());
    EXPECT_EQ(manager.GetModuleSizeByte("Dino"), 30);
}

TEST_F(ManagerTest, DeletesStayInsideTheirFolders) {
    Install("Dino", {{"base", "b1"}});
    const fs::path temp = fs::path(SubAppManageUtil::DownloadPath()) / "Dino";
    WriteFile(temp / "base.zip", "zip");
    WriteFile(Harness().PersistentPath() / "keep.txt", "keep");
    WriteFile(fs::path(SubAppManageUtil::DownloadPath()) / "keep.zip", "keep");
    BundleSubAppManager manager;
    // Joined to a root, "" and "." would name the folder of all sub-apps, ".." its parent, and
    // "../V2dApp" would leave and come back to the same folder. The checks after the loop show
    // that Dino's files outlive all of them.
    for (const char* unsafe : {"", ".", "..", "../V2dApp"}) {
        manager.Delete(unsafe);
        manager.DeleteTemp(unsafe);
    }
    manager.Delete("Main"); // the package copy
    EXPECT_TRUE(fs::exists(Root("Dino") / "entries.json"));
    EXPECT_TRUE(fs::exists(temp / "base.zip"));
    manager.DeleteTemp("Dino");
    EXPECT_FALSE(fs::exists(temp));
    manager.Delete("Dino");
    EXPECT_FALSE(fs::exists(Root("Dino")));
    // One file lies beside the sub-apps' folder and the other beside Dino's download folder, so a
    // delete that reached one level too high would take them.
    EXPECT_TRUE(fs::exists(Harness().PersistentPath() / "keep.txt"));
    EXPECT_TRUE(fs::exists(fs::path(SubAppManageUtil::DownloadPath()) / "keep.zip"));
    EXPECT_TRUE(SubAppManageUtil::FileExists(
        BuildInModulesCtrl::GetBuildInModule("Main")->ResourceRoot() + "/entries.json", true));
    manager.Delete("Nobody"); // nothing there: nothing happens
}

} // namespace
