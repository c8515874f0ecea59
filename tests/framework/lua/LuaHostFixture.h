#pragma once
// The engine of one test with the Lua host's services wired to in-memory scripts: a bundle run
// whose script cache holds the scripts the test gives, and hooks reset afterwards.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "foundation/app/info/Info.h"
#include "framework/lua/LunexConfig.h"
#include "framework/lua/LunexHooks.h"
#include "framework/lua/LunexManager.h"
#include "framework/resources/AysncLoaderManger.h"
#include "hostbridge/events/CustomEventListener.h"
#include "platform/engine/TextAsset.h"
#include "platform/java/Bridge.h"
#include "support/EngineHarness.h"

namespace LuaHostTests {

using Orbina::Framework::Lunexs::LunexConfig;
using Orbina::Framework::Lunexs::LunexHooks;
using Orbina::Framework::Lunexs::LunexManager;
using Orbina::Modules::Addressable::AsyncLoader::AysncLoaderManger;

inline const std::string kInit = "GameEngine.Framework.LuaScripts.Init";
inline const std::string kPublicInit = "GameEngine.Modules.Public.Init";
inline const std::string kGameBase = "GameEngine.Framework.LuaScripts.GameBase";

// The cache address of a module.
inline std::string Address(const std::string& module) {
    std::string dotted = module;
    for (char& c : dotted)
        if (c == '.')
            c = '/';
    return "Assets/" + dotted + ".lua.bytes";
}

class LuaHostTest : public Orbina::Testing::EngineTest {
protected:
    void SetUp() override {
        hooks = LunexHooks();
        hooks.IsBundle = [] {
            return true;
        };
        LunexHooks::Install(hooks);
        Orbina::App::Info::IsDebug = false;
    }
    void TearDown() override {
        LunexHooks::Reset();
        LunexConfig::isXxtea = false;
        Java::Bridge::SetBackend(nullptr);
        // The script cache and the host's boot state outlive the engine: the next test starts empty.
        AysncLoaderManger::Release();
        LunexManager::IsInit = false;
        LunexManager::m_AssetsMap.clear();
    }

    // Puts a script into the script cache under its module's address.
    void Script(const std::string& module, const std::string& text) {
        AysncLoaderManger::Instance()->AddLuaCache(Address(module),
                                                   std::make_shared<Engine::TextAsset>(text));
    }
    // The three boot scripts, each adding its mark to the global "trace"; then the host starts.
    void BootScripts(const std::string& gameBaseExtra = "") {
        Script(kInit, "trace = (trace or '') .. 'Init;'");
        Script(kPublicInit, "trace = (trace or '') .. 'PublicInit;'");
        Script(kGameBase, "trace = (trace or '') .. 'GameBase;'\nGameBase = GameBase or {}\n"
                          "function GameBase.Start() trace = trace .. 'Start;' end\n" +
                              gameBaseExtra);
        LunexHooks::Install(hooks);
        Host();
    }
    LunexManager& Host() {
        auto host = LunexManager::Instance().Lock();
        EXPECT_TRUE(host);
        return *host;
    }
    std::shared_ptr<Lua::LuaEnv> Env() { return Host().LuaEnvInstance(); }
    // The Lua host's hooks of this test, installed by SetUp and again by BootScripts.
    LunexHooks hooks;
    std::string Global(const std::string& name) { return Env()->Global().Get<std::string>(name); }
    std::int64_t Number(const std::string& name) { return Env()->Global().Get<std::int64_t>(name); }
    int CountLog(std::string_view part) const {
        int n = 0;
        for (const auto& line : Log())
            n += line.message.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
};

} // namespace LuaHostTests
