#pragma once
// UI rectangles, canvases and graphics.
//
// A RectTransform sits beside its object's Transform and gives it a rectangle: anchors inside the
// parent's rectangle, a pivot and a size. The rectangle is in the object's local space (the
// transform's position is the pivot); on a screen-space overlay canvas one world unit is one
// screen pixel. A Graphic is something drawn in a rectangle; those marked raycastTarget are what
// the graphic raycaster hits.

#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Color.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/Font.h"
#include "platform/engine/Material.h"
#include "platform/engine/Sprite.h"

namespace Engine {

class Camera;
class Canvas;

class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 sizeDelta{100.0f, 100.0f};

    // The rectangle in local space: its size is the parent rectangle's share between the anchors
    // plus sizeDelta, its pivot at the origin.
    Rect rect() const;
    // The pivot's place relative to the anchors' reference point in the parent's rectangle (the
    // origin of the parent's space without a parent rectangle); the 3D form adds the local z.
    // Writing it moves the transform's local position.
    Vector2 anchoredPosition() const;
    void SetanchoredPosition(const Vector2& value);
    Vector3 anchoredPosition3D() const;
    void SetanchoredPosition3D(const Vector3& value);
    // The lower-left and upper-right corners relative to the anchors; writing one moves that
    // corner only (the size and the anchored position follow).
    Vector2 offsetMin() const;
    void SetoffsetMin(const Vector2& value);
    Vector2 offsetMax() const;
    void SetoffsetMax(const Vector2& value);
    // Whether the screen point falls inside the rectangle as seen by `camera` (null: overlay).
    bool ContainsScreenPoint(const Vector2& screen, const Camera* camera) const;
};

class RectTransformUtility {
public:
    RectTransformUtility() = delete;
    // The screen point in the rectangle's local space (z = 0 plane of the rectangle); false when
    // there is no rectangle.
    static bool ScreenPointToLocalPointInRectangle(const Ref<RectTransform>& rect, const Vector2& screen,
                                                   const Ref<Camera>& camera, Vector2& local);
    // The rectangle as the canvas draws it; this renderer places rectangles on whole and fractional
    // pixels alike, so it is the rectangle itself.
    static Rect PixelAdjustRect(const Ref<RectTransform>& rect, const Ref<Canvas>& canvas);
};

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Behaviour {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera;
    int sortingOrder = 0;
    // A nested canvas sorts on its own order instead of its parent canvas's.
    bool overrideSorting = false;

    // No enabled canvas above it.
    bool isRootCanvas() const;

    // Screen-space canvases are drawn by the renderer (CanvasRendering).
    void OnEnable() override;
};

class CanvasScaler : public Behaviour {
public:
    // How the canvas scale follows the screen: blending the width and height ratios by
    // matchWidthOrHeight, or taking the smaller or the larger ratio. Stored for the components
    // that read it; the headless canvas computes no scale of its own.
    enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    Vector2 referenceResolution{800.0f, 600.0f};
    float scaleFactor = 1.0f;
    float matchWidthOrHeight = 0.0f;
};

// A graphic shows `color` times the colour of its canvas renderer; the colour cross-fades change
// only the latter, so `color` stays what scripts set.
class Graphic : public Behaviour {
public:
    Graphic() = default;
    // A copy has the fields, not a cross-fade in progress.
    Graphic(const Graphic& other);

    bool raycastTarget = true;
    Engine::Color color{1.0f, 1.0f, 1.0f, 1.0f};

    Ref<RectTransform> rectTransform() const { return GetComponent<RectTransform>(); }
    // The nearest canvas at or above the graphic.
    Ref<Canvas> canvas() const { return GetComponentInParent<Canvas>(); }

    // The material set, or the default UI material (shader "UI/Default") shared by all graphics.
    std::shared_ptr<Material> material() const;
    void SetMaterial(std::shared_ptr<Material> material) { material_ = std::move(material); }
    static std::shared_ptr<Material> defaultGraphicMaterial();
    // What the graphic draws: the material's main texture here; images and raw images override.
    virtual std::shared_ptr<Texture> mainTexture() const;

    // The canvas renderer's colour (white until a cross-fade changes it).
    Engine::Color canvasRendererColor() const { return rendererColor_; }
    // The colour shown: color times the canvas renderer's colour.
    Engine::Color shownColor() const { return color * rendererColor_; }
    // Fades the canvas renderer's colour to `targetColor` over `duration` seconds (unscaled time
    // with ignoreTimeScale), alpha included only with useAlpha. A duration of 0 or less, or a
    // graphic on an inactive object, takes the colour at once. A new fade replaces a running one.
    void CrossFadeColor(const Engine::Color& targetColor, float duration, bool ignoreTimeScale,
                        bool useAlpha);
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);

private:
    Coroutine Fade(Engine::Color from, Engine::Color to, float duration, bool ignoreTimeScale);

    std::shared_ptr<Material> material_;
    Engine::Color rendererColor_{1.0f, 1.0f, 1.0f, 1.0f};
    CoroutineHandle fade_;
};

class Image : public Graphic {
public:
    std::shared_ptr<Engine::Sprite> sprite;
    std::shared_ptr<Texture> mainTexture() const override;
};
class RawImage : public Graphic {
public:
    std::shared_ptr<Texture> texture;
    Rect uvRect{0.0f, 0.0f, 1.0f, 1.0f};
    std::shared_ptr<Texture> mainTexture() const override;
};
class Text : public Graphic {
public:
    std::string text;
    std::shared_ptr<Font> font;
    int fontSize = 14;
};

ORBINA_TYPE(RectTransform, "Vireo.RectTransform", "Vireo.UIModule") {
    t.Base<Object>();
    ORBINA_FIELD(anchorMin);
    ORBINA_FIELD(anchorMax);
    ORBINA_FIELD(pivot);
    ORBINA_FIELD(sizeDelta);
    ORBINA_METHOD(rect);
    using R = RectTransform;
    t.Property<&R::anchoredPosition, &R::SetanchoredPosition>("anchoredPosition");
    t.Property<&R::anchoredPosition3D, &R::SetanchoredPosition3D>("anchoredPosition3D");
    t.Property<&R::offsetMin, &R::SetoffsetMin>("offsetMin");
    t.Property<&R::offsetMax, &R::SetoffsetMax>("offsetMax");
}
ORBINA_TYPE(RenderMode, "Vireo.RenderMode", "Vireo.UIModule") {
    ORBINA_ENUM_VALUE(ScreenSpaceOverlay);
    ORBINA_ENUM_VALUE(ScreenSpaceCamera);
    ORBINA_ENUM_VALUE(WorldSpace);
}
ORBINA_TYPE(Canvas, "Vireo.Canvas", "Vireo.UIModule") {
    t.Base<Object>();
    ORBINA_FIELD(sortingOrder);
    ORBINA_FIELD(renderMode);
    ORBINA_FIELD(overrideSorting);
    t.Property<&Canvas::isRootCanvas>("isRootCanvas");
}
ORBINA_TYPE(Graphic, "Vireo.UI.Graphic", "Vireo.UI") {
    t.Base<Object>();
    ORBINA_FIELD(raycastTarget);
    ORBINA_FIELD(color);
    t.Property<&Graphic::material, &Graphic::SetMaterial>("material");
    t.Property<&Graphic::mainTexture>("mainTexture");
    ORBINA_METHOD(CrossFadeColor);
    ORBINA_METHOD(CrossFadeAlpha);
}
ORBINA_TYPE(Image, "Vireo.UI.Image", "Vireo.UI") {
    t.Base<Graphic>();
    ORBINA_FIELD(sprite);
}
ORBINA_TYPE(RawImage, "Vireo.UI.RawImage", "Vireo.UI") {
    t.Base<Graphic>();
    ORBINA_FIELD(texture);
    ORBINA_FIELD(uvRect);
}
ORBINA_TYPE(Text, "Vireo.UI.Text", "Vireo.UI") {
    t.Base<Graphic>();
    ORBINA_FIELD(text);
    ORBINA_FIELD(font);
    ORBINA_FIELD(fontSize);
}

} // namespace Engine
