#pragma once
// Pictures of the screen or of one object, a camera rendering into a UI texture, the device camera
// on a raw image, and camera and microphone permissions. Every path is the caller's full path,
// written through GameUtility::SafeWriteAllBytes (its folder made when needed, a failure logged,
// never raised).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/singletons/MonoSingleton.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/DeviceCamera.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/ui/AspectRatioFitter.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/runtime/Delegate.h"

namespace Orbina::Framework::Tools {

using PathCallback = Runtime::Delegate<void(std::string)>;

class Screenshot {
public:
    Screenshot() = delete;

    // At the end of this frame: the whole screen as an RGBA PNG at `path`, then the callback.
    static void ShotFullScene(const std::string& path, PathCallback callback = nullptr);
    // At once: a copy of the object alone, rendered with a copy of the main camera (layer 31), the
    // part of the screen that holds it as PNG, then the callback. Without renderers, or when that
    // part is empty, nothing is written (logged) and the callback still runs.
    static void ShotGo(const std::string& path, const std::shared_ptr<Engine::GameObject>& go,
                       PathCallback callback = nullptr);

private:
    static Engine::Coroutine FullScene(std::string path, PathCallback callback);
};

class ScreenshotTool {
public:
    ScreenshotTool() = delete;

    // The whole screen as JPEG (RGB with mipmaps, quality 75) over the next frames, then the callback.
    static void CaptureImage(const std::string& path, PathCallback callback = nullptr);
    // On Android: asks the media scanner to scan the file, so the device's picture library lists
    // it; elsewhere nothing. A failure of the Java calls reaches the caller (JavaException), the
    // Java references already released.
    static void RefreshPhoto(const std::string& path);

    static constexpr const char* kMediaScannerClass = "android.media.MediaScannerConnection";

private:
    static Engine::Coroutine Capture(std::string path, PathCallback callback);
};

class RenderCameraTool {
public:
    static inline const Engine::Vector3 TARGET_POS{0.0f, 0.55f, 7.0f};
    static inline const Engine::Vector3 TARGET_ROT{0.0f, 180.0f, 0.0f};

    Engine::Ref<Engine::Camera> renderCamera;
    Engine::Ref<Engine::GameObject> target;
    std::shared_ptr<Engine::RenderTexture> renderTexture;

    // A new object "ModelCamera" with a perspective camera of 10 degrees, those clear flags and that
    // culling mask, clearing to transparent black.
    static std::shared_ptr<Engine::Camera> CreateCamera(Engine::CameraClearFlags clearFlags, int layerMask);
    static std::shared_ptr<RenderCameraTool> CreateRender(const std::shared_ptr<Engine::Camera>& camera,
                                                          const std::shared_ptr<Engine::RawImage>& image,
                                                          int width, int height, int depth,
                                                          Engine::RenderTextureFormat format);
    static std::shared_ptr<RenderCameraTool> CreateRender(const std::shared_ptr<Engine::Camera>& camera,
                                                          int width, int height, int depth,
                                                          Engine::RenderTextureFormat format);

    // Puts the camera under the object at the local position and rotation (Euler degrees) given,
    // TARGET_POS and TARGET_ROT when omitted.
    void SetTarget(const std::shared_ptr<Engine::GameObject>& go,
                   std::optional<Engine::Vector3> position = std::nullopt,
                   std::optional<Engine::Vector3> rotation = std::nullopt);
    std::vector<std::uint8_t> GetBytes() const;
    static std::vector<std::uint8_t> GetBytes(const std::shared_ptr<Engine::RenderTexture>& texture);
    static std::vector<std::uint8_t> GetBytes(const std::shared_ptr<Engine::RawImage>& image);
    // A readable RGBA copy of any texture.
    static std::shared_ptr<Engine::Texture2D>
    TextureToTexture2D(const std::shared_ptr<Engine::Texture>& texture);
    void SetVisible(bool visible);
    void Destroy();
};

class WebCamTool : public Base::Singleton::MonoSingleton<WebCamTool> {
public:
    std::string DeviceName;
    bool isFront = false;
    std::shared_ptr<Engine::WebCamTexture> webCamera;
    Engine::Ref<Engine::AspectRatioFitter> fit;
    Engine::Ref<Engine::RawImage> background;
    float Scale = 0.5f;

    // Asks for camera permission and shows the first camera facing the wanted way on the image.
    void StartWebCamera(const std::shared_ptr<Engine::RawImage>& image, bool front);
    void StopWebCamera();
    // Stops the camera and destroys the tool's object.
    void Destroy();
    void Update() override;

private:
    Engine::Coroutine Open();
};

class UserAuthorizationTool {
public:
    UserAuthorizationTool() = delete;

    static bool HasUserAuthorization(Engine::UserAuthorization kind);
    static std::shared_ptr<Engine::AsyncOperation> RequestUserAuthorization(Engine::UserAuthorization kind);
    // A camera texture (not started) for the device at that index; an index outside the list is
    // an IndexOutOfRangeException.
    static std::shared_ptr<Engine::WebCamTexture> OpenCamera(int index, int width, int height, int fps);
};

ORBINA_TYPE(Screenshot, "Orbina.Framework.Tools.Screenshot", "orbina_framework_tools") {
    using S = Screenshot;
    t.Method<&S::ShotFullScene>("ShotFullScene", Runtime::MemberFlags::Static).Defaults({Runtime::Boxed()});
    t.Method<&S::ShotGo>("ShotGo", Runtime::MemberFlags::Static).Defaults({Runtime::Boxed()});
}
ORBINA_TYPE(WebCamTool, "Orbina.Framework.Tools.WebCamTool", "orbina_framework_tools") {
    t.Base<Engine::Object>();
}
ORBINA_TYPE(UserAuthorizationTool, "Orbina.Framework.Tools.UserAuthorizationTool", "orbina_framework_tools") {
    using U = UserAuthorizationTool;
    t.Method<&U::HasUserAuthorization>("HasUserAuthorization", Runtime::MemberFlags::Static);
    t.Method<&U::RequestUserAuthorization>("RequestUserAuthorization", Runtime::MemberFlags::Static);
    t.Method<&U::OpenCamera>("OpenCamera", Runtime::MemberFlags::Static);
}

} // namespace Orbina::Framework::Tools
