/*
 * Computes UI rectangles from anchors, pivot and size, tests screen points against them, and runs
 * the colour fades of graphics. A rectangle's size is not stored: rect() derives it on each call
 * by going up through the parent rectangles. The anchored position and the offsets are likewise
 * views of the transform's local position and sizeDelta, so setting one of them changes what the
 * others return. A fade changes only rendererColor_, through a coroutine whose handle is kept in
 * fade_.
 */
#include "platform/engine/ui/RectTransform.h"

#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/CanvasRendering.h"

namespace Engine {

// fade_ is left out, so the copy starts with an empty handle and with the renderer colour as it
// stands at that moment.
Graphic::Graphic(const Graphic& other)
    : Behaviour(other), raycastTarget(other.raycastTarget), color(other.color), material_(other.material_),
      rendererColor_(other.rendererColor_) {}

std::shared_ptr<Material> Graphic::defaultGraphicMaterial() {
    // Built on the first call and then shared, so a change made to this material shows on every
    // graphic without one of its own.
    static const std::shared_ptr<Material> material = [] {
        auto m = std::make_shared<Material>(Shader::Find("UI/Default"));
        m->SetName("Default UI Material");
        return m;
    }();
    return material;
}

std::shared_ptr<Material> Graphic::material() const {
    return material_ ? material_ : defaultGraphicMaterial();
}

std::shared_ptr<Texture> Graphic::mainTexture() const {
    return material()->mainTexture();
}

std::shared_ptr<Texture> Image::mainTexture() const {
    if (sprite) {
        return sprite->Texture();
    }
    return Graphic::mainTexture();
}

std::shared_ptr<Texture> RawImage::mainTexture() const {
    return texture ? texture : Graphic::mainTexture();
}

void Graphic::CrossFadeColor(const Engine::Color& targetColor, float duration, bool ignoreTimeScale,
                             bool useAlpha) {
    // The running fade must stop first, or both would go on writing rendererColor_.
    StopCoroutine(fade_);
    fade_ = CoroutineHandle();
    Engine::Color target = targetColor;
    if (!useAlpha) {
        // Without useAlpha the current alpha becomes the target, so interpolating leaves it as it
        // is.
        target.a = rendererColor_.a;
    }
    const auto owner = GameObject().Lock();
    if (duration <= 0.0f || !owner || !owner->ActiveInHierarchy()) {
        rendererColor_ = target;
        return;
    }
    fade_ = StartCoroutine(Fade(rendererColor_, target, duration, ignoreTimeScale));
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
    // The target takes its red, green and blue from the present renderer colour, so a colour fade
    // cut short by this call stays at the shade it had reached.
    Engine::Color target = rendererColor_;
    target.a = alpha;
    CrossFadeColor(target, duration, ignoreTimeScale, true);
}

// The colours are taken by value because the coroutine outlives the call that starts it.
// CrossFadeColor starts it only with a duration above 0, which keeps the division valid.
Coroutine Graphic::Fade(Engine::Color from, Engine::Color to, float duration, bool ignoreTimeScale) {
    float elapsed = 0.0f;
    while (elapsed < duration) {
        co_yield nullptr;
        elapsed += ignoreTimeScale ? Time::UnscaledDeltaTime() : Time::DeltaTime();
        rendererColor_ = Engine::Color::Lerp(from, to, elapsed / duration);
    }
    // The last step usually overshoots the duration, so the exact target is set at the end.
    rendererColor_ = to;
}

Rect RectTransform::rect() const {
    Vector2 size = sizeDelta;
    if (const auto t = Transform().Lock()) {
        if (const auto parent = t->Parent().Lock()) {
            if (const auto parentRect = parent->GetComponent<RectTransform>().Lock()) {
                const Rect p = parentRect->rect();
                // For a parent 800 wide, anchors 0 to 1 and a sizeDelta of -20 give a width of
                // 780; with a pivot of 0.5 the rectangle starts at x = -390. Without a parent
                // rectangle, sizeDelta is the size.
                size = Vector2(p.width * (anchorMax.x - anchorMin.x) + sizeDelta.x,
                               p.height * (anchorMax.y - anchorMin.y) + sizeDelta.y);
            }
        }
    }
    return Rect(-pivot.x * size.x, -pivot.y * size.y, size.x, size.y);
}

namespace {

// The anchors' reference point (between the anchors, at the pivot's share) in the parent's space.
Vector2 AnchorReference(const RectTransform& r) {
    const auto t = r.Transform().Lock();
    const auto parent = t ? t->Parent().Lock() : nullptr;
    const auto parentRect = parent ? parent->GetComponent<RectTransform>().Lock() : nullptr;
    if (!parentRect) {
        return Vector2();
    }
    const Rect p = parentRect->rect();
    // For a parent rectangle from x = -400 with width 800, anchors 0 to 1 and a pivot of 0.25 give
    // -400 + 800 * 0.25 = -200.
    return Vector2(p.x + p.width * (r.anchorMin.x + (r.anchorMax.x - r.anchorMin.x) * r.pivot.x),
                   p.y + p.height * (r.anchorMin.y + (r.anchorMax.y - r.anchorMin.y) * r.pivot.y));
}

} // namespace

Vector2 RectTransform::anchoredPosition() const {
    const auto t = Transform().Lock();
    const Vector3 local = t ? t->LocalPosition() : Vector3();
    const Vector2 reference = AnchorReference(*this);
    return Vector2(local.x - reference.x, local.y - reference.y);
}

void RectTransform::SetanchoredPosition(const Vector2& value) {
    if (const auto t = Transform().Lock()) {
        const Vector2 reference = AnchorReference(*this);
        // The inverse of anchoredPosition; the local z is carried over unchanged.
        t->SetLocalPosition(Vector3(reference.x + value.x, reference.y + value.y, t->LocalPosition().z));
    }
}

Vector3 RectTransform::anchoredPosition3D() const {
    const auto t = Transform().Lock();
    const Vector2 a = anchoredPosition();
    return Vector3(a.x, a.y, t ? t->LocalPosition().z : 0.0f);
}

void RectTransform::SetanchoredPosition3D(const Vector3& value) {
    SetanchoredPosition(Vector2(value.x, value.y));
    if (const auto t = Transform().Lock()) {
        // Read again after the call above, so that x and y are the values just written.
        const Vector3 local = t->LocalPosition();
        t->SetLocalPosition(Vector3(local.x, local.y, value.z));
    }
}

Vector2 RectTransform::offsetMin() const {
    const Vector2 a = anchoredPosition();
    // From the pivot back to the lower-left corner: position 10, size 100 and pivot 0.5 give -40.
    return Vector2(a.x - sizeDelta.x * pivot.x, a.y - sizeDelta.y * pivot.y);
}

void RectTransform::SetoffsetMin(const Vector2& value) {
    const Vector2 current = offsetMin();
    const Vector2 shift(value.x - current.x, value.y - current.y);
    sizeDelta = Vector2(sizeDelta.x - shift.x, sizeDelta.y - shift.y);
    const Vector2 a = anchoredPosition();
    // Moving the pivot by its share of the shift keeps the upper-right corner in place. With
    // position 0, size 100 and pivot 0.5, changing the minimum from -50 to -30 gives size 80 and
    // position 10, so the maximum stays 50.
    SetanchoredPosition(Vector2(a.x + shift.x * (1.0f - pivot.x), a.y + shift.y * (1.0f - pivot.y)));
}

Vector2 RectTransform::offsetMax() const {
    const Vector2 a = anchoredPosition();
    return Vector2(a.x + sizeDelta.x * (1.0f - pivot.x), a.y + sizeDelta.y * (1.0f - pivot.y));
}

void RectTransform::SetoffsetMax(const Vector2& value) {
    const Vector2 current = offsetMax();
    const Vector2 shift(value.x - current.x, value.y - current.y);
    sizeDelta = Vector2(sizeDelta.x + shift.x, sizeDelta.y + shift.y);
    const Vector2 a = anchoredPosition();
    // The mirror case: the pivot moves by shift * pivot. Changing the maximum from 50 to 70 gives
    // size 120 and position 10, and the minimum stays -50.
    SetanchoredPosition(Vector2(a.x + shift.x * pivot.x, a.y + shift.y * pivot.y));
}

void Canvas::OnEnable() {
    CanvasRendering::Attach();
}

bool Canvas::isRootCanvas() const {
    const auto t = Transform().Lock();
    // The walk starts at the parent, so neither this canvas nor another one on the same object
    // counts.
    for (auto p = t ? t->Parent().Lock() : nullptr; p; p = p->Parent().Lock()) {
        for (const auto& c : p->GetComponents<Canvas>()) {
            if (const auto canvas = c.Lock(); canvas && canvas->Enabled()) {
                return false;
            }
        }
    }
    return true;
}

bool RectTransform::ContainsScreenPoint(const Vector2& screen, const Camera* camera) const {
    const auto t = Transform().Lock();
    if (!t) {
        return false;
    }
    const Vector3 world = camera ? camera->ScreenToWorldPoint(Vector3(screen.x, screen.y, 0.0f))
                                 : Vector3(screen.x, screen.y, 0.0f);
    // The point is put at the transform's own z before it is converted, so the depth the camera
    // returns plays no part. The comparison below includes the edges.
    const Vector3 local = t->InverseTransformPoint(Vector3(world.x, world.y, t->Position().z));
    const Rect r = rect();
    return local.x >= r.x && local.x <= r.x + r.width && local.y >= r.y && local.y <= r.y + r.height;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const Ref<RectTransform>& rect,
                                                              const Vector2& screen,
                                                              const Ref<Camera>& camera, Vector2& local) {
    const auto r = rect.Lock();
    const auto t = r ? r->Transform().Lock() : nullptr;
    if (!t) {
        // On failure, local keeps whatever value the caller gave it.
        return false;
    }
    const auto cam = camera.Lock();
    const Vector3 world =
        cam ? cam->ScreenToWorldPoint(Vector3(screen.x, screen.y, 0.0f)) : Vector3(screen.x, screen.y, 0.0f);
    const Vector3 p = t->InverseTransformPoint(Vector3(world.x, world.y, t->Position().z));
    local = Vector2(p.x, p.y);
    return true;
}

Rect RectTransformUtility::PixelAdjustRect(const Ref<RectTransform>& rect, const Ref<Canvas>& canvas) {
    (void)canvas;
    const auto r = rect.Lock();
    // A reference that does not lock gives a default Rect.
    return r ? r->rect() : Rect();
}

} // namespace Engine
