#pragma once
// The Lua host: owns the one Lua machine, builds it with its script loaders, boots the scripts
// Init, Public.Init and GameBase, ticks it every frame and forwards the back key, scene events,
// focus, pause and quit to the functions of the global table "GameBase". Before every sub-app
// launch the machine is disposed and a fresh one built.
//
// Every call into Lua is guarded: an error is logged at error level as "LUA: {0}\n {1}" (message,
// stack trace) and the machine keeps running; a missing "GameBase" table or function is skipped.
// The host keeps no callable of the machine between events (each is taken afresh), so disposal is
// held up only by callables that scripts handed elsewhere. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/singletons/MonoSingleton.h"
#include "framework/lua/LuaUpdater.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/SceneManager.h"
#include "platform/lua/LuaEnv.h"
#include "platform/runtime/Task.h"
#include "platform/runtime/TaskType.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Framework::Lunexs {

class LunexManager : public Base::Singleton::MonoSingleton<LunexManager> {
public:
    // Set once Init has run; never cleared by the host.
    static inline bool IsInit = false;
    // The asset maps of the last full cache fill.
    static inline std::vector<std::string> m_AssetsMap;

    // Base Init, InitLuaEnv, OnInit, IsInit = true.
    void Init() override;
    // Builds a new machine with its loaders; the previous one is dropped (and closes, unless
    // someone else still owns it).
    void InitLuaEnv();
    // The boot sequence on the current machine.
    void OnInit();
    void StartGame();
    void LoadScript(const std::string& name, const std::string& chunkName = "chunk");
    void SafeDoString(const std::string& text, const std::string& chunkName = "chunk");
    void ReloadScript(const std::string& name);
    // Clears the per-object Lua data, closes the current machine (without the strict check of
    // Dispose), then InitLuaEnv and OnInit. From a script, the old machine closes once the call
    // into it has ended.
    void Restart();

    // "GameBase.Dispose()" (when the game started), the updater emptied, the end of the frame,
    // then Dispose.
    Runtime::Task<> DisposeAsync();
    void Dispose() override;
    void ClearGameObejctLuaData();

    bool GetDebug() const;
    std::string GetHotFixPath() const;

    // Listens (once) on the event bus for the host's network state.
    static void NetStateListener();

    // Fills the Lua script cache from asset maps (routines over frames, and their task forms).
    static Engine::Coroutine ReCacheLua(std::vector<std::string> assetsMaps);
    static Engine::Coroutine ReCacheLua();
    static Engine::Coroutine CacheLua(std::string assetMap);
    static Engine::Coroutine CacheLua(std::vector<std::string> luaPaths);
    static Runtime::Task<> CacheLuas(std::string assetMap, std::function<void()> callback = nullptr);
    static Runtime::Task<> CacheLuas(std::vector<std::string> luaPaths,
                                     std::function<void()> callback = nullptr);

    bool HasGameStart() const { return hasGameStart_; }
    const std::shared_ptr<Lua::LuaEnv>& LuaEnvInstance() const { return luaEnv_; }
    const std::string& LastSceneName() const { return lastSceneName_; }

    // Scene handlers (subscribed between StartGame and Dispose) and the quit.
    void OnSceneLoaded(Engine::Scene scene, Engine::LoadSceneMode mode);
    void OnSceneUnloaded(Engine::Scene scene);
    void OnActiveSceneChanged(Engine::Scene current, Engine::Scene next);
    // Subscribes each handler once, however often it is called.
    void RegisterSceneEvents();
    void UnRegisterSceneEvents();
    void Exit();

    void Update() override;
    void OnApplicationFocus(bool hasFocus) override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override { Exit(); }
    void OnDestroy() override;

    // The shared instance, for scripts.
    static std::shared_ptr<LunexManager> GetInstance() { return Instance().Lock(); }
    static bool GetIsInit() { return IsInit; }
    static void SetIsInit(bool value) { IsInit = value; }
    // The message and Lua stack trace (empty for errors that did not come from Lua) of an error a
    // call into scripts raised, as the guarded calls log them.
    static std::pair<std::string, std::string> DescribeError(const std::exception& e);

private:
    // Calls the function "GameBase.<name>" with the arguments, guarded; skipped when missing.
    template <class... A>
    void CallGameBase(const char* path, const A&... args);
    template <class F>
    void Guarded(F&& call);

    std::shared_ptr<Lua::LuaEnv> luaEnv_;
    bool hasGameStart_ = false;
    std::string lastSceneName_ = "NULL";
    Engine::Ref<LuaUpdater> _luaUpdater;
};

ORBINA_TYPE(LunexManager, "Orbina.Framework.Lunexs.LunexManager", "orbina_framework_lua") {
    t.template Property<&LunexManager::GetIsInit, &LunexManager::SetIsInit>("IsInit");
    t.template Property<&LunexManager::GetInstance>("Instance");
    ORBINA_GETTER(HasGameStart);
    ORBINA_GETTER(LuaEnvInstance);
    ORBINA_METHOD(Init);
    ORBINA_METHOD(InitLuaEnv);
    ORBINA_METHOD(OnInit);
    ORBINA_METHOD(StartGame);
    ORBINA_METHOD(LoadScript);
    ORBINA_METHOD(SafeDoString);
    ORBINA_METHOD(ReloadScript);
    ORBINA_METHOD(Restart);
    ORBINA_METHOD(DisposeAsync);
    ORBINA_METHOD(Dispose);
    ORBINA_METHOD(ClearGameObejctLuaData);
    ORBINA_METHOD(GetDebug);
    ORBINA_METHOD(GetHotFixPath);
    ORBINA_METHOD(NetStateListener);
    using M = LunexManager;
    t.template Method<static_cast<Engine::Coroutine (*)(std::vector<std::string>)>(&M::ReCacheLua)>(
        "ReCacheLua");
    t.template Method<static_cast<Engine::Coroutine (*)()>(&M::ReCacheLua)>("ReCacheLua");
    t.template Method<static_cast<Engine::Coroutine (*)(std::string)>(&M::CacheLua)>("CacheLua");
    t.template Method<static_cast<Engine::Coroutine (*)(std::vector<std::string>)>(&M::CacheLua)>("CacheLua");
    t.template Method<static_cast<Runtime::Task<> (*)(std::string, std::function<void()>)>(&M::CacheLuas)>(
         "CacheLuas")
        .Defaults({Runtime::Boxed()});
    t.template Method<static_cast<Runtime::Task<> (*)(std::vector<std::string>, std::function<void()>)>(
        &M::CacheLuas)>("CacheLuas")
        .Defaults({Runtime::Boxed()});
}

} // namespace Orbina::Framework::Lunexs
