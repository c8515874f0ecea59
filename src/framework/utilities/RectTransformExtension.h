#pragma once
// Extension operations on UI rectangles that scripts call. A missing rectangle is a
// NullReferenceException. Main thread only.

#include <memory>

#include "platform/engine/ui/RectTransform.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Framework {

class RectTransformExtension {
public:
    RectTransformExtension() = delete;
    using RectPtr = std::shared_ptr<Engine::RectTransform>;

    // Copies, in this order: anchored position, 3D anchored position, anchor maximum and minimum,
    // offset maximum and minimum, pivot, local scale, size delta.
    static void CopyFrom(const RectPtr& rect, const RectPtr& other);
    static void SetLeft(const RectPtr& rect, float left);     // offset minimum x = left
    static void SetRight(const RectPtr& rect, float right);   // offset maximum x = -right
    static void SetTop(const RectPtr& rect, float top);       // offset maximum y = -top
    static void SetBottom(const RectPtr& rect, float bottom); // offset minimum y = bottom
    static void SetAnchoredX(const RectPtr& rect, float x);
    static void SetAnchoredY(const RectPtr& rect, float y);
    static void SetWidth(const RectPtr& rect, float width);
    static void SetHeight(const RectPtr& rect, float height);
    // The rectangle's pixel rectangle on the screen, through the canvas on its root object
    // (NullReferenceException without one).
    static Engine::Rect GetScreenRect(const RectPtr& rect);
};

ORBINA_TYPE(RectTransformExtension, "Orbina.Framework.RectTransformExtension", "orbina_framework_utilities") {
    using X = RectTransformExtension;
    using S = Runtime::MemberFlags;
    t.Method<&X::CopyFrom>("CopyFrom", S::Static);
    t.Method<&X::SetLeft>("SetLeft", S::Static);
    t.Method<&X::SetRight>("SetRight", S::Static);
    t.Method<&X::SetTop>("SetTop", S::Static);
    t.Method<&X::SetBottom>("SetBottom", S::Static);
    t.Method<&X::SetAnchoredX>("SetAnchoredX", S::Static);
    t.Method<&X::SetAnchoredY>("SetAnchoredY", S::Static);
    t.Method<&X::SetWidth>("SetWidth", S::Static);
    t.Method<&X::SetHeight>("SetHeight", S::Static);
    t.Method<&X::GetScreenRect>("GetScreenRect", S::Static);
}

} // namespace Orbina::Framework
