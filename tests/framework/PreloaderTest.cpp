// The bundle preloader over real module folders (bundle tool output) and a real Lua machine:
// catalogs in and out across launches, the missing-catalog road, the script cache and the boot.

#include "framework/launcher/PreloadingResLoaders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "../../tools/bundle-tool/BundleTool.h"
#include "foundation/json/OBJson.h"
#include "framework/addressable/CatalogKit.h"
#include "framework/lua/LunexHooks.h"
#include "framework/lua/LunexManager.h"
#include "framework/resources/AysncLoaderManger.h"
#include "platform/engine/CoroutineRunner.h"
#include "platform/engine/TextAsset.h"
#include "platform/engine/addressables/Addressables.h"
#include "platform/runtime/Exceptions.h"
#include "platform/tween/Tweening.h"
#include "subapps/core/BuildInModule.h"
#include "subapps/core/SubAppManageUtil.h"
#include "support/EngineHarness.h"

namespace {

namespace fs = std::filesystem;
using Orbina::Framework::Launcher::BundlePreloadingResLoader;
using Orbina::Framework::Launcher::DevModePreloadingResLoader;
using Orbina::Framework::Lunexs::LunexHooks;
using Orbina::Framework::Lunexs::LunexManager;
using Orbina::Modules::Addressable::AddressablesIdTransformer;
using Orbina::Modules::Addressable::CatalogKit;
using namespace Orbina::SubAppSys;

// Opening an ofstream does not make folders, so the parents are created first. Binary mode keeps
// the bytes as given, and an existing file at the path is replaced.
void WriteFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

class PreloaderTest : public Orbina::Testing::EngineTest {
protected:
    // Both static registries are emptied before Initialize() so that a test starts with no catalog
    // of an earlier one. Framework and Common are built here for every test because a launch adds
    // them to its module list by itself: the second launch below names just "Y" and still keeps
    // both.
    void SetUp() override {
        CatalogKit::Reset();
        AddressablesIdTransformer::Reset();
        CatalogKit::Initialize();
        LunexHooks hooks;
        hooks.IsBundle = [] {
            return true;
        };
        LunexHooks::Install(hooks);
        // The empty weak pointer gives the coroutine no owner object.
        Engine::CoroutineRunner::Instance().Start(
            std::weak_ptr<void>(),
            Orbina::Modules::Addressable::AsyncLoader::AysncLoaderManger::Instance()->Initialize());
        // The boot scripts: Framework's Init and GameBase, Common's Init, each in its asset map.
        Module("Framework",
               {{"Assets/GameEngine/Framework/AssetsMap.bytes",
                 "Assets/GameEngine/Framework/LuaScripts/Init.lua.bytes\n"
                 "Assets/GameEngine/Framework/LuaScripts/GameBase.lua.bytes\n"},
                {"Assets/GameEngine/Framework/LuaScripts/Init.lua.bytes", "boots = (boots or 0) + 1"},
                {"Assets/GameEngine/Framework/LuaScripts/GameBase.lua.bytes",
                 "GameBase = { Start = function() started = (started or 0) + 1 end, Dispose = function() end "
                 "}"}});
        Module("Common", {{"Assets/GameEngine/Modules/AssetsMap.bytes",
                           "Assets/GameEngine/Modules/Public/Init.lua.bytes\n"},
                          {"Assets/GameEngine/Modules/Public/Init.lua.bytes", "common = true"}});
    }
    // Undoes SetUp's static state. MissingCatalogIsLoggedAndNothingLoads expects a Lua host that
    // has not started, so a start left over from an earlier test would break it.
    void TearDown() override {
        LunexHooks::Reset();
        CatalogKit::Reset();
        AddressablesIdTransformer::Reset();
        // The script cache and the Lua host's boot state outlive the engine.
        Orbina::Modules::Addressable::AsyncLoader::AysncLoaderManger::Release();
        LunexManager::IsInit = false;
        LunexManager::m_AssetsMap.clear();
    }

    // App() hands this same folder to the sub-app as its resource root, so what Module() builds
    // under an id is what a launch of that id reads.
    fs::path Root(const std::string& id) { return Harness().PersistentPath() / "V2dApp" / id; }

    // A module folder with one bundle holding `files` (address to text).
    void Module(const std::string& id, const std::map<std::string, std::string>& files) {
        // Sources go to src/<id>/all/<address>, and the bundle tool then turns that tree into the
        // module folder, so the files have to be written first. The source tree is not emptied
        // between calls: a second call with the same id would also pack addresses left by the
        // first.
        const fs::path src = Harness().Root() / "src" / id;
        for (const auto& [address, text] : files) {
            WriteFile(src / "all" / address, text);
        }
        Orbina::Tools::BuildCatalog({src.string(), Root(id).string(), id, false});
    }

    // Builds the sub-app by hand, without entries.json or a loader. The resource root is set even
    // when no such folder was built, which the missing-catalog test uses. An empty optionsJson
    // leaves the entry's options unset, a different case from options that lack a key. The entry
    // scene is just a name here; no module contains it.
    std::shared_ptr<SubApp> App(const std::string& id, const std::string& optionsJson) {
        auto args = std::make_shared<SubAppLaunchArgs>();
        args->SetResourceRoot(Root(id).string());
        auto app = std::make_shared<SubApp>(id, SubAppLaunchMode::Single, args,
                                            std::make_shared<SubAppVersionInfo>());
        app->entry = std::make_shared<SubAppEntryData>();
        app->entry->resKey = "Assets/" + id + "/Entry.scene";
        if (!optionsJson.empty()) {
            app->entry->options = Orbina::OBJson::Deserialize(optionsJson);
        }
        return app;
    }

    // Preloading needs engine frames, so the test steps them until the task is complete and calls
    // Wait() after that, when there is nothing left to block on. A failed ASSERT leaves this
    // helper but not the calling test, whose later checks still run.
    void Run(Orbina::SubAppSys::ISubAppResPreloader& loader, const std::shared_ptr<SubApp>& app) {
        auto task = loader.Preload(app);
        ASSERT_TRUE(Harness().StepUntil([&] { return task.IsCompleted(); }))
            << CatalogKit::catalogDic().size() << " catalogs, maps " << LunexManager::m_AssetsMap.size();
        task.Wait();
    }

    // Answers -1 while the Lua host is not started, which no boot counter can hold. The machine is
    // looked up on each call, so after a second launch the value comes from the machine in use
    // then.
    int LuaInt(const char* name) {
        auto host = LunexManager::GetInstance();
        if (!LunexManager::GetIsInit())
            return -1;
        return LunexManager::GetInstance()->LuaEnvInstance()->Global().Get<int>(name);
    }
};

// Launches A with X, then B with Y, over one loader. Each launch must swap the module catalogs
// that its own list decides and leave the shared ones untouched.
TEST_F(PreloaderTest, LaunchesKeepSharedCatalogsAndSwapModuleCatalogs) {
    Module("X", {{"Assets/X/x.txt", "x"}});
    Module("Y", {{"Assets/Y/y.txt", "y"}});
    Module("A", {{"Assets/MainGame/AssetsMap.bytes", "Assets/MainGame/Main.lua.bytes"},
                 {"Assets/MainGame/Main.lua.bytes", "return 1"}});
    Module("B", {{"Assets/MainGame/AssetsMap.bytes", "Assets/MainGame/Main.lua.bytes"},
                 {"Assets/MainGame/Main.lua.bytes", "return 1"}});
    BundlePreloadingResLoader loader;

    // X is listed twice, and Common is also added by default. Both must end up once in the
    // retained set.
    auto a = App("A", R"({"Modules": ["X", "X", "Common"]})");
    Run(loader, a);
    EXPECT_TRUE(CatalogKit::HasCatelog("A"));
    EXPECT_TRUE(CatalogKit::HasCatelog("X"));
    // A's own catalog is loaded but not retained: it belongs to the sub-app and goes with
    // UnloadAll, while the retained modules may outlive it.
    EXPECT_EQ(CatalogKit::RetainCatalogs, (std::set<std::string>{"X", "Framework", "Common"}));
    EXPECT_EQ(LuaInt("boots"), 1);
    EXPECT_EQ(LuaInt("started"), 1);
    // The two map values are copied before the unload, so that the comparison after the second
    // launch can tell a kept catalog from a replaced one.
    const auto framework = CatalogKit::catalogDic().at("Framework");
    const auto common = CatalogKit::catalogDic().at("Common");

    auto unload = loader.UnloadAll(a);
    unload.Wait();
    EXPECT_FALSE(CatalogKit::HasCatelog("A"));
    // Module catalogs stay through UnloadAll, so it is this preload, whose list has Y and not X,
    // that drops X.
    Run(loader, App("B", R"({"Modules": ["Y"]})"));
    EXPECT_FALSE(CatalogKit::HasCatelog("X"));
    EXPECT_TRUE(CatalogKit::HasCatelog("Y"));
    EXPECT_TRUE(CatalogKit::HasCatelog("B"));
    EXPECT_EQ(CatalogKit::catalogDic().at("Framework"), framework);
    EXPECT_EQ(CatalogKit::catalogDic().at("Common"), common);
    // The text reports a duplicate SubAppId. Its absence shows that the kept Framework and Common
    // catalogs were not added a second time.
    EXPECT_FALSE(HasLog("添加重复的SubAppId"));
    // A new machine, booted once.
    EXPECT_EQ(LuaInt("boots"), 1);
    EXPECT_EQ(LuaInt("started"), 1);
}

// The installed X says "old" and the staged X says "new" under the same address. If the catalogs
// were read before the merge, the launch would still serve "old".
TEST_F(PreloaderTest, StagedModuleUpdatesAreMergedBeforeTheirCatalogsAreRead) {
    Module("X", {{"Assets/X/x.txt", "old"}});
    Module("A", {{"Assets/MainGame/AssetsMap.bytes", "Assets/MainGame/Main.lua.bytes"},
                 {"Assets/MainGame/Main.lua.bytes", "return 1"}});
    // A complete staged update of X: its new catalog and bundle, and a record of a finished download.
    const fs::path src = Harness().Root() / "src/X2";
    WriteFile(src / "all/Assets/X/x.txt", "new");
    const fs::path staged = Harness().CachePath() / "app_temp/X";
    Orbina::Tools::BuildCatalog({src.string(), staged.string(), "X", false});
    WriteFile(staged / "app.version.json",
              R"({"IsDownloadDone":1,"VersionCode":"2.0","KeyHashs":[{"Key":"all","FileHash":"h2"}]})");
    Orbina::App::SubAppManageUtil::CheckInit();
    // X is registered for merging once its staged folder is complete, and before the preload that
    // has to pick it up.
    Orbina::App::CacheModulesCtrl::AddCacheModule("X");

    BundlePreloadingResLoader loader;
    Run(loader, App("A", R"({"Modules": ["X"]})"));
    // The merge uses up the staged folder, so a later launch does not find the same update again.
    EXPECT_FALSE(fs::exists(staged));
    ASSERT_TRUE(CatalogKit::HasCatelog("X"));
    // HasCatelog("X") would be true for the old catalog as well. Only the loaded text shows which
    // version the address now leads to.
    auto handle =
        Engine::AddressableAssets::Addressables::LoadAssetAsync<Engine::TextAsset>("Assets/X/x.txt");
    handle.WaitForCompletion();
    // The status is asserted first because the next line dereferences the result.
    ASSERT_EQ(handle.Status(), Engine::AddressableAssets::AsyncOperationStatus::Succeeded);
    EXPECT_EQ(handle.Result()->Text(), "new");
    Engine::AddressableAssets::Addressables::Release(handle);
}

// No folder was built for "Empty". Framework and Common do exist on disk, yet not even they are
// loaded: without its own catalog the launch stops before the modules and the Lua boot. Preload
// still completes, so Run() does not time out.
TEST_F(PreloaderTest, MissingCatalogIsLoggedAndNothingLoads) {
    auto app = App("Empty", R"({"Modules": ["X"]})");
    BundlePreloadingResLoader loader;
    Run(loader, app);
    const std::string path = Root("Empty").string() + "/catalog_ab.json";
    EXPECT_TRUE(HasLog("无法在路径:\"" + path + "\"找到子包的catalog文件！子包寻址资源初始化失败！",
                       Engine::LogType::Error));
    EXPECT_TRUE(CatalogKit::catalogDic().empty());
    EXPECT_FALSE(LunexManager::GetIsInit());
}

// A missing module catalog is milder than a missing sub-app catalog: the error is logged and A
// still launches.
TEST_F(PreloaderTest, MissingModuleCatalogIsLoggedAndRetained) {
    Module("A", {{"Assets/MainGame/AssetsMap.bytes", "Assets/MainGame/Main.lua.bytes"},
                 {"Assets/MainGame/Main.lua.bytes", "return 1"}});
    BundlePreloadingResLoader loader;
    Run(loader, App("A", R"({"Modules": ["Gone", "../Framework"]})"));
    EXPECT_TRUE(
        HasLog("cannot find file:" + Root("Gone").string() + "/catalog_ab.json", Engine::LogType::Error));
    // "Gone" counts as retained because the list names it, although no catalog was loaded for it.
    // "../Framework" would lead out of the V2dApp folder and is left out of the set.
    EXPECT_TRUE(CatalogKit::RetainCatalogs.count("Gone"));
    EXPECT_FALSE(CatalogKit::RetainCatalogs.count("../Framework"));
    EXPECT_TRUE(CatalogKit::HasCatelog("A"));
}

TEST_F(PreloaderTest, OptionListsAddDefaultsOnceAndToleratesNoOptions) {
    auto app = App(
        "A", R"({"AssetsMaps": ["Assets/MainGame/AssetsMap.bytes", "Assets/Extra.bytes"], "Modules": 3})");
    // The sub-app's own items come first in their order, then the defaults that are not there yet.
    // Here AssetsMap.bytes is already listed, so just "Assets/A" is appended and the result has
    // three items, not four.
    EXPECT_EQ(
        BundlePreloadingResLoader::OptionList(*app, "AssetsMaps",
                                              {"Assets/A", "Assets/MainGame/AssetsMap.bytes"}),
        (std::vector<std::string>{"Assets/MainGame/AssetsMap.bytes", "Assets/Extra.bytes", "Assets/A"}));
    // "Modules" holds the number 3, not a list, and is treated as if it were absent: the defaults
    // alone remain.
    EXPECT_EQ(BundlePreloadingResLoader::OptionList(*app, "Modules", {"Framework"}),
              (std::vector<std::string>{"Framework"}));
    EXPECT_EQ(BundlePreloadingResLoader::OptionList(*App("B", ""), "Modules", {"Common"}),
              (std::vector<std::string>{"Common"}));
}

// Neither id has a folder on disk. The bundle form would log a missing catalog for such a sub-app,
// so the lack of an error shows that the development form did not look for one.
TEST_F(PreloaderTest, DevelopmentFormSkipsTheProjectsOwnSubApps) {
    DevModePreloadingResLoader loader;
    Run(loader, App("__dev__", ""));
    Run(loader, App("Main", ""));
    EXPECT_TRUE(CatalogKit::catalogDic().empty());
    EXPECT_FALSE(HasLog("catalog", Engine::LogType::Error));
}

// Unloading a sub-app clears the running tweens; the bundle form drops the sub-app's own catalog
// (module catalogs stay), the development form the store's locators the first time only.
TEST_F(PreloaderTest, UnloadsClearTweensAndDropWhatTheirFormOwns) {
    namespace AA = Engine::AddressableAssets;
    using Tween::Tweening;
    // Both lambdas hold the shared float, so it stays alive for the tween after this helper has
    // returned.
    auto tween = [] {
        auto value = std::make_shared<float>(0.0f);
        Tweening::To([value] { return *value; }, [value](float v) { *value = v; }, 1.0f, 10.0f);
    };
    Module("A", {{"Assets/MainGame/AssetsMap.bytes", "Assets/MainGame/Main.lua.bytes"},
                 {"Assets/MainGame/Main.lua.bytes", "return 1"}});
    BundlePreloadingResLoader bundle;
    auto a = App("A", "");
    Run(bundle, a);
    tween();
    // Proves that the tween is counted as active, without which the zero after the unload would
    // say nothing.
    ASSERT_EQ(Tweening::TotalActiveTweens(), 1);
    bundle.UnloadAll(a).Wait();
    EXPECT_EQ(Tweening::TotalActiveTweens(), 0);
    EXPECT_FALSE(CatalogKit::HasCatelog("A"));
    EXPECT_TRUE(CatalogKit::HasCatelog("Framework"));
    EXPECT_TRUE(CatalogKit::HasCatelog("Common"));

    DevModePreloadingResLoader dev;
    // The store must hold something before the first development unload, or finding it empty
    // afterwards would prove nothing.
    ASSERT_FALSE(AA::Addressables::ResourceLocators().empty());
    tween();
    dev.UnloadAll(App("Main", "")).Wait();
    EXPECT_EQ(Tweening::TotalActiveTweens(), 0);
    EXPECT_TRUE(AA::Addressables::ResourceLocators().empty());
    // Later calls leave the store's locators alone.
    AA::Addressables::AddResourceLocator(std::make_shared<AA::ResourceLocationMap>("later"));
    tween();
    dev.UnloadAll(App("__dev__", "")).Wait();
    EXPECT_EQ(Tweening::TotalActiveTweens(), 0);
    EXPECT_EQ(AA::Addressables::ResourceLocators().size(), 1u);
}

} // namespace
