#include "platform/engine/ui/RectTransform.h"

#include "platform/engine/Camera.h"
#include "platform/engine/Transform.h"

namespace Engine {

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
