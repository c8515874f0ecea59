#include "startup/HubStartup.h"

#include <set>

#include "devtools/webdav/WebDavClient.h"
#include "foundation/app/AppHooks.h"
#include "foundation/app/info/AppConfig.h"
#include "foundation/app/info/Info.h"
#include "foundation/logging/LogManager.h"
#include "framework/app/ApplicationHelper.h"
#include "framework/behaviours/GameObjectExtension.h"
#include "framework/launcher/Launcher.h"
#include "framework/lua/LunexHooks.h"
#include "framework/package/TessaloomLoader.h"
#include "hostbridge/HostBridgeHooks.h"
#include "hostbridge/crashreport/CrashlensUtility.h"
#include "hostbridge/native/NativeProtocol.h"
#include "hostbridge/native/NativeUtility.h"
#include "modules/audio/AudioManager.h"
#include "modules/devtools/DVOptions.h"
#include "modules/subappsys/SubAppTransition.h"
#include "net/Default/OBServerDataRequest.h"
#include "net/Request.h"
#include "platform/crash/CrashlensAgent.h"
#include "platform/engine/Application.h"
#include "platform/engine/AudioClip.h"
#include "platform/engine/AudioMixer.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/engine/addressables/Addressables.h"
#include "platform/engine/addressables/ComponentFactory.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/runtime/Exceptions.h"
#include "startup/ScriptClasses.h"
#include "subapps/BundleServerInfo.h"
#include "subapps/core/SubAppInfo.h"
#include "subapps/core/SubAppSysUtility.h"
#include "subapps/loaders/SubAppFileLoader.h"

namespace Orbina::Startup {

namespace {

const std::shared_ptr<Log::ILog>& StartupLog() {
    static const auto log = Log::LogManager::GetLogger("HubStartup");
    return log;
}

// Keys pressed, by the frame they were pressed in.
std::set<std::pair<int, int>>& PressedKeys() {
    static std::set<std::pair<int, int>> keys;
    return keys;
}

// The on-screen analytics list's prefab, instantiated at once from the store.
Engine::Ref<Engine::GameObject> InstantiateFromStore(const std::string& address) {
    auto handle = Engine::AddressableAssets::Addressables::LoadAssetAsync<Engine::GameObject>(address);
    handle.WaitForCompletion();
    Engine::Ref<Engine::GameObject> made;
    if (handle.Status() == Engine::AddressableAssets::AsyncOperationStatus::Succeeded && handle.Result()) {
        made = Engine::Object::Instantiate(Engine::Ref<Engine::GameObject>(handle.Result()));
    }
    Engine::AddressableAssets::Addressables::Release(handle);
    return made;
}

// The sub-app list's GET to the maker's server, through the request module; null when the module
// cannot be started.
Runtime::Task<std::shared_ptr<App::ServerResponse>> ServerGet(std::string url, App::QueryPairs query,
                                                              float timeout) {
    Net::Request::StringMap map;
    for (const auto& [key, value] : query) {
        map[key] = value;
    }
    auto task = Net::Request::OBServerGetAsync(url, map, std::nullopt, timeout);
    if (!task.SharedState()) {
        co_return nullptr;
    }
    auto response = co_await task;
    if (!response) {
        co_return nullptr;
    }
    auto answer = std::make_shared<App::ServerResponse>();
    answer->Result = response->Result();
    answer->Exception = response->Exception();
    co_return answer;
}

// The template of the managers kept across scenes, which the launcher copies once its services
// run: the audio manager with its mixer (the group "Master" and its channels Music, Sound and
// Voice, in that order) and its stand-in clip for a voice missing in the current language. The
// template lies under an inactive holder of the first scene, so nothing of it wakes, while its
// copy (active, at the root) does.
Engine::Ref<Engine::GameObject> MakePersistentManagers() {
    auto holder = Engine::GameObject::Create("[Templates]");
    holder->SetActive(false);
    auto managers = Engine::GameObject::Create("PersistentManagers");
    managers->Transform()->SetParent(holder->Transform(), false);
    auto audio = managers->AddComponent<Modules::Audio::AudioManager>().Lock();
    audio->_masterAudioMixer = Engine::Audio::AudioMixer::Create(
        "AudioMixer", {"Master", "Master/Music", "Master/Sound", "Master/Voice"});
    // Half a second of silence at 22,050 Hz.
    audio->defaultClip = std::make_shared<Engine::AudioClip>(1, 22050, 11025);
    audio->defaultClip->SetName("DefaultClip");
    return managers;
}

} // namespace

void HubStartup::InstallHooks() {
    using Modules::Native::NativeProtocol;
    using Modules::Native::NativeUtility;

    App::AppHooks app;
    app.GetDebug = [] {
        return NativeProtocol::GetDebug();
    };
    app.GetAppConfig = [] {
        return NativeUtility::GetAppConfig();
    };
    app.GetNetworkType = [] {
        return NativeUtility::GetNetworkType();
    };
    App::AppHooks::Install(std::move(app));

    HostBridge::HostBridgeHooks bridge;
    bridge.SupportEngineProtocol = [] {
        return App::Info::SupportEngineProtocol;
    };
    bridge.CloseSplash = [] {
        BeginingScene::CloseSplash();
    };
    bridge.HandleServerMessage = [](const std::string& json) {
        Net::Default::OBServerDataRequest::HandleMessageCallback(json);
    };
    bridge.GetAge = [] {
        return Modules::SubAppSys::SubAppSysUtility::GetAge4Umeng();
    };
    bridge.InstantiateTip = [](const std::string& address) {
        return InstantiateFromStore(address);
    };
    // Headless: the analytics list's lines go to the log.
    bridge.SetTipText = [](const Engine::Ref<Engine::GameObject>&, const std::string& text) {
        StartupLog()->Info(text);
    };
    HostBridge::HostBridgeHooks::Install(std::move(bridge));

    // The reporter's host route, probe and filter; before the launcher starts the agent.
    CrashlensUtility::AttachToAgent();

    Framework::Lunexs::LunexHooks lua;
    lua.IsBundle = [] {
        return Global::isBundle;
    };
    lua.CurrentModuleKey = [] {
        return Modules::SubAppSys::SubAppInfo::CurrentModuleKey;
    };
    Modules::SubAppSys::SubAppLuaLoaders::Fill(lua);
    lua.DeleteAllLuaData = [] {
        Framework::Lunexs::GameObjectExtension::DeleteAllLuaData();
    };
    lua.GetKeyDown = [](int keyCode) {
        return PressedKeys().count({Engine::Time::FrameCount(), keyCode}) != 0;
    };
    Framework::Lunexs::LunexHooks::Install(std::move(lua));

    App::SubAppServerHooks server;
    server.OBServerGetAsync = [](const std::string& url, const App::QueryPairs& query, float timeout) {
        return ServerGet(url, query, timeout);
    };
    App::SubAppServerHooks::Install(std::move(server));
}

std::vector<std::string> HubStartup::MissingHooks() {
    std::vector<std::string> missing;
    auto add = [&](const char* owner, const std::vector<std::string>& members) {
        for (const auto& m : members) {
            missing.push_back(std::string(owner) + "." + m);
        }
    };
    add("AppHooks", App::AppHooks::Installed().Missing());
    add("HostBridgeHooks", HostBridge::HostBridgeHooks::Installed().Missing());
    add("CrashlensAgentHooks", Crash::CrashlensAgentHooks::Installed().Missing());
    add("LunexHooks", Framework::Lunexs::LunexHooks::Installed().Missing());
    add("SubAppServerHooks", App::SubAppServerHooks::Installed().Missing());
    return missing;
}

void HubStartup::PressKey(int keyCode) {
    auto& keys = PressedKeys();
    const int frame = Engine::Time::FrameCount();
    std::erase_if(keys, [frame](const auto& k) { return k.first < frame; });
    keys.insert({frame, keyCode});
}

void HubStartup::ApplyDeveloperSettings() {
    const auto app = App::AppConfig::App();
    auto login = [&](const char* userKey,
                     const char* passwordKey) -> std::optional<DevTools::WebDavClient::Credential> {
        const std::string user = app->GetString(userKey).value_or("");
        const std::string password = app->GetString(passwordKey).value_or("");
        if (user.empty() || password.empty())
            return std::nullopt;
        return DevTools::WebDavClient::Credential{user, password};
    };
    DVOptions::PackageServerBase = app->GetString("devPackageServer").value_or("");
    DevTools::WebDavClient::SetCredential(login("devFtpUser", "devFtpPassword"));
    DevTools::WebDavClient::SetDownloadCredential(login("devDownloadUser", "devDownloadPassword"));
}

void HubStartup::Boot(const std::filesystem::path& basePackage) {
    if (!std::filesystem::is_regular_file(basePackage)) {
        throw Runtime::FileNotFoundException("No package archive at \"" + basePackage.string() + "\"");
    }
    const std::string base = std::filesystem::absolute(basePackage).string();
    Engine::Application::SetDataPath(base);
    Engine::Application::SetPackageDataPath("jar:file://" + base + "!/assets");
    // The package index is built here, once; the launcher's start of the reader then finds it made.
    StreamingAssets::TessaloomLoader::Initialize();
    App::AppConfig::ReSet();
    ScriptClasses::Link();
    InstallHooks();
    ApplyDeveloperSettings();
    // The sample's scenes lay out UI: canvases, their rectangles and images.
    namespace AA = Engine::AddressableAssets;
    AA::ComponentFactory::Register<Engine::Canvas>("Vireo.Canvas");
    AA::ComponentFactory::Register<Engine::RectTransform>("Vireo.RectTransform");
    AA::ComponentFactory::Register<Engine::Image>("Vireo.UI.Image");
    AA::ComponentFactory::Register<Engine::RawImage>("Vireo.UI.RawImage");
    Engine::SceneManager::RegisterScene(kFirstScene, [](Engine::Scene&) {
        // The application log first, so it holds the start-up from its first line; a component
        // singleton, it keeps its own object across scene loads.
        Engine::GameObject::Create("ApplicationHelper")->AddComponent<Framework::App::ApplicationHelper>();
        auto boot = Engine::GameObject::Create("Boot Scene");
        boot->AddComponent<BeginingScene>();
        boot->AddComponent<InitializationLoader>().Lock()->persistentManager = MakePersistentManagers();
    });
    // The switch scene between two sub-apps: the switch component, with the image that shows the
    // screen as it was when the switch began.
    Engine::SceneManager::RegisterScene(Modules::SubAppSys::SubAppInfo::kSwitchScene, [](Engine::Scene&) {
        auto root = Engine::GameObject::Create("ModuleSwitch");
        auto image = Engine::GameObject::Create("Image");
        image->Transform()->SetParent(root->Transform(), false);
        image->AddComponent<Engine::Image>();
        root->AddComponent<Modules::SubAppSys::SubAppTransition>();
    });
}

} // namespace Orbina::Startup
