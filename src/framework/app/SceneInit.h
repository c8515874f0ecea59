#pragma once
// The start-up component of the sub-apps' scenes. When its scene wakes it decides whether the
// host's banner advert is shown; when the scene begins it reports entering the entry scene to the
// host (welcome screen or game status), may ask for a native or interstitial advert after a short
// delay, and may show a frames-per-second display; when it is destroyed it removes the banner and
// reports leaving the entry scene. Its advert state lives in the local preference set
// "_CACHE_/_CACHE_". Host calls fail silently with their fallbacks. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/addressables/ComponentFactory.h"
#include "platform/runtime/TypeRegistry.h"
#include "platform/tween/Tween.h"

namespace Orbina::Framework::App {

enum class SceneType {
    None = 0,
    WelcomeScene = 1,
    SelectScene = 2,
    LoadingScene = 3,
    EncourageScene = 4,
    EndScene = 5,
    IllustratedScene = 6,
};

class SceneInit : public Engine::Behaviour {
public:
    static constexpr const char* kPreferenceSet = "_CACHE_/_CACHE_";

    SceneType sceneType = SceneType::None;
    bool isGameplayScene = false;
    bool isIgnoreAd = false;
    bool isShowNativeAd = true;
    float showNativeDelayTime = 0.25f;

    // The template of the frames-per-second display (with a canvas); may be empty.
    std::shared_ptr<Engine::GameObject> fpsPb() const { return fpsPb_.Lock(); }
    void SetfpsPb(const std::shared_ptr<Engine::GameObject>& value) { fpsPb_ = value; }

    // The pending delayed advert request.
    std::shared_ptr<::Tween::Sequence> showNativeAdSqe;

    static inline bool isAddAd = false;
    static inline bool hasAd = false;
    static inline bool isFirstIntoSelectScene = false;
    static inline bool isFirstTimeEnter = true;

    SceneInit() = default;
    SceneInit(const SceneInit& other);

    // The resKey of the chosen entry of the loaded sub-app named by the configuration's
    // "moduleName"; none when that sub-app is not loaded.
    static std::optional<std::string> EntryScene();
    // EntryScene equals the active scene's path, or else its name.
    static bool IsEntryScene();

    void LoadAd();
    void RemoveAd();
    void ShowFps();
    void AddWelcomeUI();
    void ShowNativeAd();
    void ShowNativeAdAct(bool isOld = true, bool isLoading = false);

    void Awake() override { LoadAd(); }
    void Start() override;
    void OnDestroy() override;

private:
    Engine::Ref<Engine::GameObject> fpsPb_;
};

ORBINA_TYPE(SceneType, "Orbina.Framework.App.SceneType", "orbina_framework_app") {
    ORBINA_ENUM_VALUE(None);
    ORBINA_ENUM_VALUE(WelcomeScene);
    ORBINA_ENUM_VALUE(SelectScene);
    ORBINA_ENUM_VALUE(LoadingScene);
    ORBINA_ENUM_VALUE(EncourageScene);
    ORBINA_ENUM_VALUE(EndScene);
    ORBINA_ENUM_VALUE(IllustratedScene);
}

ORBINA_TYPE(SceneInit, "Orbina.Framework.App.SceneInit", "orbina_framework_app") {
    using S = SceneInit;
    t.Base<Engine::Object>();
    ORBINA_FIELD(sceneType);
    ORBINA_FIELD(isGameplayScene);
    ORBINA_FIELD(isIgnoreAd);
    ORBINA_FIELD(isShowNativeAd);
    ORBINA_FIELD(showNativeDelayTime);
    t.Property<&S::fpsPb, &S::SetfpsPb>("fpsPb");
    t.Field<&S::isAddAd>("isAddAd");
    t.Field<&S::hasAd>("hasAd");
    t.Field<&S::isFirstIntoSelectScene>("isFirstIntoSelectScene");
    t.Field<&S::isFirstTimeEnter>("isFirstTimeEnter");
    t.Property<&S::EntryScene>("EntryScene");
    t.Method<&S::IsEntryScene>("IsEntryScene", Runtime::MemberFlags::Static);
    ORBINA_METHOD(LoadAd);
    ORBINA_METHOD(RemoveAd);
    ORBINA_METHOD(ShowFps);
    ORBINA_METHOD(AddWelcomeUI);
    ORBINA_METHOD(ShowNativeAd);
    t.Method<&S::ShowNativeAdAct>("ShowNativeAdAct").Defaults({Runtime::Boxed(true), Runtime::Boxed(false)});
}
// Scenes describe it with their own settings.
ORBINA_DESCRIBABLE_COMPONENT(SceneInit, "Orbina.Framework.App.SceneInit");

} // namespace Orbina::Framework::App
