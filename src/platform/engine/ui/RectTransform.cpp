#include "platform/engine/ui/RectTransform.h"

#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

namespace Engine {

Graphic::Graphic(const Graphic& other)
    : Behaviour(other), raycastTarget(other.raycastTarget), color(other.color), material_(other.material_),
      rendererColor_(other.rendererColor_) {}

std::shared_ptr<Material> Graphic::defaultGraphicMaterial() {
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
    StopCoroutine(fade_);
    fade_ = CoroutineHandle();
    Engine::Color target = targetColor;
    if (!useAlpha) {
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
    Engine::Color target = rendererColor_;
    target.a = alpha;
    CrossFadeColor(target, duration, ignoreTimeScale, true);
}

Coroutine Graphic::Fade(Engine::Color from, Engine::Color to, float duration, bool ignoreTimeScale) {
    float elapsed = 0.0f;
    while (elapsed < duration) {
        co_yield nullptr;
        elapsed += ignoreTimeScale ? Time::UnscaledDeltaTime() : Time::DeltaTime();
        rendererColor_ = Engine::Color::Lerp(from, to, elapsed / duration);
    }
    rendererColor_ = to;
}

Rect RectTransform::rect() const {
    Vector2 size = sizeDelta;
    if (const auto t = Transform().Lock()) {
        if (const auto parent = t->Parent().Lock()) {
            if (const auto parentRect = parent->GetComponent<RectTransform>().Lock()) {
                const Rect p = parentRect->rect();
                size = Vector2(p.width * (anchorMax.x - anchorMin.x) + sizeDelta.x,
                               p.height * (anchorMax.y - anchorMin.y) + sizeDelta.y);
            }
        }
    }
    return Rect(-pivot.x * size.x, -pivot.y * size.y, size.x, size.y);
}

bool RectTransform::ContainsScreenPoint(const Vector2& screen, const Camera* camera) const {
    const auto t = Transform().Lock();
    if (!t) {
        return false;
    }
    const Vector3 world = camera ? camera->ScreenToWorldPoint(Vector3(screen.x, screen.y, 0.0f))
                                 : Vector3(screen.x, screen.y, 0.0f);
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
        return false;
    }
    const auto cam = camera.Lock();
    const Vector3 world =
        cam ? cam->ScreenToWorldPoint(Vector3(screen.x, screen.y, 0.0f)) : Vector3(screen.x, screen.y, 0.0f);
    const Vector3 p = t->InverseTransformPoint(Vector3(world.x, world.y, t->Position().z));
    local = Vector2(p.x, p.y);
    return true;
}

} // namespace Engine
