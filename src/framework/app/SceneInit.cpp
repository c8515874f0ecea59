/*
 * Ties a scene's life to the host's adverts and welcome screen. Awake requests the banner, Start
 * reports the entry scene, then considers the delayed advert and the frame-rate display, and
 * OnDestroy takes these host requests back. The advert and first-entry flags are static, so they
 * carry over from one scene's component to the next, while the pending advert sequence belongs to
 * a single component.
 */
#include "framework/app/SceneInit.h"

#include "foundation/app/info/AppConfig.h"
#include "foundation/app/info/Info.h"
#include "foundation/app/preferences/Preferences.h"
#include "hostbridge/events/CustomEventListener.h"
#include "hostbridge/native/GameStatus.h"
#include "hostbridge/native/NativeProtocol.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Object.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/tween/Tweening.h"
#include "subapps/BundleSubAppData.h"
#include "subapps/core/SubAppInfo.h"
#include "subapps/core/SubAppSystem.h"

namespace Orbina::Framework::App {

namespace {

using GameEngine::Framework::GameStatus;
using Modules::EventListener::CustomEventListener;
using Modules::Native::NativeProtocol;

constexpr const char* kHasAd = "OB_STRING_HAS_AD";
constexpr const char* kIgnoreNativeAd = "IS_IGNORE_NATIVE_AD";
constexpr const char* kNoAdModules = "OB_NO_ADD_MODULES";
constexpr const char* kBannerState = "BANNER_SHOW_STATE";

std::shared_ptr<Prefs::Preferences> Cache() {
    return Prefs::Preferences::GetPreferences(SceneInit::kPreferenceSet);
}

// Whether the current sub-app is listed among those without adverts.
bool InNoAdModules() {
    const std::string listed = Cache()->GetString(kNoAdModules, std::string()).value_or("");
    return listed.find(Modules::SubAppSys::SubAppInfo::CurrentModuleKey) != std::string::npos;
}

// Chooses between two sets of host calls: GameStatus reports when true, the separate
// welcome-screen calls when false.
bool EngineProtocol() {
    return Orbina::App::Info::SupportEngineProtocol;
}

} // namespace

// The pending advert sequence is left out, so a copy starts without one and destroying it cannot
// kill the original's request.
SceneInit::SceneInit(const SceneInit& other)
    : Engine::Behaviour(other), sceneType(other.sceneType), isGameplayScene(other.isGameplayScene),
      isIgnoreAd(other.isIgnoreAd), isShowNativeAd(other.isShowNativeAd),
      showNativeDelayTime(other.showNativeDelayTime), fpsPb_(other.fpsPb_) {}

// Also none when the configuration has no moduleName or the sub-app has no entry; IsEntryScene
// then answers false.
std::optional<std::string> SceneInit::EntryScene() {
    const auto moduleName = Orbina::App::AppConfig::App()->GetString("moduleName");
    auto subApp = moduleName ? SubAppSys::SubAppSystem::GetSubApp(*moduleName) : nullptr;
    if (!subApp)
        return std::nullopt;
    return subApp->entry ? subApp->entry->resKey : std::nullopt;
}

bool SceneInit::IsEntryScene() {
    const auto entry = EntryScene();
    if (!entry)
        return false;
    const Engine::Scene active = Engine::SceneManager::GetActiveScene();
    return *entry == active.Path() || *entry == active.Name();
}

// The sub-app checks come first, so an excluded sub-app leaves the banner listener untouched as
// well. A scene with isIgnoreAd still renews the listener and only skips the request.
void SceneInit::LoadAd() {
    if (InNoAdModules() ||
        !Orbina::App::BundleSubAppData::IsSubAppNeedBaner(Modules::SubAppSys::SubAppInfo::CurrentModuleKey))
        return;
    CustomEventListener::RemoveEventListener(kBannerState);
    // The handler captures nothing and writes only static flags, so it can still run after this
    // component is destroyed.
    CustomEventListener::AddEventListener(kBannerState, [](const std::optional<std::string>& state) {
        // Whatever is not exactly "0" counts as shown, a missing state included.
        hasAd = state != std::optional<std::string>("0");
        isAddAd = hasAd;
    });
    if (isIgnoreAd) {
        Engine::Debug::Log("忽略广告");
        return;
    }
    // With isAddAd already set, a banner is in place and no second one is requested.
    if (IsEntryScene() || isAddAd)
        return;
    Cache()->SetString(kHasAd, std::string("1"));
    isAddAd = true;
    Engine::Debug::Log("添加广告");
    NativeProtocol::AddAd(Modules::Native::ADLayout::TOP_CENTER, Orbina::App::Info::Lang);
}

// Because the listener also sets isAddAd, a banner reported by the host is removed here too, not
// just one requested by LoadAd.
void SceneInit::RemoveAd() {
    if (!isAddAd)
        return;
    isAddAd = false;
    Cache()->SetString(kHasAd, std::string("0"));
    NativeProtocol::RemoveAd();
}

void SceneInit::AddWelcomeUI() {
    if (!IsEntryScene())
        return;
    // The flag is cleared only in the entry scene. Scenes started before it leave the flag set,
    // and ShowNativeAd stays silent in them.
    if (isFirstTimeEnter) {
        if (EngineProtocol()) {
            NativeProtocol::GameStatus(GameStatus::GameStart);
        } else {
            NativeProtocol::RemoveWelcomeUI();
            NativeProtocol::FirstEnterWelcomeScene();
        }
        isFirstTimeEnter = false;
    } else if (EngineProtocol()) {
        NativeProtocol::GameStatus(GameStatus::GoBackToHomePage);
    } else {
        NativeProtocol::RemoveWelcomeUI();
        NativeProtocol::AddWelcomeUI();
    }
}

void SceneInit::ShowNativeAd() {
    const bool ignore = Cache()->GetBool(kIgnoreNativeAd, false);
    Engine::Debug::Log(std::string("isIgnoreNativeAd=") + (ignore ? "True" : "False"));
    if (isFirstTimeEnter || !isShowNativeAd || ignore || InNoAdModules())
        return;
    // The international app asks in scenes not marked as gameplay; otherwise only the select scene
    // qualifies.
    if (NativeProtocol::IsInternationalApp()) {
        if (isGameplayScene)
            return;
        ShowNativeAdAct(false, sceneType != SceneType::LoadingScene);
        return;
    }
    if (sceneType != SceneType::SelectScene)
        return;
    // The first visit to the select scene only sets the flag: visit 1 shows nothing, visits 2 and
    // 3 each request an advert.
    if (!isFirstIntoSelectScene) {
        isFirstIntoSelectScene = true;
        return;
    }
    ShowNativeAdAct(true);
}

void SceneInit::ShowNativeAdAct(bool isOld, bool isLoading) {
    const Engine::Ref<SceneInit> self(this);
    auto sequence = ::Tween::Tweening::Sequence();
    showNativeAdSqe = sequence;
    // The callback is stored in the sequence, so a strong pointer to the sequence inside it would
    // form a cycle and keep both alive. The component is held through a Ref for the same kind of
    // reason: it may be gone when the callback runs.
    std::weak_ptr<::Tween::Sequence> weak = sequence;
    sequence->AppendInterval(showNativeDelayTime);
    sequence->AppendCallback([self, weak, isOld, isLoading] {
        if (isOld)
            NativeProtocol::ShowNativeAd();
        else
            NativeProtocol::ShowNativeAd(isLoading);
        if (auto s = weak.lock(); s && s->IsActive())
            s->Kill();
        if (auto component = self.Lock())
            component->showNativeAdSqe = nullptr;
    });
}

void SceneInit::ShowFps() {
    const auto config = Orbina::App::AppConfig::JsonDecode("application.json");
    // Without a readable configuration the display is wanted; with one, only a true DEBUG_MODULE
    // turns it on, and a missing key means off.
    bool wanted = true;
    if (config) {
        wanted = false;
        if (const auto dict = config->AsDictionary()) {
            OBJsonObject debug;
            wanted = dict->TryGetValue(std::string("DEBUG_MODULE"), debug) && debug.AsBool();
        }
    }
    auto pb = fpsPb();
    if (!wanted || !pb)
        return;
    auto display = Engine::Object::Instantiate(Engine::Ref<Engine::GameObject>(pb)).Lock();
    if (!display)
        return;
    if (auto canvas = display->GetComponentInChildren<Engine::Canvas>(true).Lock())
        canvas->worldCamera = Engine::Camera::main();
}

// AddWelcomeUI must run before ShowNativeAd, since it clears isFirstTimeEnter. In the other order
// the first entry scene would be turned away by that flag.
void SceneInit::Start() {
    AddWelcomeUI();
    ShowNativeAd();
    ShowFps();
}

void SceneInit::OnDestroy() {
    RemoveAd();
    if (IsEntryScene()) {
        if (EngineProtocol())
            NativeProtocol::GameStatus(GameStatus::IntoGame);
        else
            NativeProtocol::RemoveWelcomeUI();
    }
    // Killing the pending sequence keeps a delayed advert from appearing after its scene has gone.
    if (showNativeAdSqe) {
        showNativeAdSqe->Kill();
        showNativeAdSqe = nullptr;
    }
    // Resetting the preference limits a request to ignore native adverts to the time until the
    // next such component is destroyed.
    Cache()->SetBool(kIgnoreNativeAd, false);
}

} // namespace Orbina::Framework::App
