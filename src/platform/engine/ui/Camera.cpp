/*
 * Finds the main camera and converts points between screen pixels and world units for an
 * orthographic view. Both conversions start from the camera's position and the view's half extent
 * and pass through a -1 to 1 range across the screen, so one undoes the other while screen and
 * camera stay the same.
 */
#include "platform/engine/ui/Camera.h"

#include <algorithm>

#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"

namespace Engine {
namespace {

// Half the screen's extent in world units along x and y.
Vector2 HalfExtent(const Camera& camera) {
    // At least one pixel each way, so that a zero-sized screen never leads to a division by zero.
    const float w = static_cast<float>(std::max(1, Screen::Width()));
    const float h = static_cast<float>(std::max(1, Screen::Height()));
    return Vector2(camera.orthographicSize * w / h, camera.orthographicSize);
}

} // namespace

Ref<Camera> Camera::main() {
    for (const auto& camera : Object::FindObjectsOfType<Camera>()) {
        auto c = camera.Lock();
        if (c && c->IsActiveAndEnabled() && c->CompareTag("MainCamera")) {
            return camera;
        }
    }
    return nullptr;
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    const auto t = Transform().Lock();
    const Vector3 origin = t ? t->Position() : Vector3();
    const Vector2 half = HalfExtent(*this);
    const float w = static_cast<float>(std::max(1, Screen::Width()));
    const float h = static_cast<float>(std::max(1, Screen::Height()));
    // On an 800 by 400 screen with orthographicSize 5 the half extent is (10, 5), so pixel x 600
    // becomes 0.5 and lands 5 units right of the camera.
    return Vector3(origin.x + (screen.x / w * 2.0f - 1.0f) * half.x,
                   origin.y + (screen.y / h * 2.0f - 1.0f) * half.y, origin.z + screen.z);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    const auto t = Transform().Lock();
    const Vector3 origin = t ? t->Position() : Vector3();
    const Vector2 half = HalfExtent(*this);
    const float w = static_cast<float>(std::max(1, Screen::Width()));
    const float h = static_cast<float>(std::max(1, Screen::Height()));
    return Vector3(((world.x - origin.x) / half.x + 1.0f) * 0.5f * w,
                   ((world.y - origin.y) / half.y + 1.0f) * 0.5f * h, world.z - origin.z);
}

} // namespace Engine
