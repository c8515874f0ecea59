/*
 * Checks a process-wide table of asset handles, keyed by address, that sits between callers and
 * the addressables store. A load adds an entry holding its handle, its load type and the path of
 * the scene it was asked in, and later requests share or replace that entry. Initialize hooks the
 * table to the engine's scene events, which keep the active scene path current; unloading Follow
 * assets then compares each entry's path with it. Loads advance as the harness steps or when a
 * test waits, so a test can decide whether a load is still running when a scene changes.
 */
#include <gtest/gtest.h>

#include "ResourcesFixture.h"
#include "framework/resources/AddressablesManager.h"
#include "platform/engine/AudioClip.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/TextAsset.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/VideoClip.h"
#include "platform/engine/addressables/ResourceManager.h"

namespace {

using namespace Orbina::Modules::Addressable;
using Engine::AddressableAssets::Addressables;
using Engine::AddressableAssets::AsyncOperationStatus;
using Engine::AddressableAssets::MergeMode;
using Engine::AddressableAssets::ResourceManager;
using ResourcesTesting::CatalogTest;

// Addresses double as table keys and keep their case, in contrast to scene paths, which the table
// holds in lower case.
const std::string kText = "Assets/MainGame/readme.txt";
const std::string kNotes = "Assets/MainGame/notes.txt";
const std::string kLogo = "Assets/MainGame/UI/logo.png";
const std::string kSound = "Assets/MainGame/Audio/click.wav";
const std::string kMovie = "Assets/MainGame/Video/intro.mp4";
const std::string kHero = "Assets/MainGame/Hero.prefab";
const std::string kLevel = "Assets/MainGame/Scenes/Level1.scene";
// Another scene of the same name, in another folder.
const std::string kBonusLevel = "Assets/MainGame/Bonus/Level1.scene";

// Two bundles, one for assets and one for scenes. The movie needs its explicit length of 7 because
// its first byte is zero and would otherwise end the string. Exactly two assets are texts, a
// number the label test relies on.
CatalogTest::Files MainFiles() {
    return {{"main",
             {{kText, "hello"},
              {kNotes, "notes"},
              {kLogo, ResourcesTesting::Png(8, 4)},
              {kSound, ResourcesTesting::Wav(8000, 4000)},
              {kMovie, std::string("\x00\x01movie", 7)},
              {kHero, ResourcesTesting::PrefabJson("Hero")}}},
            {"scenes",
             {{kLevel, "{ \"roots\": [ " + ResourcesTesting::PrefabJson("Floor") + " ] }"},
              {kBonusLevel, "{ \"roots\": [ " + ResourcesTesting::PrefabJson("Bonus") + " ] }"}}}};
}

// Gives a borrowed pointer into the table, or null when the key has no entry. It dangles once the
// entry is released or replaced, so the tests look it up afresh after each step.
const AddressableAsset* Entry(const std::string& key) {
    const auto& table = AddressablesManager::AssetHandles();
    auto it = table.find(key);
    return it == table.end() ? nullptr : it->second.get();
}

class AddressablesManagerTest : public CatalogTest {
protected:
    // SceneA is loaded before Initialize, so no scene event announces it to the table. Entries
    // made afterwards still carry "scenea", which means Initialize has to take over the scene that
    // is already active.
    void SetUp() override {
        // The last argument ties Assets/MainGame/ to "main", the label the multi-load test asks
        // for.
        Build(MainFiles(), false, "{ \"Assets/MainGame/\": [\"main\"] }");
        for (const char* name : {"SceneA", "SceneB", "SceneC"}) {
            // The scenes are registered with an empty builder, since the tests need nothing from
            // them but their names and events.
            Engine::SceneManager::RegisterScene(name, [](Engine::Scene&) {});
        }
        Engine::SceneManager::LoadScene("SceneA");
        AddressablesManager::Initialize();
    }
    // The order matters: Initialize makes sure that the events are heard, even if the test itself
    // called ClearUp, and the final ClearUp may come only after the unload has been reported.
    // Reversed, the last scene's path would leak into the next test.
    void TearDown() override {
        // The scene mark outlives ClearUp: a scene unloaded while scenes are tracked puts back the
        // default mark a fresh process starts with.
        AddressablesManager::Initialize();
        // Loaded additively so that another scene remains when it is unloaded again.
        Engine::SceneManager::RegisterScene("Closing", [](Engine::Scene&) {});
        Engine::SceneManager::LoadScene("Closing", Engine::LoadSceneMode::Additive);
        Engine::SceneManager::UnloadSceneAsync("Closing");
        Step();
        AddressablesManager::ClearUp();
        EXPECT_EQ(AddressablesManager::ActiveScenePath(), AddressablesManager::DefaultScenePath());
        CatalogTest::TearDown();
    }

    // Finishes the loads the table knows about; handles obtained directly from the store are not
    // touched. It walks the live table, so nothing that completes here may erase the entry being
    // visited.
    static void CompleteAll() {
        for (const auto& [key, asset] : AddressablesManager::AssetHandles()) {
            if (asset->handle().IsValid()) {
                asset->handle().WaitForCompletion();
            }
        }
    }
};

// --- loads ------------------------------------------------------------------------------------

class AddressablesManagerBundleForms : public CatalogTest, public ::testing::WithParamInterface<bool> {};

// This fixture never calls Initialize, so scenes are not tracked. The parameter is handed to Build
// and picks the form of the bundles.
TEST_P(AddressablesManagerBundleForms, TypedLoadsOfEveryAssetKindThroughCatalogKeyedBundles) {
    Build(MainFiles(), GetParam());
    // Five loads of different kinds are started before the first step, so they run side by side.
    // The typed form returns a typed handle; the others return a general object that has to be
    // cast.
    auto text = AddressablesManager::LoadAssetAsync<Engine::TextAsset>(kText);
    auto texture = AddressablesManager::LoadAssetAsync(kLogo, typeid(Engine::Texture2D));
    auto sound = AddressablesManager::LoadAssetAsync(kSound, typeid(Engine::AudioClip), LoadType::Global);
    auto movie = AddressablesManager::LoadAssetAsync(kMovie, typeid(Engine::VideoClip));
    auto prefab = AddressablesManager::LoadAssetAsync(kHero, typeid(Engine::GameObject), LoadType::Manual);
    ASSERT_TRUE(Harness().StepUntil([&] {
        return text.IsDone() && texture.IsDone() && sound.IsDone() && movie.IsDone() && prefab.IsDone();
    }));
    EXPECT_EQ(text.Result()->Text(), "hello");
    EXPECT_EQ(std::dynamic_pointer_cast<Engine::Texture2D>(texture.Result())->Width(), 8);
    EXPECT_NE(std::dynamic_pointer_cast<Engine::AudioClip>(sound.Result()), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<Engine::VideoClip>(movie.Result()), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<Engine::GameObject>(prefab.Result())->Name(), "Hero");
    // Blocking forms.
    EXPECT_EQ(AddressablesManager::GetSprite(kLogo + "x"), nullptr);
    // The same address was loaded as a texture above; asked for as a sprite, it yields one whose
    // texture has the same width of 8.
    auto sprite = AddressablesManager::GetSprite(kLogo);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->Texture()->Width(), 8);
    auto notes = AddressablesManager::LoadAsset(kNotes, typeid(Engine::TextAsset));
    EXPECT_EQ(std::dynamic_pointer_cast<Engine::TextAsset>(notes)->Text(), "notes");
    // The load type given with the request is recorded in the entry, and the name is the address
    // exactly as written.
    EXPECT_EQ(Entry(kSound)->loadType(), LoadType::Global);
    EXPECT_EQ(Entry(kHero)->loadType(), LoadType::Manual);
    EXPECT_EQ(Entry(kText)->abName(), kText);
    // Without scene tracking every entry carries the default mark.
    EXPECT_EQ(Entry(kText)->scenePath(), AddressablesManager::DefaultScenePath());
}

// Runs the test once for each bundle form.
INSTANTIATE_TEST_SUITE_P(ZipAndFolder, AddressablesManagerBundleForms, ::testing::Values(false, true));

TEST_F(AddressablesManagerTest, OneHandlePerAddressWithoutFurtherReferences) {
    auto first = AddressablesManager::LoadAssetAsync<Engine::TextAsset>(kText);
    auto second = AddressablesManager::LoadAssetAsync<Engine::TextAsset>(kText);
    // An assertion on the setup: the second request must have arrived while the first was still
    // loading.
    ASSERT_FALSE(first.IsDone());
    // Both requests get the same handle and the count stays at 1. Callers therefore do not own a
    // share each, and a single unload ends the asset for everyone holding the handle.
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.ReferenceCount(), 1);
    EXPECT_EQ(AddressablesManager::AssetHandles().size(), 1u);
    Harness().StepUntil([&] { return first.IsDone(); });
    // The blocking form finds the finished entry and returns the very same object.
    EXPECT_EQ(AddressablesManager::LoadAsset(kText, typeid(Engine::TextAsset)), first.Result());

    // One call invalidates both copies, although the asset was requested twice.
    AddressablesManager::UnLoadAsset(kText);
    EXPECT_FALSE(first.IsValid());
    EXPECT_FALSE(second.IsValid());
    EXPECT_TRUE(AddressablesManager::AssetHandles().empty());
    // Unloading again (or an unknown address) is harmless.
    AddressablesManager::UnLoadAsset(kText);
    AddressablesManager::UnLoadAssets({kText, "Assets/unknown"});
}

TEST_F(AddressablesManagerTest, FailedLoadReportsThroughItsHandleAndIsReplacedByTheNextRequest) {
    const std::string missing = "Assets/MainGame/missing.txt";
    auto failed = AddressablesManager::LoadAssetAsync<Engine::TextAsset>(missing);
    failed.WaitForCompletion();
    // Has to be fatal: rethrowing requires an exception to be present, and a load that succeeded
    // would have none.
    ASSERT_EQ(failed.Status(), AsyncOperationStatus::Failed);
    try {
        std::rethrow_exception(failed.OperationException());
    } catch (const Engine::AddressableAssets::InvalidKeyException& e) {
        EXPECT_NE(e.Message().find("No asset found for the key \"" + missing + "\""), std::string::npos);
    }
    EXPECT_EQ(failed.Result(), nullptr);
    // The failure is left to the handle; the manager writes no log line naming the address.
    EXPECT_FALSE(Logged({"AddressablesManager", missing}));

    // A failed entry is not handed out again. The next request starts a new load and takes its
    // place, so the table still has one entry.
    auto again = AddressablesManager::LoadAssetAsync<Engine::TextAsset>(missing);
    EXPECT_NE(again, failed);
    EXPECT_EQ(AddressablesManager::AssetHandles().size(), 1u);
    // Compares addresses, not texts. Equal addresses mean that the entry and the new handle refer
    // to the same operation, where equal names could also come from the failed one.
    EXPECT_EQ(&Entry(missing)->handle().Internal()->DebugName(), &again.Internal()->DebugName());
}

TEST_F(AddressablesManagerTest, AnotherTypeForALoadedAddressReleasesItAndLoadsAnew) {
    auto sprite = AddressablesManager::LoadAssetAsync<Engine::Sprite>(kLogo);
    sprite.WaitForCompletion();
    // The entry holds a sprite, so it cannot serve a texture request. The cast error is logged,
    // the old handle is released, and the caller gets a fresh load instead of a failure.
    auto texture = AddressablesManager::LoadAssetAsync<Engine::Texture2D>(kLogo);
    EXPECT_FALSE(sprite.IsValid());
    EXPECT_TRUE(Logged({"类型转换错误" + kLogo + " Exception:", "InvalidCastException"}));
    EXPECT_EQ(texture.WaitForCompletion()->Width(), 8);
    // The table now holds the new handle, so further texture requests share it.
    EXPECT_EQ(Entry(kLogo)->handle(), texture);
}

TEST_F(AddressablesManagerTest, MultiLoadsAreFiledUnderTheJoinedKeys) {
    // The default merge (intersection) of two addresses finds nothing both name: a failed load,
    // whose entry the next request for the same keys replaces.
    EXPECT_TRUE(AddressablesManager::LoadAssets({kText, kNotes}, nullptr, typeid(Engine::TextAsset)).empty());
    // A copy of the handle, kept to prove that the next request returns a different one. The
    // failed entry stays in the table until then.
    const auto failed = Entry(kText + "," + kNotes)->handle();
    EXPECT_EQ(failed.Status(), AsyncOperationStatus::Failed);

    int calls = 0;
    // Called once per loaded asset, which makes the count show whether a request really loaded or
    // reused an existing handle.
    std::function<void(const std::shared_ptr<Engine::TextAsset>&)> count = [&](const auto&) {
        ++calls;
    };
    auto ab =
        AddressablesManager::LoadAssetsAsync<Engine::TextAsset>({kText, kNotes}, count, MergeMode::Union);
    // The merge mode is not part of the key: the union request lands on the entry that the failed
    // intersection left, and replaces it.
    EXPECT_NE(ab, failed);
    ab.WaitForCompletion();
    EXPECT_EQ(calls, 2);
    auto again =
        AddressablesManager::LoadAssetsAsync<Engine::TextAsset>({kText, kNotes}, count, MergeMode::Union);
    // Repeating the request returns the existing handle, so the callback passed with it does not
    // run and the count remains 2.
    EXPECT_EQ(again, ab);
    EXPECT_EQ(calls, 2);
    // The key follows the order of the addresses. Reversing them gives "notes,readme" instead of
    // "readme,notes" in terms of file names, so a second entry appears beside the first.
    auto ba =
        AddressablesManager::LoadAssetsAsync<Engine::TextAsset>({kNotes, kText}, count, MergeMode::Union);
    EXPECT_NE(ba, ab);
    EXPECT_NE(Entry(kText + "," + kNotes), nullptr);
    EXPECT_NE(Entry(kNotes + "," + kText), nullptr);
    EXPECT_EQ(AssetBundleUtility::FormatKey({"a", "b", "c"}), "a,b,c");

    // By label, untyped and blocking.
    std::vector<std::string> seen;
    // The label also covers a picture, a sound, a movie and a prefab; the requested type narrows
    // the result to the two texts. The callback has seen both by the time the blocking call
    // returns.
    auto all = AddressablesManager::LoadAssets(
        {"main"}, [&](const std::shared_ptr<Engine::Object>& o) { seen.push_back(o->Name()); },
        typeid(Engine::TextAsset), MergeMode::UseFirst);
    EXPECT_EQ(all.size(), 2u);
    EXPECT_EQ(seen.size(), 2u);
    for (const auto& o : all) {
        EXPECT_NE(std::dynamic_pointer_cast<Engine::TextAsset>(o), nullptr);
    }
}

TEST_F(AddressablesManagerTest, SceneLoadsGoStraightToTheStore) {
    // Scene handles are not filed in the table, so the asset unload calls do not apply to them.
    auto scene = AddressablesManager::LoadSceneAsync(kLevel);
    ASSERT_TRUE(Harness().StepUntil([&] { return scene.IsDone(); }));
    ASSERT_EQ(scene.Status(), AsyncOperationStatus::Succeeded);
    EXPECT_EQ(Engine::SceneManager::GetActiveScene().Name(), "Level1");
    // A scene is known by its path (a store scene's is its address), in lower case.
    EXPECT_EQ(AddressablesManager::ActiveScenePath(), "assets/maingame/scenes/level1.scene");
    EXPECT_TRUE(AddressablesManager::AssetHandles().empty());

    // The last argument holds back activation. The load finishes, yet the scene count stays at 1
    // until ActivateAsync has run; the same address may be open twice and then counts as two
    // scenes.
    auto additive = AddressablesManager::LoadSceneAsync(kLevel, Engine::LoadSceneMode::Additive, false);
    ASSERT_TRUE(Harness().StepUntil([&] { return additive.IsDone(); }));
    EXPECT_EQ(Engine::SceneManager::SceneCount(), 1);
    auto activate = additive.Result().ActivateAsync();
    ASSERT_TRUE(Harness().StepUntil([&] { return activate->IsDone(); }));
    EXPECT_EQ(Engine::SceneManager::SceneCount(), 2);
}

// --- release rules --------------------------------------------------------------------------

// Two scenes of one name are two scenes: the Follow assets of the first go once the second is
// active.
TEST_F(AddressablesManagerTest, FollowAssetsGoWithTheirScenesPathNotItsName) {
    // Opens a scene and waits until it is active. A failed ASSERT in here leaves just the lambda,
    // not the test. The check on the name confirms that both scenes are called "Level1", without
    // which the test would prove nothing.
    auto open = [&](const std::string& address) {
        auto scene = AddressablesManager::LoadSceneAsync(address);
        ASSERT_TRUE(Harness().StepUntil([&] { return scene.IsDone(); }));
        ASSERT_EQ(scene.Status(), AsyncOperationStatus::Succeeded);
        ASSERT_EQ(Engine::SceneManager::GetActiveScene().Name(), "Level1");
    };
    open(kLevel);
    auto text = AddressablesManager::LoadAssetAsync<Engine::TextAsset>(kText);
    // The load is completed first because a running one would be spared by the unload below.
    CompleteAll();
    EXPECT_EQ(Entry(kText)->scenePath(), "assets/maingame/scenes/level1.scene");
    open(kBonusLevel);
    // The names are equal, so the path is what tells the table that the scene has changed and that
    // the text belongs to the former one.
    EXPECT_EQ(AddressablesManager::ActiveScenePath(), "assets/maingame/bonus/level1.scene");
    AddressablesManager::UnloadFollowSceneAssets();
    EXPECT_FALSE(text.IsValid());
    EXPECT_EQ(Entry(kText), nullptr);
}

TEST_F(AddressablesManagerTest, FollowManualAndGlobalAcrossSceneChanges) {
    // One asset per load type, completed before the first scene change so that a running load does
    // not blur the result.
    auto follow = AddressablesManager::LoadAssetAsync<Engine::TextAsset>(kText, LoadType::Follow);
    auto manual = AddressablesManager::LoadAssetAsync<Engine::TextAsset>(kNotes, LoadType::Manual);
    auto global = AddressablesManager::LoadAssetAsync<Engine::Texture2D>(kLogo, LoadType::Global);
    CompleteAll();
    EXPECT_EQ(Entry(kText)->scenePath(), "scenea");

    // Still in the scene they belong to: nothing goes.
    AddressablesManager::UnloadFollowSceneAssets();
    EXPECT_EQ(AddressablesManager::AssetHandles().size(), 3u);

    Engine::SceneManager::LoadScene("SceneB");
    EXPECT_EQ(AddressablesManager::ActiveScenePath(), "sceneb");
    // Follow assets of the scene left behind go; Manual and Global ones are not affected by the
    // change.
    AddressablesManager::UnloadFollowSceneAssets();
    EXPECT_FALSE(follow.IsValid());
    EXPECT_TRUE(manual.IsValid());
    EXPECT_TRUE(global.IsValid());

    AddressablesManager::UnloadManualAssets();
    EXPECT_FALSE(manual.IsValid());
    EXPECT_TRUE(global.IsValid());
    // No Follow entry is left at this point, so the call must do nothing, and above all must not
    // touch the Global asset.
    AddressablesManager::UnloadAssets(LoadType::Follow);
    EXPECT_TRUE(global.IsValid());

    // Ignores load types, and so releases what the previous calls left in place.
    AddressablesManager::UnloadAllAsset();
    EXPECT_FALSE(global.IsValid());
    EXPECT_TRUE(AddressablesManager::AssetHandles().empty());
}

TEST_F(AddressablesManagerTest, ARequestInTheNewSceneMakesTheAssetThatScenes) {
    auto text = AddressablesManager::LoadAssetAsync<Engine::TextAsset>(kText);
    CompleteAll();
    Engine::SceneManager::LoadScene("SceneB");
    // The returned handle is not needed; the request itself moves the entry from "scenea" to
    // "sceneb". The following unload therefore finds the asset in its current scene and keeps it.
    AddressablesManager::LoadAssetAsync<Engine::TextAsset>(kText);
    EXPECT_EQ(Entry(kText)->scenePath(), "sceneb");
    AddressablesManager::UnloadFollowSceneAssets();
    EXPECT_TRUE(text.IsValid());
    // Asking for it again does not change its load type.
    AddressablesManager::LoadAssetAsync<Engine::TextAsset>(kText, LoadType::Global);
    // The first request fixed the load type as Follow. A caller that later asks for Global does
    // not protect the asset from the next scene change.
    EXPECT_EQ(Entry(kText)->loadType(), LoadType::Follow);
}

TEST_F(AddressablesManagerTest, AssetsAskedForBetweenScenesJoinTheNextScene) {
    Engine::AddressableAssets::AsyncOperationHandle<Engine::TextAsset> between;
    // Runs while SceneA is already gone and SceneB is not yet active. The manager subscribed
    // earlier, in Initialize, and has put back the default mark by then. The delegate is kept in a
    // variable so that the same one can be removed; it refers to locals of this test.
    Runtime::Delegate<void(Engine::Scene)> onUnloaded([&](Engine::Scene) {
        between = AddressablesManager::LoadAssetAsync<Engine::TextAsset>(kText);
        EXPECT_EQ(Entry(kText)->scenePath(), AddressablesManager::DefaultScenePath());
    });
    Engine::SceneManager::SceneUnloaded().Add(onUnloaded);
    Engine::SceneManager::LoadScene("SceneB");
    Engine::SceneManager::SceneUnloaded().Remove(onUnloaded);
    EXPECT_EQ(AddressablesManager::DefaultScenePath(), "defaultscenepath");
    // When SceneB became active, the entry with the default mark was given its path. Without that
    // step the unload below would release an asset that was requested for the new scene.
    EXPECT_EQ(Entry(kText)->scenePath(), "sceneb");
    CompleteAll();
    AddressablesManager::UnloadFollowSceneAssets();
    EXPECT_TRUE(between.IsValid());
    EXPECT_TRUE(HasLog("OnSceneUnloaded: SceneA"));
    EXPECT_TRUE(HasLog("OnActiveSceneChangedSceneA   newScene:SceneB"));
}

TEST_F(AddressablesManagerTest, AFollowLoadStillRunningWhenTheNextSceneArrivesKeepsItsScene) {
    auto text = AddressablesManager::LoadAssetAsync<Engine::TextAsset>(kText);
    // The test depends on the load still running during the scene change; a finished one would be
    // covered by the other tests.
    ASSERT_FALSE(text.IsDone());
    Engine::SceneManager::LoadScene("SceneB");
    // Only entries with the default mark join the new scene. This one already belongs to "scenea"
    // and keeps that path, even though its load has not finished.
    EXPECT_EQ(Entry(kText)->scenePath(), "scenea");
    // Still loading: it stays for a later unload.
    AddressablesManager::UnloadFollowSceneAssets();
    EXPECT_TRUE(text.IsValid());
    // Once loaded it goes with the scene it was asked in.
    CompleteAll();
    // The same call that spared the asset before releases it now; the difference is that its load
    // has completed.
    AddressablesManager::UnloadFollowSceneAssets();
    EXPECT_FALSE(text.IsValid());
    EXPECT_EQ(Entry(kText), nullptr);
}

TEST_F(AddressablesManagerTest, AFollowAssetOfAnotherSceneStaysWhileItsLoadRuns) {
    // An additive scene leaves SceneA active, so the request below is made in SceneA.
    Engine::SceneManager::LoadScene("SceneC", Engine::LoadSceneMode::Additive);
    auto running = AddressablesManager::LoadAssetAsync<Engine::TextAsset>(kNotes);
    ASSERT_FALSE(running.IsDone());
    // The engine reports the additive scene unloaded (within this frame, before the load advances):
    // no scene is active for the table now.
    Engine::SceneManager::SceneUnloaded().Raise(Engine::SceneManager::GetSceneByName("SceneC"));
    ASSERT_EQ(AddressablesManager::ActiveScenePath(), AddressablesManager::DefaultScenePath());

    // A mismatch in scene alone is not enough: the entry stays while it loads, and the second
    // call, after the wait, releases it.
    AddressablesManager::UnloadFollowSceneAssets();
    EXPECT_TRUE(running.IsValid());
    running.WaitForCompletion();
    AddressablesManager::UnloadFollowSceneAssets();
    EXPECT_FALSE(running.IsValid());
}

TEST_F(AddressablesManagerTest, InitializeTwiceKeepsOneSubscriptionPerHook) {
    // SetUp has already called it once. A second subscription would run each handler twice and
    // show up as doubled log lines.
    AddressablesManager::Initialize();
    Engine::SceneManager::LoadScene("SceneB");
    int changed = 0;
    int unloaded = 0;
    for (const auto& line : Log()) {
        // Each handler writes one line per event, so the number of lines naming SceneA equals the
        // number of subscriptions.
        changed += line.message.find("OnActiveSceneChangedSceneA") != std::string::npos ? 1 : 0;
        unloaded += line.message.find("OnSceneUnloaded: SceneA") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(unloaded, 1);

    // After ClearUp nothing follows the scenes any more.
    AddressablesManager::ClearUp();
    // SceneC becomes the engine's active scene, but the path stays at "sceneb": ClearUp ends the
    // tracking and leaves the last value standing.
    Engine::SceneManager::LoadScene("SceneC");
    EXPECT_EQ(AddressablesManager::ActiveScenePath(), "sceneb");
}

TEST_F(AddressablesManagerTest, OperationListingAndCompleteRelease) {
    // Requested from the store directly, so the manager's table has no entry for them. Unlike
    // requests through the manager, each adds a reference, giving a count of 2.
    auto direct = Addressables::LoadAssetAsync<Engine::TextAsset>(kText);
    auto shared = Addressables::LoadAssetAsync<Engine::TextAsset>(kText);
    EXPECT_EQ(direct.ReferenceCount(), 2);
    // The listing covers operations of the store, including those that the manager did not start.
    auto listed = AddressablesManager::GetAllAsyncOperationHandles();
    EXPECT_NE(std::find(listed.begin(), listed.end(), direct), listed.end());

    // Releases the operation completely, whatever its count: one handle is passed in, and the
    // other becomes invalid too. As nothing has stepped the load yet, the release also logs a
    // warning.
    AddressablesManager::ReleaseAsyncOperationHandles({direct});
    EXPECT_FALSE(direct.IsValid());
    EXPECT_FALSE(shared.IsValid());
    EXPECT_TRUE(
        HasLog("AsyncOperationHandle not completed yet. Releasing anyway!", Engine::LogType::Warning));
    // Fetched again because the earlier list is a copy and would not show the removal.
    listed = AddressablesManager::GetAllAsyncOperationHandles();
    EXPECT_EQ(std::find(listed.begin(), listed.end(), direct), listed.end());
}

} // namespace
