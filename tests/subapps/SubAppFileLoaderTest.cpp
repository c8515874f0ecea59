/*
 * Checks how a Lua script's dotted name is turned into a file and which module's copy is served.
 * The module folder loader looks in Framework, Common and then the current module; the hot-fix
 * loader goes the other way round and answers from a listing taken when it is built. The package,
 * the configuration, the built-in module list and the current module key belong to the process, so
 * SetUp puts them in place before each test. The later tests join both loaders to a real Lua
 * machine and read a module from the package.
 */
#include "subapps/loaders/SubAppFileLoader.h"

#include <gtest/gtest.h>

#include "foundation/app/info/AppConfig.h"
#include "framework/FolderManager.h"
#include "framework/lua/LunexHooks.h"
#include "framework/package/PackageFixture.h"
#include "platform/lua/LuaEnv.h"
#include "subapps/core/BuildInModule.h"
#include "subapps/core/SubAppInfo.h"
#include "subapps/core/SubAppManageUtil.h"
#include "subapps/core/SubAppSystem.h"

using namespace Orbina::Modules::SubAppSys;
using Orbina::App::BuildInModule;
using Orbina::App::BuildInModulesCtrl;
using Orbina::App::SubAppManageUtil;
using Orbina::StreamingAssets::Testing::WriteFile;
namespace fs = std::filesystem;

namespace {

constexpr const char* kInit = "GameEngine.Framework.LuaScripts.Init";
// The file that kInit stands for: dots become folder separators and the extension given to the
// loader is added.
constexpr const char* kInitPath = "GameEngine/Framework/LuaScripts/Init.lua";

std::string Text(const std::optional<Bytes>& bytes) {
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<none>");
}

// Lays out a small installation below the harness's folders. Framework lies outside the sub-apps
// folder, while Common and Game lie inside it.
class SubAppFileLoaderTest : public Orbina::Testing::EngineTest {
protected:
    void SetUp() override {
        // A package whose configuration names the start module, for development runs.
        const fs::path apk = Harness().PackagePath() / "base.apk";
        Orbina::StreamingAssets::Testing::ZipWithLibzip(
            apk, {{"assets/V2dApp/Config/application.properties.txt", "application.moduleName=Game\n"}});
        // The data path has to name the new package before ReInitialize, which makes the package
        // reader take up the current one.
        Engine::Application::SetDataPath(apk.string());
        Orbina::StreamingAssets::TessaloomLoader::ReInitialize();
        // The configuration and the built-in module list are the process's: read from this package.
        Orbina::App::AppConfig::ReSet();
        SubAppManageUtil::CheckInit();
        // The list outlives a test, so it is emptied first; otherwise each test would add the same
        // two modules again.
        BuildInModulesCtrl::buildInModules.clear();
        for (auto [id, folder] :
             {std::pair{"Framework", "V2dFramework/Framework"}, {"Common", "V2dApp/Common"}}) {
            auto m = std::make_shared<BuildInModule>();
            m->SubappID = id;
            m->FolderName = folder;
            // Reads the module from loose files in the persistent folder. The package test
            // switches this on for Framework.
            m->SetUseStreamingAssetsPath(false);
            BuildInModulesCtrl::buildInModules.push_back(m);
        }
        Orbina::SubAppSys::SubAppSystem::iocShell().subAppManager =
            std::make_shared<LauncherTesting::FolderManager>(Apps());
        // Set before a test builds its loaders, as the key decides which module they search beside
        // the built-in ones.
        SubAppInfo::CurrentModuleKey = "Game";
    }
    fs::path Apps() { return Harness().PersistentPath() / "V2dApp"; }
    fs::path FrameworkRoot() { return Harness().PersistentPath() / "V2dFramework/Framework"; }
    fs::path HotFix() { return Harness().Root() / "hotfix"; }
};

} // namespace

TEST_F(SubAppFileLoaderTest, DebugLoaderSearchesFrameworkCommonThenTheCurrentModule) {
    struct Case {
        std::vector<fs::path> roots; // where the script is
        std::string from;            // whose copy is served
    } cases[] = {
        {{Apps() / "Game"}, "Game"},
        {{Apps() / "Common", Apps() / "Game"}, "Common"},
        {{FrameworkRoot(), Apps() / "Common", Apps() / "Game"}, "Framework"},
        {{}, "<none>"},
    };
    const fs::path all[] = {FrameworkRoot(), Apps() / "Common", Apps() / "Game"};
    const char* names[] = {"Framework", "Common", "Game"};
    for (const auto& c : cases) {
        // Removes the scripts of the case before, so that only the copies named in this case
        // exist.
        for (const auto& r : all)
            fs::remove_all(r / "GameEngine");
        for (const auto& r : c.roots) {
            for (size_t i = 0; i < 3; ++i) {
                // Each copy contains its own module's name, so the loaded text tells which root it
                // came from.
                if (r == all[i])
                    WriteFile(r / kInitPath, names[i]);
            }
        }
        SubAppFileLoader loader("Assets/", ".lua");
        // Load takes the name as a variable it could change; the check below makes sure it comes
        // back as it went in.
        std::string path = kInit;
        EXPECT_EQ(Text(loader.Load(path)), c.from);
        EXPECT_EQ(path, kInit);
    }
    EXPECT_EQ(SubAppFileLoader("Assets").modules(),
              (std::vector<std::string>{"Framework", "Common", "Game"}));
}

TEST_F(SubAppFileLoaderTest, ByteOrderMarksShortFilesAndAssetsInsideAName) {
    // A prefix with a backslash has to find the same files as "Assets/".
    SubAppFileLoader loader("Assets\\", ".lua");
    // Contents shorter than the three-byte mark have to come back unchanged, down to the empty
    // file.
    struct Case {
        std::string content;
        std::string served;
    } cases[] = {
        {"\xEF\xBB\xBF"
         "return 1",
         "return 1"},
        {"ab", "ab"},
        {"a", "a"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // The same path is rewritten for each case and read by one loader, so this loader has to
        // go to the disk on every Load.
        WriteFile(Apps() / "Game/Mod/S.lua", c.content);
        std::string path = "Mod.S";
        EXPECT_EQ(Text(loader.Load(path)), c.served);
    }
    EXPECT_TRUE(SubAppFileLoader::HasBOMFlag({239, 187, 191, 1}));
    // The first two bytes alone aren't a mark: all three, 239 187 191 (EF BB BF), are needed.
    EXPECT_FALSE(SubAppFileLoader::HasBOMFlag({239, 187}));
    // The result is UTF-16 with the low byte first: A is U+0041 and gives 41 00, 中 is U+4E2D and
    // gives 2D 4E.
    EXPECT_EQ(SubAppFileLoader::GetBytes("A中"), (Bytes{0x41, 0x00, 0x2D, 0x4E}));

    // Every "Assets/" of the full name is replaced, also one that comes from the name itself.
    const std::string root = (Apps() / "Game").string();
    // The name becomes Assets/Foo/Assets/Bar.lua. With both occurrences replaced by the module
    // folder this is root/Foo/ followed by root/Bar.lua, so the file is placed at that nested
    // path.
    WriteFile(root + "/Foo" + "/" + root + "/Bar.lua", "nested");
    std::string path = "Foo.Assets.Bar";
    EXPECT_EQ(Text(loader.Load(path)), "nested");
}

TEST_F(SubAppFileLoaderTest, HotFixLoaderSearchesTheCurrentModuleFirstAndListsOnce) {
    struct Case {
        std::vector<std::string> modules;
        std::string from;
    } cases[] = {
        {{"Framework"}, "Framework"},
        {{"Common", "Framework"}, "Common"},
        {{"Game", "Common", "Framework"}, "Game"},
        {{"Other"}, "<none>"},
    };
    for (const auto& c : cases) {
        fs::remove_all(HotFix());
        // The files have to exist before the loader is built, because its constructor takes the
        // listing.
        for (const auto& m : c.modules)
            WriteFile(HotFix() / m / kInitPath, m);
        LuaHotFixFileLoader loader("Assets/", ".lua", HotFix().string());
        std::string path = kInit;
        EXPECT_EQ(Text(loader.Load(path)), c.from);
    }
    fs::remove_all(HotFix());
    WriteFile(HotFix() / "Game" / kInitPath, "Game");
    LuaHotFixFileLoader loader("Assets/", ".lua", HotFix().string() + "/");
    EXPECT_EQ(loader.modules(), (std::vector<std::string>{"Game", "Common", "Framework"}));
    WriteFile(HotFix() / "Game/Late.lua", "late");
    std::string late = "Late";
    EXPECT_EQ(loader.Load(late), std::nullopt); // added after the loader was built
    std::string init = kInit;
    EXPECT_EQ(Text(loader.Load(init)), "Game"); // a trailing "/" on the folder changes nothing

    EXPECT_TRUE(
        LuaHotFixFileLoader("Assets/", ".lua", (HotFix() / "absent").string()).hotFixFileCaches().empty());
    // Without a hot-fix folder the loader still works and simply finds nothing.
    std::string any = kInit;
    EXPECT_EQ(LuaHotFixFileLoader("Assets/").Load(any), std::nullopt);

    // A development run searches the configured start module.
    SubAppInfo::CurrentModuleKey = "__dev__";
    EXPECT_EQ(LuaHotFixFileLoader("Assets/", ".lua", HotFix().string()).modules().front(), "Game");
    // An id that is not one folder name is never joined to the folder.
    SubAppInfo::CurrentModuleKey = "../Game";
    WriteFile(HotFix() / kInitPath, "escaped");
    LuaHotFixFileLoader unsafe("Assets/", ".lua", (HotFix() / "Common").string());
    std::string p = kInit;
    EXPECT_EQ(unsafe.Load(p), std::nullopt);
}

TEST_F(SubAppFileLoaderTest, InstalledIntoTheLuaHostTheHotFixWinsInARealMachine) {
    using Orbina::Framework::Lunexs::LunexHooks;
    LunexHooks hooks;
    // Fill puts the sub-app loaders' factories into the hooks and Install makes them the ones the
    // Lua host uses, so both have to come before Installed() is asked for a loader.
    SubAppLuaLoaders::Fill(hooks);
    LunexHooks::Install(hooks);
    EXPECT_EQ(LunexHooks::ModuleKey(), "Game");
    // Written before the hot-fix loader is made below, or its listing would miss the file.
    WriteFile(HotFix() / "Game" / kInitPath, "return 'hot fix'");
    WriteFile(Apps() / "Game" / kInitPath, "return 'module folder'");
    WriteFile(Apps() / "Game/Only/Debug.lua", "return 'debug only'");
    Lua::LuaEnv env;
    // Loaders are asked in the order they are added. The hot fix goes first and so hides the
    // module folder's copy of the same script.
    env.AddLoader(Orbina::Framework::Lunexs::Loaders::LoaderBase::ToCustomLoader(
        LunexHooks::Installed().MakeHotFixFileLoader("Assets/", ".lua", HotFix().string())));
    env.AddLoader(Orbina::Framework::Lunexs::Loaders::LoaderBase::ToCustomLoader(
        LunexHooks::Installed().MakeSubAppFileLoader("Assets/", ".lua")));
    auto first = env.DoString(std::string("return require('") + kInit + "')");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[0].ToString(), "hot fix");
    // This script has no hot fix, so the first loader finds nothing and require goes on to the
    // module folder.
    auto second = env.DoString("return require('Only.Debug')");
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second[0].ToString(), "debug only");
}

TEST_F(SubAppFileLoaderTest, ABuiltInModuleOnItsPackageCopyIsReadThroughThePackageReader) {
    const fs::path apk = Harness().PackagePath() / "base.apk";
    // Replaces the package that SetUp wrote, so the reader has to be initialised again to see the
    // new entry.
    Orbina::StreamingAssets::Testing::ZipWithLibzip(
        apk, {{std::string("assets/V2dFramework/Framework/") + kInitPath, "\xEF\xBB\xBFpackaged"}});
    Orbina::StreamingAssets::TessaloomLoader::ReInitialize();
    // From here Framework is read from the package. It is searched before Game, so the loose copy
    // written next must lose; the expected text also shows that the byte order mark is dropped on
    // this route.
    BuildInModulesCtrl::GetBuildInModule("Framework")->SetUseStreamingAssetsPath(true);
    WriteFile(Apps() / "Game" / kInitPath, "module folder");
    SubAppFileLoader loader("Assets/", ".lua");
    std::string path = kInit;
    EXPECT_EQ(Text(loader.Load(path)), "packaged");
}
