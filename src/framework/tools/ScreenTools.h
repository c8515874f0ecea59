#pragma once
// Screen placement and overlays: a toast message that rises over the UI, a UI container fitted
// into a safe area on screens of extreme aspect ratio, and a limit that keeps an object scripts
// move inside the visible screen and out from under the banner advert.

#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Bounds.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/ui/RectTransform.h"

namespace Orbina::Framework::Tools {

class ToastSystem {
public:
    ToastSystem() = delete;

    // A 900 x 120 box of the text under the root canvas, above every other canvas, rising to a
    // local y of 500 over 8 s and gone after `duration` seconds.
    static void Show(const std::string& text, float duration);
};

class AdMoveLimit : public Engine::Behaviour {
public:
    // The banner's height in margin units (1/600 of the screen height), and its width over height.
    static constexpr float kBannerHeight = 84.0f;
    static constexpr float kBannerAspect = 7.64f;

    float marginLeft = 0.0f;
    float marginRight = 0.0f;
    float marginTop = 0.0f;
    float marginBottom = 0.0f;
    bool isLimitRect = true;
    Engine::Vector2 offset;
    Engine::Vector2 size{1.0f, 1.0f};
    Engine::Vector2 boundingOffset;
    Engine::Rect boundingRect;
    std::vector<Engine::Bounds> limitArea;
    bool isAddAD = false;
    bool isIgnoreCollider = false;
    Engine::Bounds _bannerBounds;
    bool _hasInit = false;

    // On an active object: computes the areas at the next fixed step.
    void Init(bool ignoreCollider);
    void SetPosition(float x, float y);
    void SetLocalPosition(float x, float y);
    void InitRect(bool ignoreCollider);
    void LimitInRect();

private:
    Engine::Coroutine InitAfterFixedStep(bool ignoreCollider);
};

} // namespace Orbina::Framework::Tools

// Fits its UI rectangle into the safe area once, when created; only under a canvas scaler that
// matches width or height.
class SafeAreaContainer : public Engine::Behaviour {
public:
    static constexpr float DISTANCE_TO_EDGE = 66.0f;
    Engine::Ref<Engine::CanvasScaler> _canvasScaler;

    void Awake() override;
    // The area in screen pixels before the canvas scale (x, y, width, height).
    static Engine::Rect SafeArea(float screenWidth, float screenHeight, const Engine::Vector2& reference,
                                 bool portrait);
};

namespace Orbina::Framework::Tools {

ORBINA_TYPE(AdMoveLimit, "Orbina.Framework.Tools.AdMoveLimit", "orbina_framework_tools") {
    t.Base<Engine::Object>();
    ORBINA_FIELD(marginLeft);
    ORBINA_FIELD(marginRight);
    ORBINA_FIELD(marginTop);
    ORBINA_FIELD(marginBottom);
    ORBINA_FIELD(offset);
    ORBINA_FIELD(size);
    ORBINA_METHOD(Init);
    ORBINA_METHOD(SetPosition);
    ORBINA_METHOD(SetLocalPosition);
}

} // namespace Orbina::Framework::Tools

ORBINA_TYPE(SafeAreaContainer, "SafeAreaContainer", "orbina_framework_tools") {
    t.Base<Engine::Object>();
}
