/*
 * Fits cameras and canvases to the device's screen. Awake runs the subclass's OnAwake first, then
 * records the screen size if none is recorded yet, and then calls CheckScale with it. The camera
 * version computes a new orthographic size and moves the camera to hold one edge; the canvas
 * version only switches its scaler between width and height.
 */
#include "modules/screen/ScreenAdapters.h"

#include <cmath>
#include <string>

#include "foundation/app/info/Info.h"
#include "framework/utilities/GameUtility.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "platform/runtime/Format.h"

namespace Orbina::Modules::Screen {

using namespace Engine;

namespace {

// To the nearest hundredth, halves to the even hundredth (the default rounding mode).
float Hundredths(float v) {
    // For example 0.125 becomes 12.5, then 12, and gives 0.12, while 0.375 gives 0.38.
    return static_cast<float>(std::nearbyint(static_cast<double>(v) * 100.0) / 100.0);
}

bool UsableSize(const std::string& who, float width, float height) {
    // Both adapters divide one side by the other, so a zero side must stop them before that.
    if (width == 0.0f || height == 0.0f) {
        Debug::LogWarning(Runtime::Format("{0}: a screen of {1} x {2} pixels cannot be adapted to; skipped.",
                                          who, width, height));
        return false;
    }
    return true;
}

} // namespace

void BaseScreenAdapter::Awake() {
    // Must come before CheckScale, since the canvas adapter sets its threshold and finds its
    // scaler there.
    OnAwake();
    if (App::Info::ScreenSize.x == 0.0f) {
        App::Info::ScreenSize = Vector2(static_cast<float>(Engine::Screen::Width()),
                                        static_cast<float>(Engine::Screen::Height()));
    }
    CheckScale(App::Info::ScreenSize.x, App::Info::ScreenSize.y);
}

void CameraScreenAdapter::CheckScale(float width, float height) {
    if (!UsableSize("CameraScreenAdapter", width, height)) {
        return;
    }
    auto camera = GetComponent<Camera>().Lock();
    if (!camera) {
        Debug::LogWarning("CameraScreenAdapter \"" + Name() + "\" is not on a camera; skipped.");
        return;
    }
    // A missing design resolution is taken from the scaler and stored in the field, because
    // AnchorCenter reads devScreen too.
    if (devScreen.x == 0.0f) {
        std::shared_ptr<Engine::GameObject> root = canvas.Lock();
        if (!root) {
            if (auto rootCanvas = Framework::GameUtility::GetRootCanvas()) {
                root = rootCanvas->GameObject().Lock();
            }
        }
        auto scaler = root ? root->GetComponent<CanvasScaler>().Lock() : nullptr;
        if (scaler) {
            devScreen = scaler->referenceResolution;
        }
    }
    if (devScreen.x == 0.0f || devScreen.y == 0.0f) {
        Debug::LogWarning(
            Runtime::Format("CameraScreenAdapter \"{0}\": no design resolution ({1} x {2}); skipped.", Name(),
                            devScreen.x, devScreen.y));
        return;
    }
    // D and W are half the design height and width divided by 100. For 1920 x 1080 they are 5.4
    // and 9.6. On a 1024 x 768 screen the aspect is 1.333, 1.333 * 5.4 = 7.2 is less than 9.6, so
    // size becomes 9.6 / 1.333 = 7.2. A wider screen keeps D. The factor k carries over a camera
    // whose size differs from D.
    const float D = devScreen.y / 100.0f * 0.5f;
    const float W = devScreen.x / 100.0f * 0.5f;
    const float aspect = width / height;
    const float old = camera->orthographicSize;
    const float k = old / D;
    const float size = aspect * D < W ? W / aspect : D;
    const float newSize = k * size;
    AnchorCenter(newSize, old);
    camera->orthographicSize = newSize;
}

void CameraScreenAdapter::AnchorCenter(float newSize, float oldSize) {
    auto t = Transform().Lock();
    if (!t) {
        return;
    }
    const float screenAspect =
        static_cast<float>(Engine::Screen::Width()) / static_cast<float>(Engine::Screen::Height());
    // dx and dy are how much the half width and half height grew. Going from 5.4 to 7.2 gives dy =
    // 1.8; with anchor y -1 the camera rises by 1.8, and its bottom edge stays 5.4 below the old
    // position.
    const float dx = Hundredths(screenAspect * newSize - devScreen.x / devScreen.y * oldSize);
    const float dy = Hundredths(newSize - oldSize);
    const Vector3 p = t->Position();
    t->SetPosition(Vector3(p.x - dx * anchor.x, p.y - dy * anchor.y, p.z));
}

void CanvasScreenAdapter::OnAwake() {
    // Zero equals no ratio that passes UsableSize, so the first check is not skipped.
    _currentScale = 0.0f;
    _scale = ScreenAdapterType == Orbina::Modules::Screen::ScreenAdapterType::Adapter4x3 ? 0.8f : 0.57f;
    _canvasScaler = GetComponent<CanvasScaler>();
    CheckScale(static_cast<float>(Engine::Screen::Width()), static_cast<float>(Engine::Screen::Height()));
}

void CanvasScreenAdapter::CheckScale(float width, float height) {
    if (!UsableSize("CanvasScreenAdapter", width, height)) {
        return;
    }
    const float ratio = height / width;
    // Awake checks again right after OnAwake; an unchanged ratio ends here.
    if (ratio == _currentScale) {
        return;
    }
    if (auto scaler = _canvasScaler.Lock()) {
        // 0 matches the width, 1 the height. With the threshold 0.57, a 1920 x 1080 screen
        // (0.5625) matches the height and a 1024 x 768 screen (0.75) the width; with 0.8 both
        // match the height.
        scaler->matchWidthOrHeight = ratio > _scale ? 0.0f : 1.0f;
    }
    _currentScale = ratio;
}

} // namespace Orbina::Modules::Screen
