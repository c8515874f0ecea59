#include "platform/engine/ui/Collider2D.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Transform.h"
#include "platform/engine/ui/MouseEvents.h"

namespace Engine {

void Collider2D::OnEnable() {
    MouseEvents::EnsureHooked();
}

Vector3 Collider2D::WorldCentre() const {
    const auto t = Transform().Lock();
    if (!t) {
        return Vector3(offset.x, offset.y, 0.0f);
    }
    const Vector2 s = WorldScale();
    const Vector3 p = t->Position();
    return Vector3(p.x + offset.x * s.x, p.y + offset.y * s.y, p.z);
}

Vector2 Collider2D::WorldScale() const {
    const auto t = Transform().Lock();
    if (!t) {
        return Vector2(1.0f, 1.0f);
    }
    const Vector3 s = t->LossyScale();
    return Vector2(std::fabs(s.x), std::fabs(s.y));
}

bool Collider2D::OverlapPoint(const Vector2& point) const {
    const Engine::Bounds b = bounds();
    return point.x >= b.Min().x && point.x <= b.Max().x && point.y >= b.Min().y && point.y <= b.Max().y;
}

Engine::Bounds BoxCollider2D::bounds() const {
    const Vector2 s = WorldScale();
    return Engine::Bounds(WorldCentre(), Vector3(size.x * s.x, size.y * s.y, 0.0f));
}

Engine::Bounds CircleCollider2D::bounds() const {
    const Vector2 s = WorldScale();
    const float r = radius * std::max(s.x, s.y);
    return Engine::Bounds(WorldCentre(), Vector3(2.0f * r, 2.0f * r, 0.0f));
}

bool CircleCollider2D::OverlapPoint(const Vector2& point) const {
    const Vector2 s = WorldScale();
    const float r = radius * std::max(s.x, s.y);
    const Vector3 c = WorldCentre();
    const float dx = point.x - c.x;
    const float dy = point.y - c.y;
    return dx * dx + dy * dy <= r * r;
}

} // namespace Engine
