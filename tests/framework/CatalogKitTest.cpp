// The catalog registry over real catalogs written by the bundle tool, and the store's key
// transform it installs.

#include "framework/addressable/CatalogKit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../../tools/bundle-tool/BundleTool.h"
#include "framework/package/TessaloomLoader.h"
#include "platform/engine/Application.h"
#include "platform/engine/TextAsset.h"
#include "platform/engine/addressables/Addressables.h"
#include "platform/engine/addressables/ContentCatalogData.h"
#include "platform/engine/addressables/ResourceManager.h"
#include "platform/runtime/Exceptions.h"
#include "subapps/core/SubAppManageUtil.h"
#include "support/EngineHarness.h"

namespace {

namespace fs = std::filesystem;
namespace AA = Engine::AddressableAssets;
using Orbina::Modules::Addressable::AddressablesIdTransformer;
using Orbina::Modules::Addressable::CatalogKit;

// Missing parent folders are made first, because an ofstream cannot create them. The stream is a
// temporary, so the file is flushed and closed when the statement ends and can be read straight
// away. A failed write is not reported here; it shows up later as a failing expectation.
void WriteFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Reads byte for byte in binary mode. A file that cannot be opened gives an empty string, not an
// error.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes a bundle location by hand in which only the internal id varies, so the transform can be
// asked about ids that no catalog contains.
AA::ResourceLocation Bundle(const std::string& internalId) {
    return AA::ResourceLocation(internalId, "AssetBundleProvider", "x.bundle", "AssetBundle", {},
                                std::make_shared<AA::AssetBundleRequestOptions>());
}

class CatalogKitTest : public Orbina::Testing::EngineTest {
protected:
    // The registry and the transformer are reached through static calls, so what they hold
    // outlives a test. Both are cleared before Initialize installs the transform, and again in
    // TearDown, so that no test sees another's catalogs.
    void SetUp() override {
        CatalogKit::Reset();
        AddressablesIdTransformer::Reset();
        CatalogKit::Initialize();
    }
    void TearDown() override {
        CatalogKit::Reset();
        AddressablesIdTransformer::Reset();
    }

    // A module folder under persistent data with one bundle per name, each holding one text asset
    // "Assets/<id>/<bundle>.txt" whose text is "<id>:<bundle>".
    fs::path Module(const std::string& id, const std::vector<std::string>& bundles) {
        // For Module("Main", {"ui"}) this gives the file src/Main/ui/Assets/Main/ui.txt with the
        // text "Main:ui". The folder below the id becomes the bundle and the path below that the
        // address, "Assets/Main/ui.txt".
        const fs::path src = Harness().Root() / "src" / id;
        for (const auto& b : bundles) {
            WriteFile(src / b / "Assets" / id / (b + ".txt"), id + ":" + b);
        }
        const fs::path out = Harness().PersistentPath() / "V2dApp" / id;
        Orbina::Tools::BuildCatalog({src.string(), out.string(), id, false});
        return out;
    }

    // Reads the result without stepping a frame, unlike the tests that use LoadCatalogAsync. An
    // exception from the load passes through here to the caller, which the EXPECT_THROW on a bad
    // catalog relies on.
    std::shared_ptr<AA::ResourceLocationMap> Load(const fs::path& folder, const std::string& id) {
        auto task = CatalogKit::LoadCatalog((folder / "catalog_ab.json").string(), id);
        return task.Result();
    }

    // A failed load gives "", which cannot be mistaken for a loaded asset because the texts these
    // tests write are never empty. The text is copied into a string before the release, since the
    // asset may be gone once its handle is released.
    std::string LoadText(const std::string& address) {
        auto handle = AA::Addressables::LoadAssetAsync<Engine::TextAsset>(address);
        handle.WaitForCompletion();
        std::string text =
            handle.Status() == AA::AsyncOperationStatus::Succeeded ? handle.Result()->Text() : "";
        AA::Addressables::Release(handle);
        return text;
    }
};

TEST_F(CatalogKitTest, RegisteredCatalogResolvesItsBundlesUnderItsFolder) {
    const auto main = Module("Main", {"ui"});
    ASSERT_TRUE(Load(main, "Main"));
    EXPECT_TRUE(CatalogKit::HasCatelog("Main"));
    EXPECT_EQ(CatalogKit::LoadPath("Main"), main.string());
    EXPECT_EQ(LoadText("Assets/Main/ui.txt"), "Main:ui");
    // The part between the hash signs picks the registered catalog and is replaced by that
    // catalog's folder: "#Main#/ui.bundle" becomes the folder of "Main" followed by "/ui.bundle".
    EXPECT_EQ(AA::ResourceManager::TransformInternalId(Bundle("#Main#/ui.bundle")),
              main.string() + "/ui.bundle");

    EXPECT_TRUE(CatalogKit::RemoveCatalog("Main"));
    // Removal reports whether there was something to remove, so a second call for the same id
    // gives false.
    EXPECT_FALSE(CatalogKit::RemoveCatalog("Main"));
    EXPECT_FALSE(CatalogKit::HasCatelog("Main"));
    // The address must be gone from the store too, not just from the registry.
    EXPECT_EQ(LoadText("Assets/Main/ui.txt"), "");
}

TEST_F(CatalogKitTest, LocationsThatAreNotRegisteredBundlesKeepTheirId) {
    Load(Module("Main", {"ui"}), "Main");
    // No catalog is registered as "Other", so the id comes back unchanged instead of failing.
    EXPECT_EQ(AA::ResourceManager::TransformInternalId(Bundle("#Other#/ui.bundle")), "#Other#/ui.bundle");
    // Here the prefix is that of a registered catalog, but the location is an asset and not a
    // bundle, so its id is left alone as well.
    const AA::ResourceLocation asset("#Main#/a.txt", "BundledAssetProvider", "a", "TextAsset");
    EXPECT_EQ(AA::ResourceManager::TransformInternalId(asset), "#Main#/a.txt");
}

TEST_F(CatalogKitTest, ABundleIdLeadingOutOfItsFolderIsRefused) {
    Load(Module("Main", {"ui"}), "Main");
    // The second id goes down one folder and up two, which ends beside the folder of "Main". The
    // third shows that backslashes count as separators. The last two name no file inside the
    // folder at all, which is refused in the same way.
    for (const char* id : {"#Main#/../Other/ui.bundle", "#Main#/a/../../x.bundle", "#Main#\\..\\x.bundle",
                           "#Main#..", "#Main#"}) {
        EXPECT_THROW(AA::ResourceManager::TransformInternalId(Bundle(id)),
                     Runtime::UnauthorizedAccessException)
            << id;
    }
}

TEST_F(CatalogKitTest, ACatalogNamingAnAbsoluteOrEscapingBundleIsNotRegistered) {
    const auto folder = Module("Evil", {"ui"});
    // Each round below edits a catalog parsed from this untouched text, so one round's bad id does
    // not carry over into the next.
    const std::string original = ReadFile(folder / "catalog_ab.json");
    // Three ways to miss the folder: an absolute path, a proper prefix followed by a climb out of
    // it, and a name without any prefix.
    for (const std::string bad : {"/etc", "#Evil#/../../escape.bundle", "plain.bundle"}) {
        auto catalog = AA::ContentCatalogData::FromJson(original);
        for (const auto& e : catalog->Entries) {
            // Entries that carry data are the bundles. An entry's InternalId is an index into the
            // catalog's InternalIds table, so the text is replaced there and the entry itself
            // stays as it is.
            if (e.Data) {
                catalog->InternalIds.at(static_cast<std::size_t>(e.InternalId)) = bad;
            }
        }
        WriteFile(folder / "catalog_ab.json", catalog->ToJson());
        EXPECT_THROW(Load(folder, "Evil"), Runtime::UnauthorizedAccessException) << bad;
        EXPECT_FALSE(CatalogKit::HasCatelog("Evil"));
        // A refused catalog must leave no locator behind, or its addresses could still be resolved
        // through the store.
        EXPECT_TRUE(AA::Addressables::ResourceLocators().empty());
        // Read by the store (a staged module's catalog): warned, and its locator leaves the store.
        Harness().ClearLog();
        // The same file by the asynchronous road: the failure ends in a null result and a warning,
        // where the direct load throws.
        auto task = CatalogKit::LoadCatalogAsync((folder / "catalog_ab.json").string(), "Evil");
        ASSERT_TRUE(Harness().StepUntil([&] { return task.IsCompleted(); })) << bad;
        EXPECT_EQ(task.Result(), nullptr) << bad;
        EXPECT_FALSE(CatalogKit::HasCatelog("Evil"));
        EXPECT_TRUE(AA::Addressables::ResourceLocators().empty()) << bad;
        EXPECT_TRUE(HasLog("which is not a file inside a catalog's folder", Engine::LogType::Warning)) << bad;
    }
}

TEST_F(CatalogKitTest, CommonFrameworkBundlesAreKeyedUnderFramework) {
    const auto common = Module("Common", {"framework_ui", "module_a", "v2d_b", "shared"});
    auto locator = Load(common, "Common");
    ASSERT_TRUE(locator);
    std::vector<std::string> ids;
    for (const auto& [key, locations] : locator->Locations()) {
        for (const auto& l : locations) {
            if (l->Data()) {
                // Keeps the id up to the first underscore after the slash, so
                // "#Framework#/framework_ui" is cut to "#Framework#/framework". Starting the
                // search at the slash keeps the folder part out of it.
                ids.push_back(
                    l->InternalId().substr(0, l->InternalId().find('_', l->InternalId().find('/'))));
            }
        }
    }
    // A location can be listed under more than one key, so duplicates are dropped. Sorting comes
    // first because unique removes only neighbours, and because the comparison needs a fixed
    // order.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"#Common#/shared", "#Framework#/framework", "#Framework#/module",
                                             "#Framework#/v2d"}));
}

TEST_F(CatalogKitTest, CommonBundlesMissingFromThePackageResolveUnderFramework) {
    // The installed package: Common's and Framework's catalogs, a bundle file only Common has and
    // one only Framework has.
    const fs::path stage = Harness().Root() / "apk";
    for (auto [id, folder] :
         {std::pair{"Common", "V2dApp/Common"}, std::pair{"Framework", "V2dFramework/Framework"}}) {
        const fs::path src = Harness().Root() / "src" / id;
        // Both packages get a bundle made from a folder called "shared", so the last two
        // expectations also show that each address is served from its own package.
        WriteFile(src / "shared" / "Assets" / id / "a.txt", id);
        Orbina::Tools::BuildCatalog({src.string(), (stage / "assets" / folder).string(), id, false});
    }
    // These two files are in no catalog and their content does not matter; what counts is which
    // folder of the package holds them.
    WriteFile(stage / "assets/V2dApp/Common/common_only.bundle", "c");
    WriteFile(stage / "assets/V2dFramework/Framework/ui_main.bundle", "f");
    const fs::path apk = Harness().PackagePath() / "base.apk";
    fs::create_directories(apk.parent_path());
    // Zipping from inside the stage folder makes the entry names start with "assets/", which the
    // "!/assets" at the end of the package path below depends on. The test needs a zip program on
    // the machine.
    ASSERT_EQ(std::system(("cd '" + stage.string() + "' && zip -q -r '" + apk.string() + "' .").c_str()), 0);
    Engine::Application::SetDataPath(apk.string());
    Engine::Application::SetPackageDataPath("jar:file://" + apk.string() + "!/assets");
    Orbina::StreamingAssets::TessaloomLoader::ReInitialize();
    Orbina::App::SubAppManageUtil::CheckInit();

    const std::string package = Engine::Application::PackageDataPath();
    const std::string common = package + "/V2dApp/Common";
    const std::string framework = package + "/V2dFramework/Framework";
    ASSERT_TRUE(CatalogKit::LoadCatalog(common + "/catalog_ab.json", "Common", true).Result());
    auto transform = [](const std::string& id) {
        return AA::ResourceManager::TransformInternalId(Bundle(id));
    };
    // Without a Framework catalog there is nothing to fall back to.
    EXPECT_EQ(transform("#Common#/ui_main.bundle"), common + "/ui_main.bundle");
    ASSERT_TRUE(CatalogKit::LoadCatalog(framework + "/catalog_ab.json", "Framework", true).Result());
    // The same id as two lines above, now with another answer: the file is absent from Common's
    // folder and present in Framework's, whose catalog is registered by now.
    EXPECT_EQ(transform("#Common#/ui_main.bundle"), framework + "/ui_main.bundle");
    EXPECT_EQ(transform("#Common#/common_only.bundle"), common + "/common_only.bundle");
    // When neither folder has the file, the path stays under Common, the catalog the id names.
    EXPECT_EQ(transform("#Common#/neither.bundle"), common + "/neither.bundle");
    EXPECT_EQ(LoadText("Assets/Common/a.txt"), "Common");
    EXPECT_EQ(LoadText("Assets/Framework/a.txt"), "Framework");
}

TEST_F(CatalogKitTest, ASecondLoadUnderTheSameIdIsWarnedAndKeepsTheFirst) {
    const auto main = Module("Main", {"ui"});
    auto first = Load(main, "Main");
    EXPECT_EQ(Load(main, "Main"), nullptr);
    EXPECT_TRUE(HasLog("添加重复的SubAppId: Main", Engine::LogType::Warning));
    // The refused load must not have replaced the entry: it is still the very locator that the
    // first load returned.
    EXPECT_EQ(CatalogKit::catalogDic().at("Main"), first);
    // The result is taken without stepping frames, so the refusal of a duplicate cannot wait for a
    // read that needs them.
    EXPECT_EQ(CatalogKit::LoadCatalogAsync((main / "catalog_ab.json").string(), "Main").Result(), nullptr);
}

TEST_F(CatalogKitTest, StoreReadCatalogRegistersOrWarns) {
    const auto main = Module("Main", {"ui"});
    auto task = CatalogKit::LoadCatalogAsync((main / "catalog_ab.json").string(), "Main");
    ASSERT_TRUE(Harness().StepUntil([&] { return task.IsCompleted(); }));
    EXPECT_TRUE(task.Result());
    EXPECT_TRUE(CatalogKit::HasCatelog("Main"));

    auto missing = CatalogKit::LoadCatalogAsync((main / "none.json").string(), "Gone");
    ASSERT_TRUE(Harness().StepUntil([&] { return missing.IsCompleted(); }));
    EXPECT_EQ(missing.Result(), nullptr);
    EXPECT_FALSE(CatalogKit::HasCatelog("Gone"));
    // Exactly one warning in the whole test, which also proves that the successful load above
    // logged none.
    EXPECT_EQ(Harness().CountLog(Engine::LogType::Warning), 1);
}

TEST_F(CatalogKitTest, ACatalogReadFromAFileUrlIsRegisteredUnderAThreeSlashFolder) {
    const auto main = Module("Main", {"ui"});
    ASSERT_EQ(main.string().front(), '/');
    for (const std::string& url : {"file://" + main.string(), "file:" + main.string()}) {
        auto task = CatalogKit::LoadCatalogAsync(url + "/catalog_ab.json", "Main");
        ASSERT_TRUE(Harness().StepUntil([&] { return task.IsCompleted(); })) << url;
        ASSERT_TRUE(task.Result()) << url;
        EXPECT_EQ(CatalogKit::LoadPath("Main"), "file://" + main.string()) << url;
        // Without the removal the second round would be refused as a duplicate of "Main".
        EXPECT_TRUE(CatalogKit::RemoveCatalog("Main"));
    }
}

TEST_F(CatalogKitTest, AReplacedHookIsReportedAndInstalledAgain) {
    // Takes the place of the transform that SetUp installed, returning each id as it is. The next
    // Initialize has to notice this.
    AA::Addressables::SetInternalIdTransformFunc(
        AA::InternalIdTransform([](const AA::ResourceLocation& l) { return l.InternalId(); }));
    Load(Module("Main", {"ui"}), "Main");
    CatalogKit::Initialize();
    EXPECT_TRUE(HasLog("被复写，请检查代码！", Engine::LogType::Error));
    // An unchanged id would mean that the replacement above is still in force.
    EXPECT_NE(AA::ResourceManager::TransformInternalId(Bundle("#Main#/ui.bundle")), "#Main#/ui.bundle");
}

} // namespace
