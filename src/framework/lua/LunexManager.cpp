/*
 * Builds the Lua machine, boots its scripts, passes engine events into them and closes it again;
 * it also holds the routines that fill the script cache. Init and Restart both go through
 * InitLuaEnv and then OnInit, which ends in StartGame unless a boot script has already started the
 * game. Two members gate the rest: luaEnv_, null when there is no machine, and hasGameStart_,
 * cleared by InitLuaEnv and set by StartGame. The cache routines never touch the machine; they
 * pass a shared Failure outwards to a wrapper that rethrows it or fails a task with it.
 */
#include "framework/lua/LunexManager.h"

#include <exception>
#include <utility>

#include "foundation/app/info/Info.h"
#include "foundation/json/OBJson.h"
#include "foundation/logging/LogManager.h"
#include "foundation/reflection/AccessExtensions.h"
#include "foundation/util/XxteaCryptograph.h"
#include "framework/lua/LunexConfig.h"
#include "framework/lua/LunexHooks.h"
#include "framework/lua/loaders/AddressableLoader.h"
#include "framework/lua/loaders/CacheLoader.h"
#include "framework/lua/loaders/DecodableLoader.h"
#include "framework/resources/AysncLoaderManger.h"
#include "hostbridge/events/CustomEventListener.h"
#include "hostbridge/native/NativeUtility.h"
#include "platform/crash/CrashlensAgent.h"
#include "platform/engine/Application.h"
#include "platform/engine/CoroutineRunner.h"
#include "platform/engine/Debug.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/TextAsset.h"
#include "platform/lua/LuaException.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/TaskCompletionSource.h"

namespace Orbina::Framework::Lunexs {

namespace {

using Modules::Addressable::AsyncLoader::AysncLoaderManger;
using Modules::EventListener::CustomEventListener;

const std::shared_ptr<Log::ILog>& Logger() {
    static const std::shared_ptr<Log::ILog> log = Log::LogManager::GetLogger<LunexManager>();
    return log;
}

constexpr const char* kNetStateEvent = "CommonCallback_NetState";

// The one net-state handler; its identity lets each boot replace it instead of adding another.
const CustomEventListener::EventHandler& NetStateHandler() {
    // Expects a JSON object such as {"params":"wifi"}, which sets NetState to "wifi". A missing
    // argument, a non-object or an absent "params" throws before NetState is touched, so the
    // previous state stays; a "params" that yields no string sets it to empty.
    static const CustomEventListener::EventHandler handler([](const std::optional<std::string>& arg) {
        if (!arg)
            throw Runtime::ArgumentNullException("eventArg");
        auto value = OBJson::Deserialize(*arg);
        auto dict = value ? value->AsDictionary() : nullptr;
        if (!dict)
            throw Runtime::FormatException("The network state is not a JSON object.");
        const OBJsonObject* params = dict->Find(std::string("params"));
        if (!params)
            throw Runtime::KeyNotFoundException("The network state has no \"params\".");
        App::Info::NetState = params->AsString().value_or(std::string());
        Logger()->Debug("GetNetworkType change: " + App::Info::NetState);
    });
    return handler;
}

// Carries an error out of a nested routine. The inner routine and its wrapper hold the same
// instance, and a null error means success so far.
struct Failure {
    std::exception_ptr error;
};

// Checks the count before the kind, so a call without arguments gets the same ArgumentException as
// one with a non-string name. The returned string is a copy and does not depend on the argument's
// storage.
std::string NameArgument(std::span<const Runtime::Boxed> args, std::size_t at) {
    if (args.size() <= at || args[at].Kind() != Runtime::BoxedKind::String)
        throw Runtime::ArgumentException("The member name must be a string.", "name");
    return std::string(args[at].StringView());
}

// A value the script left out becomes an empty Boxed, so obj:SetFieldValue("x") acts like passing
// an empty value instead of failing here.
Runtime::Boxed ValueArgument(std::span<const Runtime::Boxed> args, std::size_t at) {
    return args.size() > at ? args[at] : Runtime::Boxed();
}

// What a script's obj:GetMethod(name) answers: a callable as m:Invoke(target, {args}).
using ScriptMethod = std::function<Runtime::Boxed(Runtime::Boxed, std::vector<Runtime::Boxed>)>;

// The access operations scripts call on every object: obj:GetFieldValue(name), ...
void AddAccessMethods(Lua::LuaEnv& env) {
    env.AddObjectMethod("GetFieldValue", [](const Runtime::Boxed& o, std::span<const Runtime::Boxed> args) {
        return AccessExtensions::GetFieldValue(o, NameArgument(args, 0));
    });
    env.AddObjectMethod("SetFieldValue", [](const Runtime::Boxed& o, std::span<const Runtime::Boxed> args) {
        AccessExtensions::SetFieldValue(o, NameArgument(args, 0), ValueArgument(args, 1));
        return Runtime::Boxed();
    });
    env.AddObjectMethod("GetPropertyValue",
                        [](const Runtime::Boxed& o, std::span<const Runtime::Boxed> args) {
                            return AccessExtensions::GetPropertyValue(o, NameArgument(args, 0));
                        });
    env.AddObjectMethod(
        "SetPropertyValue", [](const Runtime::Boxed& o, std::span<const Runtime::Boxed> args) {
            AccessExtensions::SetPropertyValue(o, NameArgument(args, 0), ValueArgument(args, 1));
            return Runtime::Boxed();
        });
    env.AddObjectMethod("Invoke", [](const Runtime::Boxed& o, std::span<const Runtime::Boxed> args) {
        const std::string name = NameArgument(args, 0);
        // NameArgument has already thrown if there were no arguments, so dropping the first one is
        // in range; what remains, possibly nothing, goes to the method.
        return AccessExtensions::Invoke(o, name, args.subspan(1));
    });
    env.AddObjectMethod("GetMethod", [](const Runtime::Boxed& o, std::span<const Runtime::Boxed> args) {
        const Runtime::MethodInfo* method = AccessExtensions::GetMethod(o, NameArgument(args, 0));
        if (!method)
            return Runtime::Boxed();
        // Captures the method description but not the object it was looked up on: the script names
        // the target again on each Invoke. An unknown method gives an empty Boxed above instead of
        // an error.
        return Runtime::Box(ScriptMethod([method](Runtime::Boxed target, std::vector<Runtime::Boxed> values) {
            return method->Invoke(target, values);
        }));
    });
}

// Address lines of an asset map: split at line feeds, empty entries dropped, nothing trimmed.
std::vector<std::string> SplitLines(const std::string& text) {
    // For "a\n\nb" (size 4) the pieces are 0-1 "a", 2-2 empty and dropped, and 3-4 "b"; start then
    // becomes 5 and the loop ends. A carriage return before the line feed stays part of the
    // address.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Parameters are taken by value, here and in the routines below, because the coroutine outlives
// the call that creates it and a reference to a caller's temporary would dangle. If starting the
// batch throws, the error is stored, batch stays null and the routine ends without waiting.
Engine::Coroutine CacheList(std::vector<std::string> luaPaths, std::shared_ptr<Failure> failure) {
    std::shared_ptr<Modules::Addressable::AsyncLoader::LuaAsyncLoader> batch;
    try {
        batch = AysncLoaderManger::Instance()->LoadLuaAsync(luaPaths);
    } catch (...) {
        failure->error = std::current_exception();
    }
    if (batch)
        co_yield batch;
}

// Loads one map, caches the scripts it lists, then gives the map back. The map asset and its
// loader are held until the nested CacheList has ended.
Engine::Coroutine CacheMap(std::string assetMap, std::shared_ptr<Failure> failure) {
    auto manager = AysncLoaderManger::Instance();
    std::shared_ptr<Modules::Addressable::AsyncLoader::BaseAssetAsyncLoader> loader;
    try {
        loader = manager->LoadAssetAsync(assetMap, typeid(Engine::TextAsset));
    } catch (...) {
        failure->error = std::current_exception();
        co_return;
    }
    co_yield loader;
    auto text = std::dynamic_pointer_cast<Engine::TextAsset>(loader->asset);
    // Reached both when nothing was loaded and when the asset has another type. Only the second
    // case has an asset to release, but the loader is disposed in both.
    if (!text) {
        failure->error = std::make_exception_ptr(Runtime::InvalidOperationException(
            "The asset map \"" + assetMap + "\" did not load as a text asset."));
        if (loader->asset)
            manager->ReleaseAsset(loader->asset);
        loader->Dispose();
        co_return;
    }
    // A failure in the nested routine is only recorded in failure, not thrown, so the two clean-up
    // lines below still run.
    co_yield CacheList(SplitLines(text->Text()), failure);
    manager->ReleaseAsset(loader->asset);
    loader->Dispose();
}

// Works through the maps one after another and stops at the first failure: with maps A, B and C
// and an error in B, A is cached and C is not tried.
Engine::Coroutine CacheMaps(std::vector<std::string> assetsMaps, std::shared_ptr<Failure> failure) {
    for (const auto& map : assetsMaps) {
        co_yield CacheMap(map, failure);
        if (failure->error)
            co_return;
    }
}

// Runs the work and rethrows its failure, so that the engine logs it and the routines waiting on
// this one end.
Engine::Coroutine Finish(Engine::Coroutine work, std::shared_ptr<Failure> failure) {
    co_yield std::move(work);
    if (failure->error)
        std::rethrow_exception(failure->error);
}

// The task form: completes when the routine ends, with its failure; the callback runs on success.
Runtime::Task<> AsTask(Engine::Coroutine work, std::shared_ptr<Failure> failure,
                       std::function<void()> callback) {
    // Routine and caller share one completion: the copy of done handed to run completes the task
    // returned from the original.
    Runtime::TaskCompletionSource<> done;
    // The lambda captures nothing and gets everything as parameters. Parameters are moved into the
    // coroutine's frame, while captures would live in the lambda object, which is gone once AsTask
    // returns.
    auto run = [](Engine::Coroutine w, std::shared_ptr<Failure> f, std::function<void()> cb,
                  Runtime::TaskCompletionSource<> tcs) -> Engine::Coroutine {
        co_yield std::move(w);
        if (f->error) {
            tcs.TrySetException(f->error);
            co_return;
        }
        // The callback runs before the task completes, so code awaiting the task sees its effects,
        // and an exception from the callback becomes the task's failure.
        try {
            if (cb)
                cb();
            tcs.TrySetResult();
        } catch (...) {
            tcs.TrySetException(std::current_exception());
        }
    };
    Engine::CoroutineRunner::Instance().Start(
        std::weak_ptr<void>(), run(std::move(work), std::move(failure), std::move(callback), done));
    return done.Task();
}

// Completes at the end of the current frame.
Runtime::Task<> EndOfFrame() {
    Runtime::TaskCompletionSource<> done;
    auto run = [](Runtime::TaskCompletionSource<> tcs) -> Engine::Coroutine {
        co_yield Engine::WaitForEndOfFrame{};
        tcs.TrySetResult();
    };
    Engine::CoroutineRunner::Instance().Start(std::weak_ptr<void>(), run(done));
    return done.Task();
}

} // namespace

// The Lua case is tested first, since it is the only one that supplies a stack trace; the other
// two return an empty second string.
std::pair<std::string, std::string> LunexManager::DescribeError(const std::exception& e) {
    if (const auto* lua = dynamic_cast<const Lua::LuaException*>(&e))
        return {lua->Message(), lua->StackTrace()};
    if (const auto* runtime = dynamic_cast<const Runtime::Exception*>(&e))
        return {runtime->Message(), std::string()};
    return {e.what(), std::string()};
}

// Common wrapper for calls into scripts: the error is logged and swallowed, so callers carry on as
// if the call had returned. Only exceptions derived from std::exception are caught.
template <class F>
void LunexManager::Guarded(F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        auto [message, stackTrace] = DescribeError(e);
        Logger()->ErrorFormat("LUA: {0}\n {1}", message, stackTrace);
    }
}

template <class... A>
void LunexManager::CallGameBase(const char* path, const A&... args) {
    if (!luaEnv_ || luaEnv_->IsDisposed())
        return;
    // The lookup is inside the guard too, so an error while fetching the function is logged like
    // one from calling it. fn dies with the lambda, leaving no callable behind to hold up a later
    // disposal.
    Guarded([&] {
        auto fn = luaEnv_->GetDelegate<void(A...)>(path);
        if (fn)
            fn(args...);
    });
}

void LunexManager::Init() {
    MonoSingleton::Init();
    InitLuaEnv();
    OnInit();
    IsInit = true;
}

// Leaves a machine with loaders, folder access and built-ins but no script run yet. OnInit has to
// follow before the game can start.
void LunexManager::InitLuaEnv() {
    auto env = std::make_shared<Lua::LuaEnv>();
    luaEnv_ = env;
    // Debug runs ask for the strict check on disposal; Restart and OnDestroy switch it off again
    // before they close the machine.
    env->SetStrictDispose(GetDebug());
    // A new machine has no GameBase yet. Clearing the flag stops events from being forwarded to it
    // and lets OnInit call StartGame again after a restart.
    hasGameStart_ = false;

    const std::string hotFix = GetHotFixPath();
    App::Info::LuaHotFixPath = hotFix;
    Logger()->Debug("hotFix Path:" + hotFix);
    // Scripts reach the application's own folders, and may read the hot-fix folder.
    env->AddWritableRoot(Engine::Application::PersistentDataPath());
    env->AddWritableRoot(Engine::Application::TemporaryCachePath());
    env->AddReadOnlyRoot(hotFix);

    // Hooks may answer with a null loader, which is skipped here.
    auto add = [&](std::shared_ptr<Loaders::LoaderBase> loader) {
        if (loader)
            env->AddLoader(Loaders::LoaderBase::ToCustomLoader(std::move(loader)));
    };
    // Loaders are added in the order hot-fix folder, sub-app folder, cache, addressable. The
    // folder loaders use the suffix ".lua" and the bundle ones ".lua.bytes". Each has its own
    // condition, so a run may add none of them.
    if (!hotFix.empty() && LunexHooks::Installed().MakeHotFixFileLoader)
        add(LunexHooks::Installed().MakeHotFixFileLoader("Assets/", ".lua", hotFix));
    if (GetDebug() && LunexHooks::Installed().MakeSubAppFileLoader)
        add(LunexHooks::Installed().MakeSubAppFileLoader("Assets/", ".lua"));
    if (LunexHooks::IsBundleRun()) {
        auto cache = std::make_shared<Loaders::CacheLoader>("Assets/", ".lua.bytes");
        auto addressable = std::make_shared<Loaders::AddressableLoader>("Assets/", ".lua.bytes");
        if (LunexConfig::isXxtea) {
            using Base::Security::Cryptography::XxteaCryptograph;
            // Both bundle loaders are wrapped in a decoding loader and share one cryptograph;
            // without the flag they are added bare.
            auto cryptograph = std::make_shared<XxteaCryptograph>();
            add(std::make_shared<Loaders::DecodableLoader>(Loaders::LoaderBase::ToCustomLoader(cache),
                                                           cryptograph));
            add(std::make_shared<Loaders::DecodableLoader>(Loaders::LoaderBase::ToCustomLoader(addressable),
                                                           cryptograph));
        } else {
            add(cache);
            add(addressable);
        }
    }
    env->AddBuildin("cjson", Lua::LuaEnv::Cjson);
    AddAccessMethods(*env);
}

// Errors in the boot scripts are logged by LoadScript and do not stop the steps after it.
void LunexManager::OnInit() {
    NetStateListener();
    LoadScript("GameEngine.Framework.LuaScripts.Init", "Init");
    LoadScript("GameEngine.Modules.Public.Init", "Init");
    // The updater component is reused if the host's object already has one, so a restart does not
    // pile up updaters; it is handed the current machine each time.
    if (auto object = GameObject().Lock()) {
        auto updater = object->GetComponent<LuaUpdater>();
        if (!updater)
            updater = object->AddComponent<LuaUpdater>();
        _luaUpdater = updater;
        if (auto u = updater.Lock())
            u->OnInit(luaEnv_);
    }
    // StartGame is callable from scripts, so one of the two Init scripts may have run it already;
    // the check avoids a second start.
    if (!hasGameStart_)
        StartGame();
}

// GameBase has to be loaded before its Start is called. The flag is set only after Start returns,
// so scene, focus and pause events raised during Start are not forwarded. Script errors are logged
// and the flag is set all the same.
void LunexManager::StartGame() {
    LoadScript("GameEngine.Framework.LuaScripts.GameBase", "GameBase");
    SafeDoString("GameBase.Start()", "chunk");
    hasGameStart_ = true;
    RegisterSceneEvents();
}

void LunexManager::SafeDoString(const std::string& text, const std::string& chunkName) {
    if (!luaEnv_)
        return;
    Guarded([&] { luaEnv_->DoString(text, chunkName); });
}

void LunexManager::LoadScript(const std::string& name, const std::string& chunkName) {
    if (!luaEnv_)
        return;
    // The name travels as a value: it never becomes part of Lua source text.
    Guarded([&] { luaEnv_->Require(name, chunkName); });
}

// Lua's require returns the stored result for a module already in package.loaded, so the entry is
// cleared first to make LoadScript run the file again.
void LunexManager::ReloadScript(const std::string& name) {
    if (!luaEnv_)
        return;
    Guarded([&] {
        const Runtime::Boxed arg(name);
        // The name goes in as the chunk's argument, read by (...), so quotes or other special
        // characters in it cannot change the Lua text.
        luaEnv_->DoString("package.loaded[(...)] = nil", "chunk", nullptr,
                          std::span<const Runtime::Boxed>(&arg, 1));
    });
    LoadScript(name, "chunk");
}

void LunexManager::Restart() {
    // As on disposal: the per-object Lua data belongs to the old machine, and the old machine is
    // closed, whatever of it is still referenced (a script object holding one of its own callbacks
    // would keep it alive for ever). It is dropped without the disposal's live-callable check.
    ClearGameObejctLuaData();
    // The member is emptied before the old machine closes, so calls that reach the host meanwhile
    // find no machine and return early instead of using one that is closing.
    if (auto old = std::exchange(luaEnv_, nullptr)) {
        old->SetStrictDispose(false);
        old->Dispose();
    }
    InitLuaEnv();
    OnInit();
}

// The script's own clean-up runs first, while the machine still works, and the updater lets go
// next; the machine itself is closed only after the frame has ended.
Runtime::Task<> LunexManager::DisposeAsync() {
    if (hasGameStart_)
        SafeDoString("GameBase.Dispose()", "chunk");
    if (auto updater = _luaUpdater.Lock())
        updater->OnDispose();
    _luaUpdater.Reset();
    // The host may be destroyed while this waits. A Ref taken before the wait lets the code
    // afterwards find that out through Lock instead of using a dangling this.
    Engine::Ref<LunexManager> self(this);
    co_await EndOfFrame();
    if (auto host = self.Lock())
        host->Dispose();
}

void LunexManager::Dispose() {
    // Per-object Lua data goes first: its tables belong to the machine about to close.
    ClearGameObejctLuaData();
    // luaEnv_ is cleared only once its Dispose has returned. If that throws, the error is logged,
    // the machine stays in the member, and the scene handlers below are still removed.
    if (luaEnv_) {
        try {
            luaEnv_->Dispose();
            luaEnv_ = nullptr;
        } catch (const std::exception& e) {
            auto [message, stackTrace] = DescribeError(e);
            Engine::Debug::LogError(Runtime::Format("LUA: {0}\n {1}", message, stackTrace));
        }
    }
    UnRegisterSceneEvents();
}

void LunexManager::ClearGameObejctLuaData() {
    if (const auto& deleteAll = LunexHooks::Installed().DeleteAllLuaData)
        deleteAll();
}

bool LunexManager::GetDebug() const {
    return App::Info::IsDebug;
}

std::string LunexManager::GetHotFixPath() const {
    return Modules::Native::NativeUtility::GetHotFixPath(3);
}

// Removing first makes this repeatable: OnInit calls it on each boot, and a second subscription
// would handle every network change twice.
void LunexManager::NetStateListener() {
    CustomEventListener::RemoveEventListener(kNetStateEvent, NetStateHandler(), false);
    CustomEventListener::AddEventListener(kNetStateEvent, NetStateHandler(), false);
}

// The list is copied into m_AssetsMap before it is moved into the routine, and this happens at the
// call, not when the routine runs. The overload without arguments then repeats the same fill.
Engine::Coroutine LunexManager::ReCacheLua(std::vector<std::string> assetsMaps) {
    m_AssetsMap = assetsMaps;
    auto failure = std::make_shared<Failure>();
    return Finish(CacheMaps(std::move(assetsMaps), failure), failure);
}

Engine::Coroutine LunexManager::ReCacheLua() {
    return ReCacheLua(m_AssetsMap);
}

Engine::Coroutine LunexManager::CacheLua(std::string assetMap) {
    auto failure = std::make_shared<Failure>();
    // failure is copied into both calls and not moved, as the order in which the arguments are
    // evaluated is unspecified and a move could leave CacheMap with a null pointer.
    return Finish(CacheMap(std::move(assetMap), failure), failure);
}

Engine::Coroutine LunexManager::CacheLua(std::vector<std::string> luaPaths) {
    auto failure = std::make_shared<Failure>();
    return Finish(CacheList(std::move(luaPaths), failure), failure);
}

Runtime::Task<> LunexManager::CacheLuas(std::string assetMap, std::function<void()> callback) {
    auto failure = std::make_shared<Failure>();
    return AsTask(CacheMap(std::move(assetMap), failure), failure, std::move(callback));
}

Runtime::Task<> LunexManager::CacheLuas(std::vector<std::string> luaPaths, std::function<void()> callback) {
    auto failure = std::make_shared<Failure>();
    return AsTask(CacheList(std::move(luaPaths), failure), failure, std::move(callback));
}

// The scene name is stored before the script is called, and only while the game is running;
// OnActiveSceneChanged reads it later.
void LunexManager::OnSceneLoaded(Engine::Scene scene, Engine::LoadSceneMode mode) {
    if (!hasGameStart_ || !luaEnv_)
        return;
    lastSceneName_ = scene.Name();
    CallGameBase("GameBase.OnSceneLoaded", scene, mode);
}

void LunexManager::OnSceneUnloaded(Engine::Scene scene) {
    if (!hasGameStart_ || !luaEnv_)
        return;
    CallGameBase("GameBase.OnSceneUnloaded", scene);
}

void LunexManager::OnActiveSceneChanged(Engine::Scene current, Engine::Scene next) {
    // Joins module key, last loaded scene and next scene: key "shop", last "Lobby" and next
    // "Battle" give "shop:Lobby-Battle". Before any scene load was recorded the middle part is
    // "NULL". It precedes the check, so the id is updated even when no game is running.
    Crash::CrashlensAgent::SetUserId(LunexHooks::ModuleKey() + ":" + lastSceneName_ + "-" + next.Name());
    if (!hasGameStart_ || !luaEnv_)
        return;
    CallGameBase("GameBase.OnActiveSceneChanged", current, next);
}

void LunexManager::OnApplicationFocus(bool hasFocus) {
    if (!hasGameStart_ || !luaEnv_)
        return;
    CallGameBase("GameBase.OnApplicationFocus", hasFocus);
}

void LunexManager::OnApplicationPause(bool paused) {
    if (!hasGameStart_ || !luaEnv_)
        return;
    CallGameBase("GameBase.OnApplicationPause", paused);
}

// Clearing the flag after the quit call makes a second Exit do nothing and stops further events
// from reaching the scripts, though the machine itself stays open.
void LunexManager::Exit() {
    if (!luaEnv_ || !hasGameStart_)
        return;
    SafeDoString("GameBase.OnApplicationQuit()", "chunk");
    hasGameStart_ = false;
}

void LunexManager::RegisterSceneEvents() {
    UnRegisterSceneEvents();
    Engine::SceneManager::SceneLoaded().Add(
        Runtime::Delegate<void(Engine::Scene, Engine::LoadSceneMode)>::Bind(this,
                                                                            &LunexManager::OnSceneLoaded));
    Engine::SceneManager::SceneUnloaded().Add(
        Runtime::Delegate<void(Engine::Scene)>::Bind(this, &LunexManager::OnSceneUnloaded));
    Engine::SceneManager::ActiveSceneChanged().Add(
        Runtime::Delegate<void(Engine::Scene, Engine::Scene)>::Bind(this,
                                                                    &LunexManager::OnActiveSceneChanged));
}

// Freshly bound delegates stand for the subscribed ones, matched by this object and the same
// method. Each loop removes until nothing matches, so duplicates go too and calling it with
// nothing subscribed is harmless.
void LunexManager::UnRegisterSceneEvents() {
    auto loaded = Runtime::Delegate<void(Engine::Scene, Engine::LoadSceneMode)>::Bind(
        this, &LunexManager::OnSceneLoaded);
    auto unloaded = Runtime::Delegate<void(Engine::Scene)>::Bind(this, &LunexManager::OnSceneUnloaded);
    auto changed = Runtime::Delegate<void(Engine::Scene, Engine::Scene)>::Bind(
        this, &LunexManager::OnActiveSceneChanged);
    while (Engine::SceneManager::SceneLoaded().Remove(loaded)) {
    }
    while (Engine::SceneManager::SceneUnloaded().Remove(unloaded)) {
    }
    while (Engine::SceneManager::ActiveSceneChanged().Remove(changed)) {
    }
}

// The machine ticks from the moment it exists, even before the game starts; the back key is passed
// on only after StartGame has finished.
void LunexManager::Update() {
    if (!luaEnv_)
        return;
    luaEnv_->Tick();
    if (hasGameStart_ && LunexHooks::KeyDown(LunexHooks::kBackKeyCode))
        SafeDoString("GameBase.OnKeypadTapped()", "chunk");
}

void LunexManager::OnDestroy() {
    // The machine goes with its host. Scripts that hold the host (its Instance) would otherwise keep
    // the two alive for each other, the machine open for ever. Dispose also takes the host off the
    // engine's events, which must not keep a pointer to a component that is gone. As on a restart,
    // without the live-callable check: on a quit the components holding the machine's callables
    // (the updater, behaviours) may be destroyed after their host, and are going anyway.
    if (luaEnv_)
        luaEnv_->SetStrictDispose(false);
    Dispose();
}

} // namespace Orbina::Framework::Lunexs
