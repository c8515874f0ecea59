#pragma once
// A scene change with the host's interstitial advert: the script's call captures the screen, keeps
// the next scene's key, load mode, activation flag and end callback here, and loads the scene
// "_Interstitial"; there the InterstitialManager shows the capture as a still picture, asks the
// host for the advert and loads the next scene from the content store, running the end callback
// when that load succeeds.

#include <memory>
#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/Texture2D.h"
#include "platform/runtime/Delegate.h"

namespace Orbina::Modules::Interstitial {

class SceneInfo {
public:
    SceneInfo() = delete;

    static constexpr const char* kInterstitialScene = "_Interstitial";

    static inline std::string nextScenekey;
    static inline Engine::LoadSceneMode loadMode = Engine::LoadSceneMode::Single;
    static inline bool activateOnLoad = true;
    static inline Runtime::Delegate<void()> endCallback;
    static inline std::string currentSceneName;
    // The last capture: RGB24, the screen's size.
    static inline std::shared_ptr<Engine::Texture2D> screenTexture2D;

    // Stores the arguments, captures the screen and loads "_Interstitial" (single), over the next
    // frames on the routine runner of CoroutineTool.
    static void LoadSceneAsync(const std::string& nextScenekey_, Engine::LoadSceneMode loadMode_,
                               bool activateOnLoad_, Runtime::Delegate<void()> endCallback_);
    // After this frame's rendering reads the screen into a new texture; one frame later stores it
    // in screenTexture2D.
    static Engine::Coroutine GetCapture();

private:
    // Only the latest call goes on to the intermediate scene: a call made while an earlier one
    // still captures supersedes it, so the arguments it stored are the ones served.
    static Engine::Coroutine ChangeScene(unsigned call);
    static inline unsigned calls_ = 0;
};

// In the scene "_Interstitial", on an object with a UI image.
class InterstitialManager : public Engine::Behaviour {
public:
    void Start() override;
    void OnDestroy() override;

private:
    Engine::Coroutine Run();
};

ORBINA_TYPE(SceneInfo, "Orbina.Modules.Interstitial.SceneInfo", "orbina_modules_interstitial") {
    using S = SceneInfo;
    t.Field<&S::nextScenekey>("nextScenekey");
    t.Field<&S::loadMode>("loadMode");
    t.Field<&S::activateOnLoad>("activateOnLoad");
    t.Field<&S::endCallback>("endCallback");
    t.Field<&S::currentSceneName>("currentSceneName");
    t.Field<&S::screenTexture2D>("screenTexture2D");
    t.Method<&S::LoadSceneAsync>("LoadSceneAsync", Runtime::MemberFlags::Static);
    t.Method<&S::GetCapture>("GetCapture", Runtime::MemberFlags::Static);
}
ORBINA_TYPE(InterstitialManager, "Orbina.Modules.Interstitial.InterstitialManager",
            "orbina_modules_interstitial") {
    t.Base<Engine::Object>();
}

} // namespace Orbina::Modules::Interstitial
