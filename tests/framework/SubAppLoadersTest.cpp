// The sub-app loaders over module folders on disk, and the launch procedures that install them.

#include "framework/launcher/SubAppLoaders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FolderManager.h"
#include "framework/launcher/LaunchProcedures.h"
#include "framework/launcher/PreloadingResLoaders.h"
#include "framework/package/TessaloomLoader.h"
#include "platform/engine/Application.h"
#include "platform/runtime/Exceptions.h"
#include "subapps/BundleSubAppManager.h"
#include "subapps/core/SubAppSystem.h"
#include "support/EngineHarness.h"

namespace {

namespace fs = std::filesystem;
using namespace Orbina::Framework::Launcher;
using namespace Orbina::SubAppSys;

// Parent folders are created first, as opening the stream does not make them. An existing file is
// replaced.
void WriteFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

using LauncherTesting::FolderManager;

class SubAppLoadersTest : public Orbina::Testing::EngineTest {
protected:
    // The bundle loader is given just an id and finds the folder through the installed manager, so
    // the manager must be rooted at the same V2dApp folder that Root() uses.
    void SetUp() override {
        manager = std::make_shared<FolderManager>(Harness().PersistentPath() / "V2dApp");
        SubAppSystem::Configure([&](SubAppSystem::IOCShell& shell) { shell.subAppManager = manager; });
    }
    fs::path Root(const std::string& id) { return Harness().PersistentPath() / "V2dApp" / id; }
    std::shared_ptr<FolderManager> manager;
};

// The second entry has neither label nor options: both may be left out, and absent options stay
// unset instead of becoming an empty object. The entries keep the order of the file.
TEST_F(SubAppLoadersTest, BundleLoaderReadsEntriesAndVersion) {
    WriteFile(Root("Game") / "entries.json",
              R"([{"label": "start", "resKey": "Assets/Game/Entry.scene", "options": {"Modules": ["X"]}},
                  {"resKey": "Assets/Game/Other.scene"}])");
    // The "version" key becomes VersionCode(), and the revision stays text.
    WriteFile(Root("Game") / "app.version.json", R"({"version": "1.2.3", "revision": "7"})");
    auto app = BundleSubAppLoader().Load("Game", SubAppLaunchMode::Single);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->Id(), "Game");
    EXPECT_EQ(app->LaunchArgs()->ResourceRoot(), Root("Game").string());
    ASSERT_EQ(app->LaunchArgs()->Entries()->size(), 2u);
    EXPECT_EQ(app->LaunchArgs()->Entries()->at(0)->resKey, "Assets/Game/Entry.scene");
    EXPECT_TRUE(app->LaunchArgs()->Entries()->at(0)->options.has_value());
    EXPECT_FALSE(app->LaunchArgs()->Entries()->at(1)->options.has_value());
    EXPECT_EQ(app->VersionInfo()->VersionCode(), "1.2.3");
    EXPECT_EQ(app->VersionInfo()->Revision(), "7");
    EXPECT_TRUE(HasLog("当前子包资源目录：" + Root("Game").string()));
}

// An unusable folder gives a null sub-app and a log line, not an exception. A missing file has its
// own message, while JSON null, which parses but holds no list, is reported like broken JSON.
TEST_F(SubAppLoadersTest, BundleLoaderGivesNoSubAppForAFolderItCannotRead) {
    struct Case {
        const char* id;
        const char* entries; // null: no file
        const char* message;
    };
    for (const Case& c : {Case{"NoEntries", nullptr, "在子包目录下无法找到entries.json"},
                          Case{"Null", "null", "无法读取子包目录下的entries.json"},
                          Case{"Broken", "[{", "无法读取子包目录下的entries.json"}}) {
        // For "NoEntries" nothing is written, so not even its folder exists.
        if (c.entries) {
            WriteFile(Root(c.id) / "entries.json", c.entries);
        }
        EXPECT_EQ(BundleSubAppLoader().Load(c.id, SubAppLaunchMode::Single), nullptr) << c.id;
        EXPECT_TRUE(HasLog(c.message)) << c.id;
    }
    // Root("..") is the persistent folder itself. A valid, empty entry list is put there so that
    // the null result cannot come from a missing file: the id is what gets refused, and before the
    // resource folder is logged.
    WriteFile(Harness().PersistentPath() / "entries.json", "[]");
    EXPECT_EQ(BundleSubAppLoader().Load("..", SubAppLaunchMode::Single), nullptr);
    EXPECT_FALSE(HasLog("当前子包资源目录：" + Root("..").string()));
}

// Both loaders call themselves synchronous. The bundle form has no asynchronous road at all; the
// development form answers for "__dev__" and throws for another id. Result() is inside the checked
// expression, so an exception stored in the task counts too.
TEST_F(SubAppLoadersTest, AsyncFormsFailOrAnswerLikeLoad) {
    EXPECT_FALSE(BundleSubAppLoader().IsAsyncLoader());
    EXPECT_THROW(BundleSubAppLoader().LoadAsync("Game", SubAppLaunchMode::Single).Result(),
                 Runtime::NotImplementedException);
    DevModeSubAppLoader dev;
    EXPECT_FALSE(dev.IsAsyncLoader());
    EXPECT_THROW(dev.LoadAsync("Game", SubAppLaunchMode::Single).Result(), Runtime::NotImplementedException);
    auto app = dev.LoadAsync("__dev__", SubAppLaunchMode::Single).Result();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->Id(), "__dev__");
}

// The entry file is looked up relative to the working directory, so the test moves into the
// harness root for the two loads. The old directory is restored before the first ASSERT, because a
// failing one would return early and leave later tests in the wrong folder.
TEST_F(SubAppLoadersTest, DevelopmentSubAppReadsTheProjectEntryFile) {
    const auto cwd = fs::current_path();
    fs::current_path(Harness().Root());
    DevModeSubAppLoader::noSceneSwitching = true;
    // Loaded before the file exists: a project without an entry file still gives a sub-app, with
    // an empty entry list instead of a null one.
    auto none = DevModeSubAppLoader().Load("__dev__", SubAppLaunchMode::Single);
    WriteFile(Harness().Root() / DevModeSubAppLoader::kEntriesPath, R"([{"resKey": "Assets/Dev.scene"}])");
    auto some = DevModeSubAppLoader().Load("__dev__", SubAppLaunchMode::Single);
    fs::current_path(cwd);
    ASSERT_TRUE(none && some);
    EXPECT_TRUE(none->LaunchArgs()->Entries()->empty());
    EXPECT_TRUE(none->LaunchArgs()->NoSceneSwitching());
    // Unlike the bundle form, the development sub-app has no module folder, so its resource root
    // stays unset.
    EXPECT_FALSE(none->LaunchArgs()->ResourceRoot().has_value());
    ASSERT_EQ(some->LaunchArgs()->Entries()->size(), 1u);
    EXPECT_EQ(some->LaunchArgs()->Entries()->at(0)->resKey, "Assets/Dev.scene");
    EXPECT_EQ(some->VersionInfo()->Revision(), "-1");
}

TEST_F(SubAppLoadersTest, ProceduresInstallTheirServices) {
    // An installed package with no modules in it.
    WriteFile(Harness().Root() / "apk/assets/readme.txt", "empty");
    const fs::path apk = Harness().PackagePath() / "base.apk";
    fs::create_directories(apk.parent_path());
    // The zip is made from inside the apk folder so that its entries begin with "assets/" and not
    // with the full path. The quotes keep paths with spaces whole, and a result other than 0, such
    // as from a missing zip program, ends the test here.
    ASSERT_EQ(
        std::system(("cd '" + (Harness().Root() / "apk").string() + "' && zip -q -r '" + apk.string() + "' .")
                        .c_str()),
        0);
    Engine::Application::SetDataPath(apk.string());
    // Runs after the data path is set, so that the loader works from this package.
    Orbina::StreamingAssets::TessaloomLoader::ReInitialize();

    // Each build installs a bundle sub-app manager of its own, rooted in persistent data.
    BundleLaunchProcedure bundle;
    // BuildStartup() replaces what SetUp put into the shared shell, including the test's own
    // folder manager.
    bundle.BuildStartup();
    EXPECT_FALSE(bundle.ProjectCode().has_value());
    // The dynamic cast gives null for another type, so this checks the concrete class and not just
    // that a loader is set.
    EXPECT_TRUE(std::dynamic_pointer_cast<BundleSubAppLoader>(SubAppSystem::iocShell().subAppLoader));
    EXPECT_TRUE(
        std::dynamic_pointer_cast<BundlePreloadingResLoader>(SubAppSystem::iocShell().subAppResPreloader));
    const auto first = std::dynamic_pointer_cast<Orbina::App::BundleSubAppManager>(SubAppSystem::Manager());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->ResourceRoot(), (Harness().PersistentPath() / "V2dApp").string());

    DevModeLaunchProcedure dev;
    // Built over the bundle procedure's services without clearing them, so each service found
    // below must have been replaced.
    dev.BuildStartup();
    EXPECT_EQ(dev.ProjectCode(), "__dev__");
    EXPECT_TRUE(std::dynamic_pointer_cast<DevModeSubAppLoader>(SubAppSystem::iocShell().subAppLoader));
    EXPECT_TRUE(
        std::dynamic_pointer_cast<DevModePreloadingResLoader>(SubAppSystem::iocShell().subAppResPreloader));
    const auto second = std::dynamic_pointer_cast<Orbina::App::BundleSubAppManager>(SubAppSystem::Manager());
    ASSERT_TRUE(second);
    // `first` still holds the earlier manager, so its address cannot have been reused and
    // different pointers do mean a new object.
    EXPECT_NE(second, first);
}

} // namespace
