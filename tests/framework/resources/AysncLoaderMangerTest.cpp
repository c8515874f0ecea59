/*
 * Drives the loader manager against a small catalog built for the test: typed single loads,
 * batches of Lua scripts, the script cache, and giving all of these back. A test typically starts
 * loads through the manager, steps frames until its running work has drained, and then looks at
 * results, cache entries and reference counts. Results arrive only through those steps, so the
 * order of starting, stepping and checking matters. Ownership is checked through the store's live
 * operations: an asset with no live operation behind it has been given back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "ResourcesFixture.h"
#include "framework/resources/AysncLoaderManger.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Sprite.h"
#include "platform/engine/TextAsset.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/addressables/ResourceManager.h"

namespace {

using namespace Orbina::Modules::Addressable::AsyncLoader;
using Engine::AddressableAssets::Addressables;
using Engine::AddressableAssets::ResourceManager;
using ResourcesTesting::CatalogTest;

// A and B lie under Assets/GameEngine and C under Assets/MainGame, so clearing by the prefix
// "Assets/MainGame" takes C and leaves the other two.
const std::string kA = "Assets/GameEngine/Framework/LuaScripts/A.lua.bytes";
const std::string kB = "Assets/GameEngine/Framework/LuaScripts/B.lua.bytes";
const std::string kC = "Assets/MainGame/C.lua.bytes";
const std::string kText = "Assets/MainGame/readme.txt";
const std::string kLogo = "Assets/MainGame/UI/logo.png";
const std::string kHero = "Assets/MainGame/Hero.prefab";

class AysncLoaderMangerTest : public CatalogTest {
protected:
    void SetUp() override {
        Build({{"main",
                {{kA, "return 'a'"},
                 {kB, "return 'b'"},
                 {kC, "return 'c'"},
                 {kText, "hello"},
                 {kLogo, ResourcesTesting::Png(4, 2)},
                 {kHero, ResourcesTesting::PrefabJson("Hero")}}}});
        manager = AysncLoaderManger::Instance();
        // Loads advance only once Initialize has started the per-frame step;
        // DisposeStopsThePerFrameStep shows a load standing still until it is run again.
        Run(manager->Initialize());
    }
    // The manager is the process's: its caches go with the test.
    void TearDown() override {
        // The fixture's own reference goes first, so that it doesn't keep the manager alive beyond
        // Release. Both happen before the base class tears down the catalog.
        manager.reset();
        AysncLoaderManger::Release();
        CatalogTest::TearDown();
    }

    // The live store operation that yielded the object, or null.
    static std::shared_ptr<Engine::AddressableAssets::OperationBase>
    OperationOf(const std::shared_ptr<Engine::Object>& asset) {
        // Matches by object identity, not by address or content. A null asset would therefore
        // match a live operation whose result object is null.
        for (const auto& handle : ResourceManager::LiveOperations()) {
            if (handle.Internal()->ResultObject() == asset) {
                return handle.Internal();
            }
        }
        return nullptr;
    }

    // Callers wrap this in ASSERT_TRUE, because the checks after it read results that exist only
    // once the condition holds.
    bool StepUntil(const std::function<bool()>& done, int frames = 60) {
        return Harness().StepUntil(done, frames);
    }

    std::shared_ptr<AysncLoaderManger> manager;
};

TEST_F(AysncLoaderMangerTest, SingleLoadsDeliverTypedAssetsIntoTheLoadedAssetList) {
    auto text = manager->LoadAssetAsync(kText, typeid(Engine::TextAsset));
    // One address loaded as two types gives two separate loads, hence four entries in the list
    // below for three addresses.
    auto texture = manager->LoadAssetAsync(kLogo, typeid(Engine::Texture2D));
    auto sprite = manager->LoadAssetAsync(kLogo, typeid(Engine::Sprite));
    auto prefab = manager->LoadAssetAsync(kHero, typeid(int)); // any other type: a scene-object template
    EXPECT_TRUE(manager->IsProsessRunning());
    // No frame has been stepped since the loads began, so none can have ended yet.
    EXPECT_FALSE(text->isDone());
    EXPECT_EQ(text->progress(), 0.0f);

    ASSERT_TRUE(StepUntil([&] { return !manager->IsProsessRunning(); }));
    EXPECT_EQ(std::dynamic_pointer_cast<Engine::TextAsset>(text->asset)->Text(), "hello");
    EXPECT_EQ(std::dynamic_pointer_cast<Engine::Texture2D>(texture->asset)->Width(), 4);
    EXPECT_NE(std::dynamic_pointer_cast<Engine::Sprite>(sprite->asset), nullptr);
    auto hero = std::dynamic_pointer_cast<Engine::GameObject>(prefab->asset);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->Name(), "Hero");
    EXPECT_EQ(text->progress(), 1.0f);
    EXPECT_EQ(manager->assetsCaching().size(), 4u);

    // The list owns the loads: clearing it gives them back to the store.
    manager->ClearAssetsCache();
    EXPECT_TRUE(manager->assetsCaching().empty());
    for (const auto& loader : {text, texture, sprite, prefab}) {
        EXPECT_EQ(OperationOf(loader->asset), nullptr);
    }
}

// A failed load still ends: isDone turns true with a null asset, and nothing enters the list.
// Whoever waits on isDone has to check the asset as well.
TEST_F(AysncLoaderMangerTest, FailedLoadIsLoggedAndEndsWithoutAsset) {
    auto loader = manager->LoadAssetAsync("Assets/MainGame/missing.txt", typeid(Engine::TextAsset));
    ASSERT_TRUE(StepUntil([&] { return loader->isDone(); }));
    EXPECT_EQ(loader->asset, nullptr);
    EXPECT_TRUE(manager->assetsCaching().empty());
    EXPECT_FALSE(manager->IsProsessRunning());
    EXPECT_TRUE(Logged({"Load asset:Assets/MainGame/missing.txt error: Failed"}));
}

TEST_F(AysncLoaderMangerTest, LoadAssetsAsyncAnswersOneLoaderPerAddressInOrder) {
    EXPECT_TRUE(manager->LoadAssetsAsync({}, typeid(Engine::TextAsset)).empty());
    // The addresses are deliberately not in sorted order, so loaders answered by path order
    // instead of call order would fail the checks below.
    auto loaders = manager->LoadAssetsAsync({kC, kA, kB}, typeid(Engine::TextAsset));
    ASSERT_EQ(loaders.size(), 3u);
    ASSERT_TRUE(StepUntil([&] { return !manager->IsProsessRunning(); }));
    const std::vector<std::string> expected{"return 'c'", "return 'a'", "return 'b'"};
    for (std::size_t i = 0; i < loaders.size(); ++i) {
        EXPECT_EQ(std::dynamic_pointer_cast<Engine::TextAsset>(loaders[i]->asset)->Text(), expected[i]);
        EXPECT_EQ(std::dynamic_pointer_cast<AddressablesAsyncLoader>(loaders[i])->AddressPath(),
                  std::vector<std::string>({kC, kA, kB})[i]);
    }
}

TEST_F(AysncLoaderMangerTest, ALoaderGoesBackToItsPoolOnceAndNeverWhileItRuns) {
    // Bound by reference, so the size checks below see the pool as it is at that moment.
    auto& pool = AddressablesAsyncLoader::pool();
    auto first = std::dynamic_pointer_cast<AddressablesAsyncLoader>(
        manager->LoadAssetAsync(kA, typeid(Engine::TextAsset)));
    // The number stays with the loader object through reuse: the second loader gets the next one,
    // and the first still shows this one when it comes back out of the pool.
    const int firstSequence = first->Sequence();

    // Disposed while its load runs: it stays out of the pool, so the next load gets another loader.
    first->Dispose();
    // A repeated Dispose must not queue the loader twice, or two later loads would be handed the
    // same object.
    first->Dispose();
    EXPECT_TRUE(pool.empty());
    auto second = std::dynamic_pointer_cast<AddressablesAsyncLoader>(
        manager->LoadAssetAsync(kB, typeid(Engine::TextAsset)));
    EXPECT_NE(second, first);
    EXPECT_EQ(second->Sequence(), firstSequence + 1);

    // Once the manager lets go of it, it is in the pool exactly once.
    ASSERT_TRUE(StepUntil([&] { return !manager->IsProsessRunning(); }));
    // Only the first loader is in the pool: its early Dispose takes effect now that its load has
    // ended. The second has ended too but hasn't been disposed, so it stays out.
    EXPECT_EQ(pool.size(), 1u);
    second->Dispose();
    second->Dispose();
    EXPECT_EQ(pool.size(), 2u);

    // Loaders leave the pool in the order they entered it, the first before the second.
    auto reused = manager->LoadAssetAsync(kC, typeid(Engine::TextAsset));
    auto reusedAgain = manager->LoadAssetAsync(kC, typeid(Engine::TextAsset));
    EXPECT_EQ(reused, first);
    EXPECT_EQ(reusedAgain, second);
    EXPECT_EQ(std::dynamic_pointer_cast<AddressablesAsyncLoader>(reused)->Sequence(), firstSequence);
    EXPECT_TRUE(pool.empty());
}

TEST_F(AysncLoaderMangerTest, LuaBatchFromCrlfAssetMapFillsTheCache) {
    // An asset map written with CRLF ends: the carriage returns leave the paths; a path listed
    // twice is loaded once.
    const std::string map = kA + "\r\n" + kB + "\r\n\r\n" + kA + "\r\n";
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Splits at the line feeds only, leaving the carriage returns for the manager to remove. The
    // four pieces are "A\r", "B\r", "\r" and "A\r"; the last pass starts at map.size(), finds an
    // empty rest and adds nothing.
    while (start <= map.size()) {
        auto end = map.find('\n', start);
        if (end == std::string::npos) {
            end = map.size();
        }
        if (end > start) {
            lines.push_back(map.substr(start, end - start));
        }
        start = end + 1;
    }
    auto batch = manager->LoadLuaAsync(lines);
    // Four lines become two loads: the line holding only a carriage return is dropped, and the
    // second A falls together with the first.
    EXPECT_EQ(batch->handles.size(), 2u);
    EXPECT_EQ(batch->Progress(), 0.0f);

    ASSERT_TRUE(StepUntil([&] { return manager->luaAsyncLoaders().empty(); }));
    EXPECT_TRUE(batch->isDone());
    EXPECT_EQ(manager->luaCaching().size(), 2u);
    ASSERT_NE(manager->GetLuaCache(kA), nullptr);
    EXPECT_EQ(manager->GetLuaCache(kA)->Text(), "return 'a'");
    EXPECT_EQ(manager->GetLuaCache(kB)->Text(), "return 'b'");
    EXPECT_TRUE(manager->IsAssetLoaded(kA));
    // The cache key is the trimmed path, so the raw line from the map doesn't find it.
    EXPECT_FALSE(manager->IsAssetLoaded(kA + "\r"));
    // The manager disposed the merged batch.
    EXPECT_TRUE(batch->luaAssets.empty());
}

TEST_F(AysncLoaderMangerTest, BatchIsDoneOneUpdateAfterItsLastLoadEnded) {
    // A batch without paths isn't done at once either: it takes one step to be done, its progress
    // goes from 0 to 1, and it adds nothing to the cache.
    auto empty = manager->LoadLuaAsync({});
    EXPECT_EQ(empty->Progress(), 0.0f);
    Step();
    EXPECT_TRUE(empty->isDone());
    EXPECT_EQ(empty->Progress(), 1.0f);
    EXPECT_TRUE(manager->luaCaching().empty());

    auto batch = manager->LoadLuaAsync({kA});
    // Refers to an element inside the batch's handles, which the next step empties, so it must not
    // be used after that step.
    auto& handle = batch->handles.at(kA);
    handle.WaitForCompletion();
    Step(); // moves the ended load to luaAssets
    EXPECT_FALSE(batch->isDone());
    EXPECT_TRUE(batch->handles.empty());
    EXPECT_EQ(batch->luaAssets.size(), 1u);
    // Progress reaches 1 one step before the batch is done and its scripts are cached, so it can't
    // serve as the sign that they are available.
    EXPECT_EQ(batch->Progress(), 1.0f);
    EXPECT_FALSE(manager->IsAssetLoaded(kA));
    Step(); // done, and merged
    EXPECT_TRUE(batch->isDone());
    EXPECT_TRUE(manager->IsAssetLoaded(kA));
}

TEST_F(AysncLoaderMangerTest, OneBatchMergesPerFrameLaterStartedFirstAndDuplicateCopiesAreReleased) {
    auto first = manager->LoadLuaAsync({kA, kB});
    auto second = manager->LoadLuaAsync({kA, kC});
    // Finishing all loads up front leaves the order of merging to the manager alone, not to how
    // long a load takes.
    for (auto* batch : {&first, &second}) {
        for (auto& [path, handle] : (*batch)->handles) {
            handle.WaitForCompletion();
        }
    }
    Step(); // both batches collect their results
    Step(); // both are done now; only the later-started one merges
    // The first batch is done as well but has to wait for the next step, which is why B isn't
    // cached yet while C is.
    ASSERT_EQ(manager->luaAsyncLoaders().size(), 1u);
    EXPECT_EQ(manager->luaAsyncLoaders()[0], first);
    EXPECT_TRUE(manager->IsAssetLoaded(kC));
    EXPECT_FALSE(manager->IsAssetLoaded(kB));
    Step();
    EXPECT_TRUE(manager->luaAsyncLoaders().empty());
    EXPECT_TRUE(manager->IsAssetLoaded(kB));

    // Both batches loaded A (one shared store load); the cache holds one reference of it.
    auto a = manager->GetLuaCache(kA);
    ASSERT_NE(a, nullptr);
    auto op = OperationOf(a);
    ASSERT_NE(op, nullptr);
    // While both batches held A there were two references. The later-started batch merged first
    // and its reference stayed with the cache; the first batch's copy was a duplicate and was
    // released one step later.
    EXPECT_EQ(op->ReferenceCount(), 1);

    manager->ReleaseLuas();
    EXPECT_TRUE(manager->luaCaching().empty());
    // The operation is held by pointer here, so its state can still be read after the store has
    // let go of it.
    EXPECT_TRUE(op->IsReleased());
}

// Batches whose paths fall between, before, after and onto those cached already: the cache ends
// with every path once, each keeping the entry that came first.
TEST_F(AysncLoaderMangerTest, InterleavedBatchesMergeIntoOneOrderedCache) {
    // None of the paths made here is in the catalog. Their loads fail and leave empty entries,
    // which are cached and ordered like the real ones; only A and C carry an asset.
    auto path = [](const char* name) {
        return std::string("Assets/MainGame/") + name + ".lua.bytes";
    };
    const std::vector<std::vector<std::string>> batches = {
        {path("d"), path("h"), kC},
        {path("a"), path("e"), path("h"), path("z"), path("0")},
        {path("b"), path("c"), kA, path("f"), path("g"), path("y")},
        // C is cached, but not right after A: the path of "0" lies between them.
        {kA, kC, path("i")},
    };
    std::vector<std::string> expected;
    for (const auto& batch : batches) {
        manager->LoadLuaAsync(batch);
        // Each batch is merged before the next starts. Batches running together would merge
        // later-started first, and the cases set out above would not arise in this order.
        ASSERT_TRUE(StepUntil([&] { return manager->luaAsyncLoaders().empty(); }));
        expected.insert(expected.end(), batch.begin(), batch.end());
    }
    // The batches list 17 paths, of which h, A and C occur twice, so 14 remain. Comparison is by
    // character code: "0" comes before the capital "C", and that before the small letters.
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    std::vector<std::string> cached;
    for (const auto& [key, asset] : manager->luaCaching()) {
        cached.push_back(key);
        EXPECT_EQ(asset != nullptr, key == kA || key == kC) << key;
    }
    EXPECT_EQ(cached, expected);
    // A and C were each loaded by two batches; the cache holds one reference of each.
    for (const auto& key : {kA, kC}) {
        auto op = OperationOf(manager->GetLuaCache(key));
        ASSERT_NE(op, nullptr) << key;
        EXPECT_EQ(op->ReferenceCount(), 1) << key;
    }
}

TEST_F(AysncLoaderMangerTest, FailedOrInvalidScriptLoadLeavesAnEmptyEntryAndTheBatchEnds) {
    auto batch = manager->LoadLuaAsync({kA, "Assets/MainGame/missing.lua.bytes"});
    // Someone releases A's load behind the batch's back: its handle turns invalid.
    Addressables::Release(batch->handles.at(kA));
    ASSERT_TRUE(StepUntil([&] { return batch->isDone(); }));
    Step();
    EXPECT_TRUE(manager->luaAsyncLoaders().empty());
    // A handle that turned invalid and an address that doesn't exist end the same way, with the
    // same message naming the path.
    EXPECT_TRUE(Logged({"err load lua file:" + kA}));
    EXPECT_TRUE(Logged({"err load lua file:Assets/MainGame/missing.lua.bytes"}));

    // IsAssetLoaded tells that the path has an entry, not that a script is there. After a failed
    // load it is true while GetLuaCache gives null.
    EXPECT_TRUE(manager->IsAssetLoaded(kA));
    EXPECT_EQ(manager->GetLuaCache(kA), nullptr);
    // The empty entry refuses a later copy, which is given back to the store.
    auto offered = Addressables::LoadAssetAsync<Engine::TextAsset>(kA);
    auto asset = offered.WaitForCompletion();
    // AddLuaCache disposes of the offered reference even when it refuses the asset. It was the
    // only one here, so the handle turns invalid and the caller must not release it again.
    EXPECT_FALSE(manager->AddLuaCache(kA, asset));
    EXPECT_FALSE(offered.IsValid());
}

TEST_F(AysncLoaderMangerTest, CacheLookupsAndAdds) {
    auto loaded = Addressables::LoadAssetAsync<Engine::TextAsset>(kA).WaitForCompletion();
    EXPECT_TRUE(manager->AddLuaCache("MainGame/A.lua.bytes", loaded));
    // A key without "Assets" is never answered.
    EXPECT_EQ(manager->GetLuaCache("MainGame/A.lua.bytes"), nullptr);
    // Only GetLuaCache insists on "Assets" in the key; AddLuaCache and IsAssetLoaded accept the
    // path without it.
    EXPECT_TRUE(manager->IsAssetLoaded("MainGame/A.lua.bytes"));

    auto handle = Addressables::LoadAssetAsync<Engine::TextAsset>(kB);
    auto b = handle.WaitForCompletion();
    EXPECT_TRUE(manager->AddLuaCache(kB, b));
    EXPECT_EQ(manager->GetLuaCache(kB), b);
    // Offered again: refused, and the offered reference is released.
    auto again = Addressables::LoadAssetAsync<Engine::TextAsset>(kB);
    again.WaitForCompletion();
    // Loading B again shares the operation that is already live, so both handles count the same
    // two references: the cache's and the newly offered one.
    EXPECT_EQ(again.ReferenceCount(), 2);
    EXPECT_FALSE(manager->AddLuaCache(kB, b));
    // The refusal gave back one of the two references; the one left belongs to the cache entry.
    EXPECT_EQ(handle.ReferenceCount(), 1);
    EXPECT_EQ(manager->GetLuaCache(kB), b);
}

TEST_F(AysncLoaderMangerTest, ReleaseLuasIsRefusedWhileABatchLoads) {
    auto done = manager->LoadLuaAsync({kA});
    ASSERT_TRUE(StepUntil([&] { return manager->luaAsyncLoaders().empty(); }));
    auto running = manager->LoadLuaAsync({kB});
    manager->ReleaseLuas();
    // The message says that Lua is being preloaded and can't be destroyed now. The refusal covers
    // the whole cache, including A, whose batch ended long before.
    EXPECT_TRUE(Logged({"正在预加载Lua..不能进行销毁.."}));
    EXPECT_TRUE(manager->IsAssetLoaded(kA));

    // Disposing a batch whose loads run is refused as well.
    running->Dispose();
    // The numbers are the scripts not yet loaded and those loaded: B's single load is still
    // running, so 1 and 0.
    EXPECT_TRUE(Logged({"正在预加载Lua..不能进行销毁.. 未加载数量 ：1 已加载数量：0"}));
    EXPECT_EQ(running->handles.size(), 1u);

    ASSERT_TRUE(StepUntil([&] { return manager->luaAsyncLoaders().empty(); }));
    // Kept to have something to compare with after the release. Holding the asset pointer is not a
    // reference in the store, so it doesn't keep the load alive.
    auto a = manager->GetLuaCache(kA);
    manager->ReleaseLuas();
    EXPECT_TRUE(manager->luaCaching().empty());
    EXPECT_EQ(OperationOf(a), nullptr);
}

TEST_F(AysncLoaderMangerTest, ReleaseLuasLeavesAScriptHeldElsewhereAndARefillRightAfterIsWhole) {
    manager->LoadLuaAsync({kA, kB, kC});
    ASSERT_TRUE(StepUntil([&] { return manager->luaAsyncLoaders().empty(); }));
    // A now has two references, the cache's and this one. ReleaseLuas may take only the cache's,
    // which leaves 1 and a usable asset.
    auto held = Addressables::LoadAssetAsync<Engine::TextAsset>(kA);
    held.WaitForCompletion();
    auto b = manager->GetLuaCache(kB);

    manager->ReleaseLuas();
    EXPECT_TRUE(manager->luaCaching().empty());
    ASSERT_TRUE(held.IsValid());
    EXPECT_EQ(held.ReferenceCount(), 1);
    EXPECT_FALSE(held.Result()->IsDestroyed());
    EXPECT_EQ(held.Result()->Text(), "return 'a'");
    EXPECT_EQ(OperationOf(b), nullptr);

    manager->LoadLuaAsync({kA, kB, kC});
    ASSERT_TRUE(StepUntil([&] { return manager->luaAsyncLoaders().empty(); }));
    // A's load never ended, so the refill gets the very same object and raises its count to 2. B's
    // load had been released, so B has to be loaded anew.
    EXPECT_EQ(manager->GetLuaCache(kA), held.Result());
    EXPECT_EQ(held.ReferenceCount(), 2);
    ASSERT_NE(manager->GetLuaCache(kB), nullptr);
    EXPECT_EQ(manager->GetLuaCache(kB)->Text(), "return 'b'");
    EXPECT_EQ(manager->GetLuaCache(kC)->Text(), "return 'c'");
}

// ReleaseLuas releases the scripts in the cache and only those: an entry cleared away keeps its load,
// a script added by hand is released as well.
TEST_F(AysncLoaderMangerTest, ReleaseLuasReleasesWhatTheCacheHoldsAfterEntriesWereCleared) {
    // The key is unlike the address the text is loaded from. It lies outside "Assets/MainGame", so
    // clearing by prefix leaves it, and it doesn't end in .lua.bytes, so clearing by kind takes
    // it.
    const std::string added = "Assets/Extra/readme.txt";
    // Both rounds use the same manager. The second can start clean because ReleaseLuas empties the
    // cache and the round gives back the one load that was cleared away.
    for (const bool byPrefix : {true, false}) {
        SCOPED_TRACE(byPrefix ? "cleared by prefix" : "cleared by kind");
        manager->LoadLuaAsync({kA, kB, kC});
        ASSERT_TRUE(StepUntil([&] { return manager->luaAsyncLoaders().empty(); }));
        auto text = Addressables::LoadAssetAsync<Engine::TextAsset>(kText);
        ASSERT_TRUE(manager->AddLuaCache(added, text.WaitForCompletion()));
        // Holds the operations themselves, since after the release the cache can no longer lead to
        // them.
        std::map<std::string, std::shared_ptr<Engine::AddressableAssets::OperationBase>> loads;
        for (const auto& key : {kA, kB, kC}) {
            loads[key] = OperationOf(manager->GetLuaCache(key));
        }
        loads[added] = text.Internal();
        if (byPrefix) {
            // ClearCahingPre acts only on a prefix that is among the ignore modules, so it is
            // entered for this one call and removed again.
            manager->SetIgnoreModules({"Assets/MainGame"});
            manager->ClearCahingPre("Assets/MainGame"); // C
            manager->SetIgnoreModules({});
        } else {
            manager->ClearAssetsCacheExcludeLua(); // the added text
        }
        const std::string cleared = byPrefix ? kC : added;
        manager->ReleaseLuas();
        EXPECT_TRUE(manager->luaCaching().empty());
        for (const auto& [key, load] : loads) {
            ASSERT_NE(load, nullptr) << key;
            // Clearing drops an entry without releasing its load. By prefix, C's load is therefore
            // still live while those of A, B and the added text are released; by kind, the added
            // text's is the live one.
            EXPECT_EQ(load->IsReleased(), key != cleared) << key;
        }
        // The cleared entry's load is the test's to give back.
        Addressables::Release(Engine::AddressableAssets::AsyncOperationHandle<>(loads[cleared]));
    }
}

// One row of the clearing test: the modules to register, which clearing to run, and the keys that
// must survive it.
struct ClearCase {
    const char* name;
    std::vector<std::string> ignoreModules;
    std::string preName; // empty: ClearAssetsCacheExcludeLua
    // May be listed in any order; the test sorts a copy before comparing.
    std::vector<std::string> kept;
};

TEST_F(AysncLoaderMangerTest, ClearingEntriesByPrefixAndByKind) {
    // The last two keys of interest are near misses: "map.bytes" ends in .bytes but not in
    // .lua.bytes, and "MainGameX" contains the module's name without starting with
    // "Assets/MainGame".
    const std::vector<std::string> keys{"Assets/MainGame/A.lua.bytes", "Assets/MainGame/map.bytes",
                                        "Assets/GameEngine/B.lua.bytes", "MainGameX.lua.bytes"};
    const std::vector<ClearCase> cases{
        {"prefix not among the ignore modules", {}, "Assets/MainGame", keys},
        {"prefix among them",
         {"Other", "Assets/MainGame"},
         "Assets/MainGame",
         {"Assets/GameEngine/B.lua.bytes", "MainGameX.lua.bytes"}},
        {"prefix is case-sensitive", {"assets/maingame"}, "assets/maingame", keys},
        {"not ending in .lua.bytes",
         {},
         "",
         {"Assets/MainGame/A.lua.bytes", "Assets/GameEngine/B.lua.bytes", "MainGameX.lua.bytes"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new manager, so entries and modules can't carry over. The fixture's
        // pointer still refers to the earlier manager, so only `fresh` may be used here. It needs
        // no Initialize, since adding and clearing take effect without a frame.
        AysncLoaderManger::Release();
        auto fresh = AysncLoaderManger::Instance();
        for (const auto& key : keys) {
            // These assets don't come from the store; the clearing goes by the key alone.
            fresh->AddLuaCache(key, std::make_shared<Engine::TextAsset>("x"));
        }
        fresh->SetIgnoreModules({});
        for (const auto& module : c.ignoreModules) {
            fresh->AddIgnoreModules(module);
        }
        if (c.preName.empty()) {
            fresh->ClearAssetsCacheExcludeLua();
        } else {
            fresh->ClearCahingPre(c.preName);
        }
        std::vector<std::string> kept;
        for (const auto& [key, asset] : fresh->luaCaching()) {
            kept.push_back(key);
        }
        auto expected = c.kept;
        // The cache is walked in key order, so the expected keys have to be in that order too.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(kept, expected);
    }
}

TEST_F(AysncLoaderMangerTest, CleanupWaitsForRunningLoadsThenReleasesTheList) {
    auto early = manager->LoadAssetAsync(kText, typeid(Engine::TextAsset));
    ASSERT_TRUE(StepUntil([&] { return !manager->IsProsessRunning(); }));
    auto late = manager->LoadAssetAsync(kLogo, typeid(Engine::Texture2D));
    Run(manager->Cleanup());
    // Cleanup has been started but holds back while the second load runs, so the first asset is
    // still in the list.
    EXPECT_EQ(manager->assetsCaching().size(), 1u);
    ASSERT_TRUE(StepUntil([&] { return manager->assetsCaching().empty(); }));
    // The running load wasn't cancelled: it came to its end and its asset was then released along
    // with the earlier one.
    EXPECT_TRUE(late->isDone());
    EXPECT_EQ(OperationOf(early->asset), nullptr);
    EXPECT_EQ(OperationOf(late->asset), nullptr);
}

TEST_F(AysncLoaderMangerTest, ReleaseAssetTakesOneOccurrenceOutOfTheList) {
    auto one = manager->LoadAssetAsync(kText, typeid(Engine::TextAsset));
    auto two = manager->LoadAssetAsync(kText, typeid(Engine::TextAsset));
    ASSERT_TRUE(StepUntil([&] { return !manager->IsProsessRunning(); }));
    ASSERT_EQ(manager->assetsCaching().size(), 2u);
    auto op = OperationOf(one->asset);
    ASSERT_NE(op, nullptr);
    // Two loads of one address share an operation with two references, and the list holds the same
    // asset twice, once for each.
    EXPECT_EQ(op->ReferenceCount(), 2);
    // Takes out one entry and one reference, so the other loader's asset stays loaded.
    manager->ReleaseAsset(one->asset);
    EXPECT_EQ(manager->assetsCaching().size(), 1u);
    EXPECT_EQ(op->ReferenceCount(), 1);
}

TEST_F(AysncLoaderMangerTest, DisposeStopsThePerFrameStep) {
    manager->Dispose();
    auto loader = manager->LoadAssetAsync(kText, typeid(Engine::TextAsset));
    // The load was accepted but nobody advances it, so it is still not done after five frames.
    // Running Initialize again picks up this same load.
    StepFrames(5);
    EXPECT_FALSE(loader->isDone());
    Run(manager->Initialize());
    ASSERT_TRUE(StepUntil([&] { return loader->isDone(); }));
}

TEST_F(AysncLoaderMangerTest, YieldingALoaderWaitsForItsEnd) {
    bool resumed = false;
    std::shared_ptr<BaseAssetAsyncLoader> seen;
    // The manager and the address are passed by value, so they live in the coroutine's own frame
    // across the wait. The two references point to locals of the test, which must outlive the
    // routine.
    auto routine = [](std::shared_ptr<AysncLoaderManger> m, std::string address, bool& flag,
                      std::shared_ptr<BaseAssetAsyncLoader>& out) -> Engine::Coroutine {
        auto loader = m->LoadAssetAsync(address, typeid(Engine::TextAsset));
        // The routine goes on only after the loader has ended, so the asset can be read right
        // away.
        co_yield loader;
        out = loader;
        flag = true;
    };
    Run(routine(manager, kText, resumed, seen));
    ASSERT_TRUE(StepUntil([&] { return resumed; }));
    ASSERT_NE(seen->asset, nullptr);
}

} // namespace
