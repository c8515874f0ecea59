/*
 * Takes the game from its first scene to the entry scene of the configured sub-app. The splash
 * component prepares the engine and reports to the host, while the launcher sets up the services
 * and launches the sub-app. With the engine protocol, host messages start the loading and end the
 * splash; without it the launcher starts loading by itself. The entry scene is loaded once two
 * static flags, game loaded and splash ended, are both set, in whichever order.
 */
#include "framework/launcher/Launcher.h"

#include "foundation/app/info/AppConfig.h"
#include "foundation/app/info/Info.h"
#include "foundation/json/OBJson.h"
#include "foundation/logging/LogManager.h"
#include "framework/addressable/CatalogKit.h"
#include "framework/launcher/BootstrapStarter.h"
#include "framework/launcher/SpecialProjectCodes.h"
#include "framework/package/TessaloomLoader.h"
#include "framework/resources/AysncLoaderManger.h"
#include "hostbridge/events/CustomEventListener.h"
#include "hostbridge/events/NativePluginEventHandler.h"
#include "hostbridge/native/NativeAndroid.h"
#include "hostbridge/native/NativeProtocol.h"
#include "modules/devtools/AirTest.h"
#include "modules/devtools/DVOptions.h"
#include "platform/crash/CrashlensAgent.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Screen.h"
#include "platform/engine/addressables/Addressables.h"
#include "platform/tween/Tweening.h"
#include "subapps/core/SubAppInfo.h"
#include "subapps/core/SubAppSystem.h"

namespace {

using GameEngine::Framework::GameStatus;
using Orbina::Modules::EventListener::CustomEventListener;
using Orbina::Modules::Native::NativeAndroid;
using Orbina::Modules::Native::NativeProtocol;

// The local static asks for the logger on first use, not during static initialization, when the
// log manager might not be ready.
const std::shared_ptr<Orbina::Log::ILog>& LoaderLog() {
    static const auto log = Orbina::Log::LogManager::GetLogger("InitializationLoader");
    return log;
}

void CrashLog(const std::string& message) {
    Crash::CrashlensAgent::PrintLog(Crash::LogSeverity::Log, message);
}

// The host's game-status action in `dataJson`, for the splash component `scene`, which may be gone.
void HandleGameStatus(const Engine::Ref<BeginingScene>& scene, const std::optional<std::string>& dataJson) {
    // Stays empty when there is no payload, no JSON object or no "action" key, and then matches
    // neither branch below.
    std::optional<std::string> action;
    auto json = dataJson ? Orbina::OBJson::Deserialize(*dataJson) : Orbina::OBJson::Deserialize(nullptr);
    if (json && json->IsDictionary()) {
        if (const auto* value = json->AsDictionary()->Find("action")) {
            action = value->AsString();
        }
    }
    if (action == "LoadGame") {
        // The launcher is looked up on the splash component's own game object, so both components
        // must sit on the same one.
        auto self = scene.Lock();
        auto object = self ? self->GameObject().Lock() : nullptr;
        if (auto loader = object ? object->GetComponent<Orbina::InitializationLoader>().Lock() : nullptr) {
            loader->LoadGame();
        }
    } else if (action == "StartGame") {
        // The flag has to be set before the call, which reads it. If the game is still loading,
        // the call returns and LoadGameplayerScene tries again later.
        BeginingScene::isRemoveSplash = true;
        BeginingScene::CloseSplash();
    }
}

// The splash component's handler on the bus. It stays there once the first scene is gone, since the
// host may end its splash again later; "LoadGame" then finds no launcher and does nothing.
CustomEventListener::EventHandler GameStatusHandler(BeginingScene& scene) {
    return [self = Engine::Ref<BeginingScene>(&scene)](const std::optional<std::string>& dataJson) {
        HandleGameStatus(self, dataJson);
    };
}

// Runs an awaitable routine that completes at once; an error is the engine log's.
Engine::Coroutine AsRoutine(Engine::Coroutine routine) {
    co_yield std::move(routine);
}

// Reports the end of the entry-scene load.
Runtime::Task<> ReportSceneLoad(
    Engine::AddressableAssets::AsyncOperationHandle<Engine::AddressableAssets::SceneInstance> handle,
    std::string resKey) {
    // The handle and the key are by-value parameters kept in the coroutine frame, so they outlive
    // CloseSplash, which returns while the scene is still loading.
    bool failed = false;
    try {
        co_await handle.Task();
    } catch (...) {
        // The error must not leave this routine: CloseSplash drops the returned task, so nobody
        // would be waiting for it.
        failed = true;
    }
    CrashLog("Initialization scene loaded successfully.");
    if (failed) {
        Engine::Debug::Log("加载场景:" + resKey + "错误");
    }
}

} // namespace

// --- the splash component ------------------------------------------------------------------------

void BeginingScene::Awake() {
    awake_ = WakeUp();
}

Runtime::Task<> BeginingScene::WakeUp() {
    try {
        CrashLog("Begining Scene Init!");
        Engine::Application::SetTargetFrameRate(60);
        Engine::Screen::SetSleepTimeout(Engine::SleepTimeout::NeverSleep);
        // Only plain log entries lose their stack trace; the setting for warnings and errors is
        // not changed.
        Engine::Application::SetStackTraceLogType(Engine::LogType::Log, Engine::StackTraceLogType::None);
        // The receiver's start-up completes at once, so the rest runs within Awake.
        co_await NativePluginEventHandler::Instance().Lock()->Startup();
        Orbina::App::Info::Initialize();
        if (Orbina::App::Info::SupportEngineProtocol) {
            // The listener is added before the host hears of the engine start, so that a prompt
            // "LoadGame" reply finds it.
            CustomEventListener::AddEventListener("CommonAction_GameStatus", GameStatusHandler(*this));
            NativeProtocol::GameStatus(GameStatus::EngineStart);
        } else {
            NativeProtocol::StartSplash();
        }
    } catch (const std::exception& e) {
        Engine::Debug::LogException(e);
    }
}

// Handles a message passed in directly, just as the bus listener does.
void BeginingScene::RegisterCommonActionEvent(const std::optional<std::string>& dataJson) {
    HandleGameStatus(Engine::Ref<BeginingScene>(this), dataJson);
}

void BeginingScene::LoadGameplayerScene() {
    if (Orbina::App::Info::SupportEngineProtocol) {
        NativeProtocol::GameStatus(GameStatus::GameLoaded);
    }
    // Must be set before CloseSplash, which returns at once without it.
    isGamePlaySceneLoadFished = true;
    CloseSplash();
}

// Called from both ends, by the host's "StartGame" and by the finished launch. If "StartGame"
// comes during loading, the first test stops it, and the later call from LoadGameplayerScene
// passes both tests and loads the scene.
void BeginingScene::CloseSplash() {
    if (!isGamePlaySceneLoadFished) {
        return;
    }
    // With the protocol the flag is the one "StartGame" sets; without it, the plugin event
    // handler's own flag counts.
    const bool splashEnded =
        Orbina::App::Info::SupportEngineProtocol ? isRemoveSplash : NativePluginEventHandler::isRemoveSplash;
    if (!splashEnded) {
        return;
    }
    const std::string moduleName = Orbina::App::AppConfig::App()->GetString("moduleName").value_or("");
    auto subApp = Orbina::SubAppSys::SubAppSystem::GetSubApp(moduleName);
    // The order matters: each link is tested before the next one is read through it.
    if (!subApp || !subApp->entry || !subApp->entry->resKey || subApp->entry->resKey->empty()) {
        LoaderLog()->Warn("No entry scene to load: the sub-app \"" + moduleName +
                          "\" is not loaded or has no entry; staying on the first scene");
        return;
    }
    const std::string resKey = *subApp->entry->resKey;
    // Single mode replaces the first scene, and the splash with it, once the new scene is active.
    auto handle = Engine::AddressableAssets::Addressables::LoadSceneAsync(
        resKey, Engine::LoadSceneMode::Single, true, 100);
    ReportSceneLoad(handle, resKey);
}

// --- the launcher ------------------------------------------------------------------------------

namespace Orbina {

void InitializationLoader::Awake() {
    CrashLog("framework Init!");
    // Initialized here as well as in the splash component, so neither depends on the other waking
    // first.
    App::Info::Initialize();
    NativeAndroid::SetSupportEngineProtocol(App::Info::SupportEngineProtocol);
    LoaderLog()->Debug(std::string("SupportEngineProtocol:") +
                       (App::Info::SupportEngineProtocol ? "True" : "False"));
    // With the protocol, loading waits for the host's "LoadGame" message instead.
    if (!App::Info::SupportEngineProtocol) {
        LoadGame();
    }
}

void InitializationLoader::LoadGame() {
    if (IsDone) {
        return;
    }
    // Set at the start, so it means that loading has begun, not that it has ended. A repeated
    // "LoadGame" does nothing, even after a failed launch.
    IsDone = true;
    // The active scene picks the route: "_Initialization" leads to the bundle procedure, any other
    // scene to the developer one.
    Global::isInitialization = Engine::SceneManager::GetActiveScene().Name() == "_Initialization";
    // Has to be known before Launch, which reads it for the developer options and the log level.
    App::Info::IsDebug = NativeProtocol::GetDebug();
    // Safe mode off, in debug runs and release runs alike.
    Tween::Tweening::Init(false, false, std::nullopt);
    Tween::Tweening::defaultAutoKill = true;
    Tween::Tweening::defaultEaseType = defaultEaseType;
    Tween::Tweening::logBehaviour = Tween::LogBehaviour::Verbose;
    Global::isBundle = Global::isInitialization;
    // LoadGame does not wait for the launch; it only keeps the task.
    launch_ = Launch();
}

Runtime::Task<> InitializationLoader::Launch() {
    using namespace Framework::Launcher;
    // The steps build on one another. An exception in one skips all that follow, including the
    // sub-app launch and the scene change, and is logged below.
    try {
        Crash::CrashlensAgent::SetDebugMode(false);
        Crash::CrashlensAgent::Start();
        StreamingAssets::TessaloomLoader::Initialize();
        // Outside the host's debug mode the developer options do not exist.
        if (App::Info::IsDebug) {
            DVOptions::OnStartup();
        }
        // Only a fallback: without a configured "logLevel", debug runs use 0 and others 2. A
        // configured level wins in both.
        const int defaultLevel = App::Info::IsDebug ? 0 : 2;
        Log::LogManager::Default()->SetLevel(
            static_cast<Log::Level>(App::AppConfig::App()->GetInt("logLevel", defaultLevel)));
        Modules::AirTest::Startup();
        if (Global::isBundle) {
            Global::LaunchProcedure = std::make_shared<BundleLaunchProcedure>();
        } else {
            Global::LaunchProcedure = std::make_shared<DevModeLaunchProcedure>();
        }
        // Fills the registry's shell, which has to be done before LaunchAsync below asks the
        // registry for a sub-app.
        Global::LaunchProcedure->BuildStartup();
        App::BootstrapStarter::Execute();
        Modules::Addressable::CatalogKit::Initialize();
        auto loaders = Modules::Addressable::AsyncLoader::AysncLoaderManger::Instance();
        // Started on the side: the launch goes on without awaiting the result.
        Engine::CoroutineRunner::Instance().Start(std::weak_ptr<void>(), AsRoutine(loaders->Initialize()));
        if (persistentManager) {
            // The copy is kept across scene changes, since a scene loaded in Single mode would
            // otherwise destroy it.
            auto copy = Engine::Object::Instantiate(persistentManager);
            Engine::Object::DontDestroyOnLoad(copy);
        }
        // An unset "moduleName" gives an empty id in bundle mode; developer runs ignore the
        // setting.
        const std::string id = Global::isBundle ? App::AppConfig::App()->GetString("moduleName").value_or("")
                                                : std::string(SpecialProjectCodes::DevMode);
        // Set before the launch, so code that runs during it already sees the new key.
        Modules::SubAppSys::SubAppInfo::CurrentModuleKey = id;
        co_await SubAppSys::SubAppSystem::LaunchAsync(id, SubAppSys::SubAppLaunchMode::Single);
        // A run started from another scene has no splash to close and stays where it is.
        if (Global::isInitialization) {
            BeginingScene::LoadGameplayerScene();
        }
    } catch (const std::exception& e) {
        Engine::Debug::LogException(e);
    }
}

} // namespace Orbina
