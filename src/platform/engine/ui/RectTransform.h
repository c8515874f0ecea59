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
#include "platform/engine/EngineTypes.h"

namespace Engine {

class Camera;

class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 sizeDelta{100.0f, 100.0f};

    // The rectangle in local space: its size is the parent rectangle's share between the anchors
    // plus sizeDelta, its pivot at the origin.
    Rect rect() const;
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
};

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Behaviour {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera;
    int sortingOrder = 0;
};

class CanvasScaler : public Behaviour {
public:
    Vector2 referenceResolution{800.0f, 600.0f};
    float scaleFactor = 1.0f;
    float matchWidthOrHeight = 0.0f;
};

class Graphic : public Behaviour {
public:
    bool raycastTarget = true;
    Engine::Color color{1.0f, 1.0f, 1.0f, 1.0f};

    Ref<RectTransform> rectTransform() const { return GetComponent<RectTransform>(); }
    // The nearest canvas at or above the graphic.
    Ref<Canvas> canvas() const { return GetComponentInParent<Canvas>(); }
};

class Image : public Graphic {};
class RawImage : public Graphic {};
class Text : public Graphic {
public:
    std::string text;
};

ORBINA_TYPE(RectTransform, "Vireo.RectTransform", "Vireo.UIModule") {
    t.Base<Object>();
    ORBINA_FIELD(anchorMin);
    ORBINA_FIELD(anchorMax);
    ORBINA_FIELD(pivot);
    ORBINA_FIELD(sizeDelta);
    ORBINA_METHOD(rect);
}
ORBINA_TYPE(Canvas, "Vireo.Canvas", "Vireo.UIModule") {
    t.Base<Object>();
    ORBINA_FIELD(sortingOrder);
}
ORBINA_TYPE(Graphic, "Vireo.UI.Graphic", "Vireo.UI") {
    t.Base<Object>();
    ORBINA_FIELD(raycastTarget);
}
ORBINA_TYPE(Image, "Vireo.UI.Image", "Vireo.UI") {
    t.Base<Graphic>();
}
ORBINA_TYPE(RawImage, "Vireo.UI.RawImage", "Vireo.UI") {
    t.Base<Graphic>();
}
ORBINA_TYPE(Text, "Vireo.UI.Text", "Vireo.UI") {
    t.Base<Graphic>();
    ORBINA_FIELD(text);
}

} // namespace Engine
