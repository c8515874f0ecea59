/*
 * Edits UI rectangles one edge, axis or size at a time, and works out where a rectangle lies on
 * the screen. The setters first check the rectangle, then change one component and keep its
 * partner as it was. GetScreenRect depends on a canvas on the topmost object of the hierarchy.
 */
#include "framework/utilities/RectTransformExtension.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Framework {

namespace {

// Returns the same reference it was given, so a check and the first use fit in one expression. A
// destroyed rectangle counts as null.
const RectTransformExtension::RectPtr& Checked(const RectTransformExtension::RectPtr& r) {
    if (!r || r->IsDestroyed())
        throw Runtime::NullReferenceException("No object: the rectangle is null.");
    return r;
}

} // namespace

void RectTransformExtension::CopyFrom(const RectPtr& rect, const RectPtr& other) {
    // Both are checked before the first write, so a missing source leaves the target unchanged.
    Checked(rect);
    Checked(other);
    rect->SetanchoredPosition(other->anchoredPosition());
    rect->SetanchoredPosition3D(other->anchoredPosition3D());
    rect->anchorMax = other->anchorMax;
    rect->anchorMin = other->anchorMin;
    rect->SetoffsetMax(other->offsetMax());
    rect->SetoffsetMin(other->offsetMin());
    rect->pivot = other->pivot;
    rect->Transform()->SetLocalScale(other->Transform()->LocalScale());
    // Written last, so the target ends with the source's size delta whatever the offset setters
    // did to it.
    rect->sizeDelta = other->sizeDelta;
}

void RectTransformExtension::SetLeft(const RectPtr& rect, float left) {
    auto v = Checked(rect)->offsetMin();
    rect->SetoffsetMin(Engine::Vector2(left, v.y));
}

// The value is an inset, hence the sign change: 10 stores -10 as the offset maximum x, 10 units
// inside the right anchor.
void RectTransformExtension::SetRight(const RectPtr& rect, float right) {
    auto v = Checked(rect)->offsetMax();
    rect->SetoffsetMax(Engine::Vector2(-right, v.y));
}

void RectTransformExtension::SetTop(const RectPtr& rect, float top) {
    auto v = Checked(rect)->offsetMax();
    rect->SetoffsetMax(Engine::Vector2(v.x, -top));
}

void RectTransformExtension::SetBottom(const RectPtr& rect, float bottom) {
    auto v = Checked(rect)->offsetMin();
    rect->SetoffsetMin(Engine::Vector2(v.x, bottom));
}

void RectTransformExtension::SetAnchoredX(const RectPtr& rect, float x) {
    auto v = Checked(rect)->anchoredPosition();
    rect->SetanchoredPosition(Engine::Vector2(x, v.y));
}

void RectTransformExtension::SetAnchoredY(const RectPtr& rect, float y) {
    auto v = Checked(rect)->anchoredPosition();
    rect->SetanchoredPosition(Engine::Vector2(v.x, y));
}

void RectTransformExtension::SetWidth(const RectPtr& rect, float width) {
    Checked(rect)->sizeDelta.x = width;
}

void RectTransformExtension::SetHeight(const RectPtr& rect, float height) {
    Checked(rect)->sizeDelta.y = height;
}

Engine::Rect RectTransformExtension::GetScreenRect(const RectPtr& rect) {
    // Each lookup yields null when the one before it failed, so a single check at the end covers
    // the whole chain.
    auto t = Checked(rect)->Transform().Lock();
    auto root = t ? t->Root().Lock() : nullptr;
    auto canvas = root ? root->GetComponent<Engine::Canvas>().Lock() : nullptr;
    auto canvasRect = canvas ? canvas->GetComponent<Engine::RectTransform>() : nullptr;
    if (!canvasRect)
        throw Runtime::NullReferenceException("No object: the rectangle's root has no canvas.");
    const Engine::Rect adjusted = Engine::RectTransformUtility::PixelAdjustRect(rect, canvas);
    const Engine::Vector3 world = t->Position();
    Engine::Vector2 local;
    Engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(
        canvasRect, Engine::Vector2(world.x, world.y), nullptr, local);
    // The screen is halved in whole pixels before the float arithmetic.
    const int halfWidth = Engine::Screen::Width() / 2;
    const int halfHeight = Engine::Screen::Height() / 2;
    // Moves the origin by half a screen and steps back half the size, as the position is taken for
    // the centre. On a 1920 by 1080 screen, a local point (100, 50) and a size of 200 by 80 give x
    // = 100 + 960 - 100 = 960 and y = 50 + 540 - 40 = 550.
    return Engine::Rect(local.x + static_cast<float>(halfWidth) - adjusted.width / 2.0f,
                        local.y + static_cast<float>(halfHeight) - adjusted.height / 2.0f, adjusted.width,
                        adjusted.height);
}

} // namespace Orbina::Framework
