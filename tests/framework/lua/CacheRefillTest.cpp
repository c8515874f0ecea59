// The Lua host against a real catalog built by the bundle tool: the script cache filled from asset
// maps over frames and then read by `require`, and the addressable fallback loader.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../resources/ResourcesFixture.h"
#include "foundation/app/info/Info.h"
#include "foundation/util/XxteaCryptograph.h"
#include "framework/lua/LunexHooks.h"
#include "framework/lua/LunexManager.h"
#include "framework/lua/loaders/AddressableLoader.h"
#include "framework/lua/loaders/CacheLoader.h"
#include "framework/lua/loaders/DecodableLoader.h"
#include "framework/lua/loaders/FileLoader.h"
#include "framework/resources/AysncLoaderManger.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/addressables/ResourceManager.h"

namespace {

using Engine::AddressableAssets::ResourceManager;
using Orbina::Framework::Lunexs::LunexHooks;
using Orbina::Framework::Lunexs::LunexManager;
using Orbina::Framework::Lunexs::Loaders::AddressableLoader;
using Orbina::Modules::Addressable::AsyncLoader::AysncLoaderManger;

const std::string kInit = "Assets/GameEngine/Framework/LuaScripts/Init.lua.bytes";
const std::string kPublicInit = "Assets/GameEngine/Modules/Public/Init.lua.bytes";
const std::string kGameBase = "Assets/GameEngine/Framework/LuaScripts/GameBase.lua.bytes";
const std::string kGame = "Assets/MainGame/Game.lua.bytes";
// Outside the "MainGame" and "GameEngine" names the addressable loader serves: only the cache
// can answer a require of it.
const std::string kUtil = "Assets/Common/Util.lua.bytes";
const std::string kExtra = "Assets/GameEngine/Framework/LuaScripts/Extra.lua.bytes";
// A precompiled chunk: no loader may bring it to run.
const std::string kDumped = "Assets/MainGame/Dumped.lua.bytes";
const std::string kBootMap = "Assets/Maps/boot_map.txt";

std::string Bytecode() {
    Lua::LuaEnv env;
    return std::string(
        env.DoString("return string.dump(function() Ran = true return {} end)").at(0).StringView());
}
const std::string kGameMap = "Assets/Maps/game_map.txt";

class CacheRefillTest : public ResourcesTesting::CatalogTest {
protected:
    void SetUp() override {
        LunexHooks::Install({.IsBundle = [] {
            return true;
        }});
        Orbina::App::Info::IsDebug = false;
        Build({{"lua",
                {{kInit, "trace = 'Init;'"},
                 {kPublicInit, "trace = trace .. 'PublicInit;'"},
                 {kGameBase, "GameBase = {}\n"
                             "function GameBase.Start()\n"
                             "  local game = require('MainGame.Game')\n"
                             "  trace = trace .. game.Run() .. require('Common.Util').mark\n"
                             "end"},
                 {kGame, "return { Run = function() return 'Game;' end }"},
                 {kUtil, "return { mark = 'Util;' }"},
                 {kExtra, "return 'extra'"},
                 {kDumped, Bytecode()}}},
               {"maps",
                // One map with CRLF line ends and a blank line, one with LF ends.
                {{kBootMap, kInit + "\r\n" + kPublicInit + "\r\n\r\n" + kGameBase + "\r\n"},
                 {kGameMap, kGame + "\n" + kUtil + "\n"}}}});
        manager = AysncLoaderManger::Instance();
        Run(manager->Initialize());
    }
    void TearDown() override {
        LunexHooks::Reset();
        // The script cache and the stored map list outlive the engine: the next test starts empty.
        AysncLoaderManger::Release();
        LunexManager::IsInit = false;
        LunexManager::m_AssetsMap.clear();
        CatalogTest::TearDown();
    }

    static Engine::Coroutine Mark(Engine::Coroutine work, std::shared_ptr<bool> done) {
        co_yield std::move(work);
        *done = true;
    }
    // Runs the routine to its end over frames; false when it did not end.
    bool RunToEnd(Engine::Coroutine work) {
        auto done = std::make_shared<bool>(false);
        Run(Mark(std::move(work), done));
        EXPECT_FALSE(*done) << "the fill should take frames";
        return Harness().StepUntil([&] { return *done; }, 200);
    }
    // Whether a live store operation still holds the text asset of that text.
    static bool HeldInStore(const std::string& text) {
        for (const auto& handle : ResourceManager::LiveOperations()) {
            auto asset = std::dynamic_pointer_cast<Engine::TextAsset>(handle.Internal()->ResultObject());
            if (asset && asset->Text() == text)
                return true;
        }
        return false;
    }

    std::shared_ptr<AysncLoaderManger> manager;
};

TEST_F(CacheRefillTest, RefillFromAssetMapsFillsTheCacheAndTheBootRequiresFromIt) {
    ASSERT_TRUE(RunToEnd(LunexManager::ReCacheLua({kBootMap, kGameMap})));
    EXPECT_EQ(LunexManager::m_AssetsMap, (std::vector<std::string>{kBootMap, kGameMap}));
    // Every listed script, keyed by its clean address (the CRLF map's carriage returns gone).
    const std::map<std::string, std::string> expected = {
        {kInit, "trace = 'Init;'"},
        {kPublicInit, "trace = trace .. 'PublicInit;'"},
        {kGame, "return { Run = function() return 'Game;' end }"},
        {kUtil, "return { mark = 'Util;' }"}};
    for (const auto& [address, text] : expected) {
        auto cached = manager->GetLuaCache(address);
        ASSERT_TRUE(cached) << address;
        EXPECT_EQ(cached->Text(), text);
        EXPECT_TRUE(HeldInStore(text)) << address;
    }
    EXPECT_TRUE(manager->GetLuaCache(kGameBase));
    EXPECT_EQ(manager->luaCaching().size(), 5u);
    EXPECT_FALSE(manager->IsAssetLoaded(kInit + "\r"));
    EXPECT_FALSE(manager->IsAssetLoaded(kExtra));
    // The maps themselves were let go once read.
    EXPECT_TRUE(manager->assetsCaching().empty());
    EXPECT_FALSE(HeldInStore(kGame + "\n" + kUtil + "\n"));
    EXPECT_FALSE(HeldInStore(kInit + "\r\n" + kPublicInit + "\r\n\r\n" + kGameBase + "\r\n"));

    // The first machine boots from the cache, "Common.Util" included.
    auto host = LunexManager::Instance().Lock();
    ASSERT_TRUE(host);
    EXPECT_EQ(host->LuaEnvInstance()->Global().Get<std::string>("trace"), "Init;PublicInit;Game;Util;");
    EXPECT_FALSE(HasLog("LUA:", Engine::LogType::Error));

    // A switch empties the cache; the stored map list refills it for a fresh machine.
    manager->ReleaseLuas();
    ASSERT_FALSE(manager->IsAssetLoaded(kUtil));
    EXPECT_FALSE(HeldInStore("return { mark = 'Util;' }"));
    ASSERT_TRUE(RunToEnd(LunexManager::ReCacheLua()));
    EXPECT_EQ(manager->luaCaching().size(), 5u);
    host->InitLuaEnv();
    host->OnInit();
    EXPECT_EQ(host->LuaEnvInstance()->Global().Get<std::string>("trace"), "Init;PublicInit;Game;Util;");
}

TEST_F(CacheRefillTest, TaskFormCallsBackOnSuccessAndFailsOnAMapThatIsNoText) {
    int called = 0;
    auto task = LunexManager::CacheLuas(kGameMap, [&] { ++called; });
    EXPECT_FALSE(task.IsCompleted());
    ASSERT_TRUE(Harness().StepUntil([&] { return task.IsCompleted(); }, 200));
    EXPECT_EQ(called, 1);
    EXPECT_TRUE(manager->IsAssetLoaded(kGame));
    EXPECT_TRUE(manager->IsAssetLoaded(kUtil));
    EXPECT_EQ(manager->luaCaching().size(), 2u);

    auto failed = LunexManager::CacheLuas("Assets/Maps/missing.txt", [&] { ++called; });
    ASSERT_TRUE(Harness().StepUntil([&] { return failed.IsCompleted(); }, 200));
    EXPECT_TRUE(failed.IsFaulted());
    EXPECT_EQ(called, 1);
    EXPECT_EQ(manager->luaCaching().size(), 2u);

    // In a list the failure stops the fill: the maps after it are not read.
    manager->ReleaseLuas();
    auto done = std::make_shared<bool>(false);
    Run(Mark(LunexManager::ReCacheLua({"Assets/Maps/missing.txt", kGameMap}), done));
    StepFrames(30);
    EXPECT_FALSE(*done);
    EXPECT_TRUE(HasLog("did not load as a text asset", Engine::LogType::Exception));
    EXPECT_TRUE(manager->luaCaching().empty());
    EXPECT_TRUE(manager->luaAsyncLoaders().empty());
}

TEST_F(CacheRefillTest, AddressableLoaderLoadsFromTheStoreAndLetsAFailedLoadGo) {
    AddressableLoader loader("Assets/", ".lua.bytes");
    const auto live = ResourceManager::LiveOperations().size();

    std::string path = "GameEngine.Framework.LuaScripts.Extra";
    auto bytes = loader.Load(path);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "return 'extra'");
    EXPECT_EQ(path, kExtra);
    ASSERT_TRUE(manager->GetLuaCache(kExtra));
    EXPECT_EQ(manager->GetLuaCache(kExtra)->Text(), "return 'extra'");
    const auto afterLoad = ResourceManager::LiveOperations().size();
    EXPECT_GT(afterLoad, live);

    // Loaded again: the cache keeps its copy and the offered one goes back to the store.
    path = "GameEngine.Framework.LuaScripts.Extra";
    bytes = loader.Load(path);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "return 'extra'");
    EXPECT_EQ(ResourceManager::LiveOperations().size(), afterLoad);

    struct Case {
        std::string name, pathAfter;
    } misses[] = {
        // Not in the store: the full name is written back, nothing is answered or left behind.
        {"MainGame.Missing", "Assets/MainGame/Missing.lua.bytes"},
        // In the store, but not a name this loader serves: untouched.
        {"Common.Util", "Common.Util"},
    };
    // A load of a missing address stays in the store until it is released.
    auto probe = Engine::AddressableAssets::Addressables::LoadAssetAsync<Engine::TextAsset>(
        "Assets/MainGame/Missing.lua.bytes");
    probe.WaitForCompletion();
    ASSERT_EQ(ResourceManager::LiveOperations().size(), afterLoad + 1);
    Engine::AddressableAssets::Addressables::Release(probe);
    ASSERT_EQ(ResourceManager::LiveOperations().size(), afterLoad);

    for (const auto& c : misses) {
        path = c.name;
        EXPECT_FALSE(loader.Load(path)) << c.name;
        EXPECT_EQ(path, c.pathAfter);
        EXPECT_EQ(ResourceManager::LiveOperations().size(), afterLoad) << c.name;
        EXPECT_FALSE(manager->IsAssetLoaded(c.pathAfter)) << c.name;
    }
    EXPECT_FALSE(manager->IsAssetLoaded(kUtil));
}

TEST_F(CacheRefillTest, BytecodeNeverLoadsThroughAnyCustomLoader) {
    using namespace Orbina::Framework::Lunexs::Loaders;
    using Orbina::Framework::Base::Security::Cryptography::XxteaCryptograph;
    const std::string bytecode = Bytecode();
    ASSERT_EQ(bytecode.substr(0, 4), "\x1bLua");
    // The same chunk on disk for the file loader, and sealed for the decrypting loader.
    const auto folder = Harness().PersistentPath() / "scripts";
    std::filesystem::create_directories(folder / "MainGame");
    { std::ofstream(folder / "MainGame" / "Dumped.lua.txt", std::ios::binary) << bytecode; }
    auto cryptograph = std::make_shared<XxteaCryptograph>();
    auto sealed = cryptograph->Encrypt(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(bytecode.data()), bytecode.size()));
    auto sealedLoader = [sealed](std::string&) -> std::optional<std::vector<std::uint8_t>> {
        return sealed;
    };

    struct Case {
        const char* name;
        std::function<std::shared_ptr<LoaderBase>()> make;
    } cases[] = {
        {"addressable",
         [] {
             return std::make_shared<AddressableLoader>("Assets/", ".lua.bytes");
         }},
        {"cache",
         [] {
             return std::make_shared<CacheLoader>("Assets/", ".lua.bytes");
         }},
        {"file",
         [&] {
             return std::make_shared<FileLoader>(folder.string());
         }},
        {"decodable",
         [&] {
             return std::make_shared<DecodableLoader>(sealedLoader, cryptograph);
         }},
    };
    for (const auto& c : cases) {
        Lua::LuaEnv env;
        env.AddLoader(LoaderBase::ToCustomLoader(c.make()));
        try {
            env.Require("MainGame.Dumped");
            ADD_FAILURE() << c.name << ": the bytecode loaded";
        } catch (const Lua::LuaException& e) {
            EXPECT_NE(e.Message().find("binary chunk"), std::string::npos) << c.name << ": " << e.Message();
        }
        EXPECT_FALSE(env.Global().Get<bool>("Ran")) << c.name;
        // The cache case reads what the addressable case cached.
        if (std::string(c.name) == "addressable") {
            EXPECT_TRUE(manager->GetLuaCache(kDumped));
        }
    }
}

} // namespace
