/*
 * Turns rendered pixels into image files or byte arrays, and shows camera pictures on UI images. A
 * capture picks the render target to read, copies its pixels into a new texture, encodes that and
 * writes or returns the result. Screen captures run as coroutines because they must wait for the
 * frame to be drawn, while the shot of a single object does all its work inside the call. The
 * active render texture is state shared with the whole engine, so the code switches it just for a
 * read. The webcam part waits for permission, starts a device and then adjusts the image every
 * frame until it is stopped.
 */
#include "framework/tools/CaptureTools.h"

#include <algorithm>
#include <cmath>

#include "foundation/singletons/CoroutineTool.h"
#include "framework/utilities/GameUtility.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Graphics.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "platform/java/Bridge.h"
#include "platform/java/JavaObject.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Framework::Tools {

using namespace Engine;

namespace {

// The capture classes are static and have no component of their own to run a coroutine, so they
// borrow this shared one. Without a runner the exception reaches the caller of the capture and the
// callback is not run.
void RunOnTool(Coroutine routine) {
    auto runner = Base::Tools::CoroutineTool::Instance().Lock();
    if (!runner) {
        throw Runtime::InvalidOperationException("No routine runner for the capture.");
    }
    runner->StartCoroutine(std::move(routine));
}

void Call(const PathCallback& callback, const std::string& path) {
    if (callback) {
        callback(path);
    }
}

// Reads the rectangle of the current target into a new texture of its size.
std::shared_ptr<Texture2D> Read(const Rect& area, TextureFormat format, bool mipChain) {
    // Pixels come from whatever target is active, so the caller selects it first. The float sizes
    // are cut to whole pixels.
    auto picture = std::make_shared<Texture2D>(static_cast<int>(area.width), static_cast<int>(area.height),
                                               format, mipChain);
    picture->ReadPixels(area, 0, 0, mipChain);
    picture->Apply();
    return picture;
}

Rect WholeScreen() {
    return Rect(0.0f, 0.0f, static_cast<float>(Engine::Screen::Width()),
                static_cast<float>(Engine::Screen::Height()));
}

// Reads from the screen, whatever render texture was left active.
template <class F>
auto FromScreen(F read) {
    // The active target is put back afterwards, so rendering code that relies on it is not
    // disturbed by the capture.
    const auto previous = RenderTexture::active();
    RenderTexture::SetActive(nullptr);
    auto result = read();
    RenderTexture::SetActive(previous);
    return result;
}

} // namespace

void Screenshot::ShotFullScene(const std::string& path, PathCallback callback) {
    RunOnTool(FullScene(path, std::move(callback)));
}

// Path and callback are taken by value because the coroutine goes on after ShotFullScene has
// returned, when references to its arguments could be dangling.
Coroutine Screenshot::FullScene(std::string path, PathCallback callback) {
    // The screen holds the finished picture only once the frame's rendering is over.
    co_yield WaitForEndOfFrame{};
    {
        // The inner block frees the texture before the callback runs, so a slow callback does not
        // keep a full-screen picture in memory.
        auto picture = FromScreen([] { return Read(WholeScreen(), TextureFormat::RGBA32, false); });
        GameUtility::SafeWriteAllBytes(path, picture->EncodeToPNG());
    }
    Call(callback, path);
}

// Works on clones so that the real camera and object keep their layers, components and settings.
// The steps depend on each other: clone, isolate on layer 31, compute the object's pixel
// rectangle, render into a private target, read that rectangle, then destroy the clones.
void Screenshot::ShotGo(const std::string& path, const std::shared_ptr<Engine::GameObject>& go,
                        PathCallback callback) {
    auto mainCamera = Camera::main().Lock();
    if (!mainCamera || !go) {
        Debug::LogError("Screenshot.ShotGo: no main camera or no object to take; nothing written.");
        // The callback means that the attempt is over, not that a file exists.
        Call(callback, path);
        return;
    }
    auto cameraClone = Object::Instantiate(mainCamera->GameObject()).Lock();
    auto objectClone = Object::Instantiate(Ref<Engine::GameObject>(go)).Lock();
    objectClone->SetLayer(31);
    auto cloneTransform = objectClone->Transform().Lock();
    for (int i = 0; i < cloneTransform->ChildCount(); ++i) {
        cloneTransform->GetChild(i).Lock()->GameObject().Lock()->SetLayer(31);
    }
    // Keeps just the camera and its transform, so that scripts or other components copied from the
    // main camera take no part in the shot.
    for (const auto& component : cameraClone->GetComponents<Component>()) {
        auto c = component.Lock();
        if (c && !std::dynamic_pointer_cast<Camera>(c) && !std::dynamic_pointer_cast<Engine::Transform>(c)) {
            Object::DestroyImmediate(Ref<Object>(c));
        }
    }
    auto camera = cameraClone->GetComponent<Camera>().Lock();
    const int W = Engine::Screen::Width();
    const int H = Engine::Screen::Height();
    // Pixels per world unit: orthographicSize is half the visible height. With H = 1080 and a size
    // of 5, p = 1080 / 10 = 108.
    const float p = static_cast<float>(H) / (2.0f * camera->orthographicSize);

    const auto renderers = objectClone->GetComponentsInChildren<Renderer>(true);
    Rect area;
    if (!renderers.empty()) {
        Vector3 mean;
        for (const auto& r : renderers) {
            mean += r.Lock()->bounds().center;
        }
        // The box starts at the mean of the centres, which lies inside the union of all bounds and
        // so never enlarges it. Starting from the world origin would stretch the box to reach that
        // point.
        Bounds box(mean / static_cast<float>(renderers.size()), Vector3());
        for (const auto& r : renderers) {
            box.Encapsulate(r.Lock()->bounds());
        }
        // Limits an edge to the picture, as pixels outside the target cannot be read.
        auto edge = [](float v, int limit) {
            return std::clamp(static_cast<int>(v), 0, limit);
        };
        // World x = 0, y = 0 is taken as the middle of the picture, so the mapping expects an
        // orthographic view centred there. With W = 1920, p = 108 and a box from x = -1 to 1, x0 =
        // 960 - 108 = 852 and x1 = 1068, a width of 216.
        const int x0 = edge(static_cast<float>(W / 2) + box.Min().x * p, W);
        const int x1 = edge(static_cast<float>(W / 2) + box.Max().x * p, W);
        const int y0 = edge(static_cast<float>(H / 2) + box.Min().y * p, H);
        const int y1 = edge(static_cast<float>(H / 2) + box.Max().y * p, H);
        area = Rect(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0),
                    static_cast<float>(y1 - y0));
    }
    // Covers both empty cases. Without renderers the rectangle keeps its initial value, and a box
    // wholly off one side has both edges clamped to the same limit, such as x0 = x1 = 1920, which
    // gives width 0.
    if (area.width < 1.0f || area.height < 1.0f) {
        Debug::LogWarning("Screenshot.ShotGo: \"" + go->Name() +
                          "\" shows nothing on screen (no renderers, or none in view); nothing written to " +
                          path + ".");
    } else {
        auto target = std::make_shared<RenderTexture>(W, H, 0);
        // Pairs with the layer set on the clone above: the camera draws layer 31 and leaves out
        // the rest of the scene.
        camera->cullingMask = LayerMask::LayerBit(31);
        camera->targetTexture = target;
        camera->Render();
        const auto previous = RenderTexture::active();
        // Rendering goes to the camera's own target, but Read takes the active one, so the target
        // has to be made active as well.
        RenderTexture::SetActive(target);
        auto picture = Read(area, TextureFormat::RGBA32, false);
        GameUtility::SafeWriteAllBytes(path, picture->EncodeToPNG());
        RenderTexture::SetActive(previous);
        // The camera lets go of the target before it is released, so it is not left pointing at a
        // freed texture.
        camera->targetTexture = nullptr;
        target->Release();
    }
    // Immediate destruction, on both branches, keeps the clones from showing up in the frame that
    // is still to be drawn.
    Object::DestroyImmediate(Ref<Object>(cameraClone));
    Object::DestroyImmediate(Ref<Object>(objectClone));
    Call(callback, path);
}

void ScreenshotTool::CaptureImage(const std::string& path, PathCallback callback) {
    RunOnTool(Capture(path, std::move(callback)));
}

// Spreads the work over several frames: the pixels are read at the end of one, encoded and written
// in the next, and the callback runs at the end of that one.
Coroutine ScreenshotTool::Capture(std::string path, PathCallback callback) {
    auto picture = std::make_shared<Texture2D>(Engine::Screen::Width(), Engine::Screen::Height(),
                                               TextureFormat::RGB24, true);
    co_yield WaitForEndOfFrame{};
    // FromScreen stores what the lambda returns, so it must return some value; the 0 itself is not
    // used.
    FromScreen([&] {
        picture->ReadPixels(WholeScreen(), 0, 0, true);
        return 0;
    });
    co_yield nullptr;
    GameUtility::SafeWriteAllBytes(path, picture->EncodeToJPG());
    // Drops the texture now instead of holding it through the wait below.
    picture.reset();
    co_yield WaitForEndOfFrame{};
    Call(callback, path);
}

void ScreenshotTool::RefreshPhoto(const std::string& path) {
    if (Application::Platform() != RuntimePlatform::Android)
        return;
    // The handles hold the Java references and release them when they go out of scope, on a
    // failure too.
    const Java::JavaObject activity =
        Java::JavaClass(Java::Bridge::kPlayerClassName).GetStatic<Java::JavaObject>("currentActivity");
    const Java::JavaClass scanner(kMediaScannerClass);
    const Java::JavaObject connection = scanner.New({activity.Box(), Runtime::Boxed()});
    // The two nulls are the MIME types and the completion listener: Android then infers the type
    // from the file extension and reports nothing back.
    scanner.CallStatic("scanFile", {activity.Box(), Runtime::Box(Runtime::Array<std::string>{path}),
                                    Runtime::Boxed(), Runtime::Boxed()});
}

std::shared_ptr<Camera> RenderCameraTool::CreateCamera(CameraClearFlags clearFlags, int layerMask) {
    auto go = Engine::GameObject::Create("ModelCamera").Lock();
    auto camera = go->AddComponent<Camera>().Lock();
    camera->clearFlags = clearFlags;
    camera->cullingMask = layerMask;
    camera->backgroundColor = Color(0.0f, 0.0f, 0.0f, 0.0f);
    camera->orthographic = false;
    // A narrow angle flattens the perspective. At the default distance of 7 units, 10 degrees show
    // 2 * 7 * tan(5°), about 1.22 units of height.
    camera->fieldOfView = 10.0f;
    return camera;
}

// The tool shares ownership of the texture but refers to the camera only through a Ref, so later
// methods lock it and cope with a camera that is gone. A null camera still gives a tool with a
// texture, which nothing renders into yet.
std::shared_ptr<RenderCameraTool> RenderCameraTool::CreateRender(const std::shared_ptr<Camera>& camera,
                                                                 int width, int height, int depth,
                                                                 RenderTextureFormat format) {
    auto tool = std::make_shared<RenderCameraTool>();
    tool->renderCamera = camera;
    tool->renderTexture = std::make_shared<RenderTexture>(width, height, depth, format);
    tool->renderTexture->Create();
    if (camera) {
        camera->targetTexture = tool->renderTexture;
    }
    return tool;
}

std::shared_ptr<RenderCameraTool> RenderCameraTool::CreateRender(const std::shared_ptr<Camera>& camera,
                                                                 const std::shared_ptr<RawImage>& image,
                                                                 int width, int height, int depth,
                                                                 RenderTextureFormat format) {
    auto tool = CreateRender(camera, width, height, depth, format);
    if (image) {
        image->texture = tool->renderTexture;
    }
    return tool;
}

void RenderCameraTool::SetTarget(const std::shared_ptr<Engine::GameObject>& go,
                                 std::optional<Vector3> position, std::optional<Vector3> rotation) {
    // Recorded even if the camera is gone or the object is null; in those cases nothing is moved.
    target = Ref<Engine::GameObject>(go);
    auto camera = renderCamera.Lock();
    if (!camera || !go) {
        return;
    }
    auto t = camera->Transform().Lock();
    // Parenting comes first, as the position and rotation set next are relative to the new parent.
    // By default the camera sits 7 units along the object's z axis and is turned 180 degrees to
    // look back at it.
    t->SetParent(go->Transform(), false);
    t->SetLocalPosition(position.value_or(TARGET_POS));
    t->SetLocalEulerAngles(rotation.value_or(TARGET_ROT));
}

// After Destroy the texture is empty, so this throws NullReferenceException.
std::vector<std::uint8_t> RenderCameraTool::GetBytes() const {
    return GetBytes(renderTexture);
}

std::vector<std::uint8_t> RenderCameraTool::GetBytes(const std::shared_ptr<RenderTexture>& texture) {
    if (!texture) {
        throw Runtime::NullReferenceException("RenderCameraTool.GetBytes: no render texture.");
    }
    const auto previous = RenderTexture::active();
    RenderTexture::SetActive(texture);
    auto picture =
        Read(Rect(0.0f, 0.0f, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())),
             TextureFormat::RGBA32, false);
    RenderTexture::SetActive(previous);
    return picture->EncodeToPNG();
}

std::vector<std::uint8_t> RenderCameraTool::GetBytes(const std::shared_ptr<RawImage>& image) {
    if (!image) {
        throw Runtime::NullReferenceException("RenderCameraTool.GetBytes: no raw image.");
    }
    return TextureToTexture2D(image->mainTexture())->EncodeToPNG();
}

std::shared_ptr<Texture2D> RenderCameraTool::TextureToTexture2D(const std::shared_ptr<Texture>& texture) {
    if (!texture) {
        throw Runtime::NullReferenceException("RenderCameraTool.TextureToTexture2D: no texture.");
    }
    // A texture's pixels may not be readable from the CPU, so it is first drawn into a temporary
    // render texture of the same size, and that is read instead.
    auto temporary = RenderTexture::GetTemporary(texture->Width(), texture->Height(), 32);
    Graphics::Blit(texture, temporary);
    const auto previous = RenderTexture::active();
    RenderTexture::SetActive(temporary);
    auto picture =
        Read(Rect(0.0f, 0.0f, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())),
             TextureFormat::RGBA32, false);
    RenderTexture::SetActive(previous);
    RenderTexture::ReleaseTemporary(temporary);
    return picture;
}

// Switches the camera's whole object, so its children go with it. While it is off the camera does
// not render, and the texture gets no new pictures.
void RenderCameraTool::SetVisible(bool visible) {
    if (auto camera = renderCamera.Lock()) {
        camera->GameObject().Lock()->SetActive(visible);
    }
}

// Also destroys the object of the camera that was passed to CreateRender, so a caller must not go
// on using that camera. The target object is not destroyed by name; anything parented under the
// camera goes with it.
void RenderCameraTool::Destroy() {
    if (renderTexture) {
        renderTexture->Release();
        renderTexture.reset();
    }
    if (auto camera = renderCamera.Lock()) {
        Object::Destroy(Ref<Object>(camera->GameObject().Lock()));
    }
}

void WebCamTool::StartWebCamera(const std::shared_ptr<RawImage>& image, bool front) {
    background = Ref<RawImage>(image);
    isFront = front;
    if (image) {
        auto fitter = image->GetComponent<AspectRatioFitter>();
        // An existing fitter is reused, so repeated starts on one image do not add more.
        if (!fitter) {
            fitter = image->GameObject().Lock()->AddComponent<AspectRatioFitter>();
        }
        fit = fitter;
    }
    StartCoroutine(Open());
}

Coroutine WebCamTool::Open() {
    // Resumes once the user has answered; a refusal ends the routine without starting a camera.
    co_yield UserAuthorizationTool::RequestUserAuthorization(UserAuthorization::WebCam);
    if (!UserAuthorizationTool::HasUserAuthorization(UserAuthorization::WebCam)) {
        co_return;
    }
    for (const auto& device : WebCamTexture::devices()) {
        if (device.isFrontFacing == isFront) {
            DeviceName = device.name;
            // Size and frame rate are only a request to the device, which is why Update reads the
            // real size from the texture.
            webCamera = std::make_shared<WebCamTexture>(DeviceName, Engine::Screen::Width(),
                                                        Engine::Screen::Height(), 60);
            if (auto image = background.Lock()) {
                image->texture = webCamera;
            }
            webCamera->Play();
            co_return;
        }
    }
}

void WebCamTool::Update() {
    if (!webCamera) {
        return;
    }
    // The height check avoids a division by zero before the camera reports a size. A 1280 x 720
    // picture gives 1.78.
    if (auto fitter = fit.Lock(); fitter && webCamera->Height() > 0) {
        fitter->aspectRatio =
            static_cast<float>(webCamera->Width()) / static_cast<float>(webCamera->Height());
    }
    if (auto image = background.Lock()) {
        auto t = image->Transform().Lock();
        // A negative y scale turns a vertically mirrored picture upright: with Scale at 0.5 the
        // scale becomes (0.5, -0.5, 0.5).
        t->SetLocalScale(
            Vector3(Scale, Scale * (webCamera->videoVerticallyMirrored() ? -1.0f : 1.0f), Scale));
        // The device gives a clockwise angle while positive z turns counter-clockwise, hence the
        // minus: 90 becomes -90. The half turn about y mirrors the front camera's picture, as
        // users expect of a selfie view.
        t->SetLocalEulerAngles(
            Vector3(0.0f, isFront ? 180.0f : 0.0f, -static_cast<float>(webCamera->videoRotationAngle())));
    }
}

void WebCamTool::StopWebCamera() {
    if (webCamera) {
        webCamera->Stop();
    }
    // An empty pointer makes Update return early, so the image is no longer adjusted.
    webCamera.reset();
}

void WebCamTool::Destroy() {
    StopWebCamera();
    DestroySelf();
}

bool UserAuthorizationTool::HasUserAuthorization(UserAuthorization kind) {
    return Application::HasUserAuthorization(kind);
}

// Returns at once; wait for the operation, as WebCamTool::Open does, before asking
// HasUserAuthorization for the answer.
std::shared_ptr<AsyncOperation> UserAuthorizationTool::RequestUserAuthorization(UserAuthorization kind) {
    return Application::RequestUserAuthorization(kind);
}

std::shared_ptr<WebCamTexture> UserAuthorizationTool::OpenCamera(int index, int width, int height, int fps) {
    // One copy of the list serves both the range check and the lookup, so they cannot disagree if
    // a device is unplugged between them.
    const auto devices = WebCamTexture::devices();
    if (index < 0 || static_cast<std::size_t>(index) >= devices.size()) {
        throw Runtime::IndexOutOfRangeException("No camera at index " + std::to_string(index) + " of " +
                                                std::to_string(devices.size()) + ".");
    }
    return std::make_shared<WebCamTexture>(devices[static_cast<std::size_t>(index)].name, width, height, fps);
}

} // namespace Orbina::Framework::Tools
