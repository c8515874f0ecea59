#include "modules/interstitial/SceneInfo.h"

#include "foundation/singletons/CoroutineTool.h"
#include "hostbridge/native/NativeProtocol.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Material.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Screen.h"
#include "platform/engine/addressables/Addressables.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Modules::Interstitial {

using namespace Engine;

void SceneInfo::LoadSceneAsync(const std::string& nextScenekey_, LoadSceneMode loadMode_,
                               bool activateOnLoad_, Runtime::Delegate<void()> endCallback_) {
    nextScenekey = nextScenekey_;
    loadMode = loadMode_;
    activateOnLoad = activateOnLoad_;
    endCallback = std::move(endCallback_);
    auto runner = Framework::Base::Tools::CoroutineTool::Instance().Lock();
    if (!runner) {
        throw Runtime::InvalidOperationException("No routine runner to change the scene on.");
    }
    runner->StartCoroutine(ChangeScene(++calls_));
}

Coroutine SceneInfo::ChangeScene(unsigned call) {
    co_yield GetCapture();
    // Loading the intermediate scene for a superseded call too would replace the one the latest
    // call is served in, and its manager's end would clear the latest call's callback.
    if (call != calls_) {
        co_return;
    }
    co_yield SceneManager::LoadSceneAsync(kInterstitialScene, LoadSceneMode::Single);
}

Coroutine SceneInfo::GetCapture() {
    co_yield WaitForEndOfFrame{};
    const int w = Engine::Screen::Width();
    const int h = Engine::Screen::Height();
    auto texture = std::make_shared<Texture2D>(w, h, TextureFormat::RGB24, false);
    // The screen as rendered, whatever render texture was left active.
    const auto previous = RenderTexture::active();
    RenderTexture::SetActive(nullptr);
    texture->ReadPixels(Rect(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)), 0, 0);
    RenderTexture::SetActive(previous);
    texture->Apply();
    co_yield nullptr;
    // The capture this one replaces goes with its last holder.
    screenTexture2D = std::move(texture);
}

void InterstitialManager::Start() {
    StartCoroutine(Run());
}

Coroutine InterstitialManager::Run() {
    if (SceneInfo::screenTexture2D) {
        if (auto image = GetComponent<Image>().Lock()) {
            auto material = std::make_shared<Material>(image->material());
            material->SetMainTexture(SceneInfo::screenTexture2D);
            image->SetMaterial(material);
        }
    }
    Native::NativeProtocol::ShowNativeAd(true);
    co_yield WaitForEndOfFrame{};
    const auto callback = SceneInfo::endCallback;
    const std::string key = SceneInfo::nextScenekey;
    auto load = AddressableAssets::Addressables::LoadSceneAsync(key, SceneInfo::loadMode,
                                                                SceneInfo::activateOnLoad, 100);
    // A single load replaces this scene and this manager with it: the end of the load is heard on
    // the operation, not in this routine.
    std::weak_ptr<AddressableAssets::OperationBase> operation = load.Internal();
    auto finish = [operation, callback, key](AsyncOperation&) {
        auto op = operation.lock();
        if (!op || op->Status() != AddressableAssets::AsyncOperationStatus::Succeeded) {
            Debug::LogError("InterstitialManager: the scene \"" + key + "\" did not load; staying in \"" +
                            SceneInfo::kInterstitialScene + "\".");
            return;
        }
        if (callback) {
            callback();
        }
    };
    if (load.IsDone()) {
        finish(*load.AsOperation());
    } else {
        load.AsOperation()->Completed().Add(finish);
    }
}

void InterstitialManager::OnDestroy() {
    SceneInfo::endCallback = nullptr;
    SceneInfo::screenTexture2D = nullptr;
}

} // namespace Orbina::Modules::Interstitial
