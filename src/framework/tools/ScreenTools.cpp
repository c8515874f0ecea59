/*
 * Builds a timed toast, keeps a moving object inside permitted areas, and fits a UI rectangle to
 * the screen. For the limit, Init waits one fixed step and InitRect then turns margins, object
 * size and banner into boxes of permitted object positions in world space. The two position
 * setters move the object first and then let LimitInRect pull it back to the nearest box,
 * rebuilding the boxes when the banner flag has changed. The safe area is computed in pixels and
 * divided by the canvas scale before it is applied.
 */
#include "framework/tools/ScreenTools.h"

#include <cmath>
#include <limits>

#include "framework/app/SceneInit.h"
#include "framework/utilities/GameUtility.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Font.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/Collider2D.h"
#include "platform/tween/ShortcutExtensions.h"

namespace Orbina::Framework::Tools {

using namespace Engine;

void ToastSystem::Show(const std::string& text, float duration) {
    auto root = GameUtility::GetRootCanvas();
    auto toast = Engine::GameObject::Create("ToastSystem").Lock();
    auto t = toast->Transform().Lock();
    if (root) {
        t->SetParent(root->Transform(), false);
    } else {
        Debug::LogWarning("ToastSystem: no root canvas; the toast stands alone.");
    }
    auto rect = toast->AddComponent<RectTransform>().Lock();
    rect->sizeDelta = Vector2(900.0f, 120.0f);
    t->SetLocalPosition(Vector3(0.0f, 50.0f, 0.0f));
    t->SetLocalScale(Vector3::one);
    toast->AddComponent<Image>().Lock()->color = Color(0.0f, 0.0f, 0.0f, 0.5f);

    auto label = Engine::GameObject::Create("Text").Lock();
    auto lt = label->Transform().Lock();
    lt->SetParent(t, false);
    auto labelRect = label->AddComponent<RectTransform>().Lock();
    // Anchors on opposite corners with a zero size delta stretch the label over the whole box, so
    // the box size is set in one place only.
    labelRect->anchorMin = Vector2(0.0f, 0.0f);
    labelRect->anchorMax = Vector2(1.0f, 1.0f);
    labelRect->sizeDelta = Vector2(0.0f, 0.0f);
    auto shown = label->AddComponent<Text>().Lock();
    shown->text = text;
    shown->font = Resources::GetBuiltinFont("Arial.ttf");
    lt->SetLocalScale(Vector3::one);

    GameUtility::AddMaxSortingOrderCanvas(toast);
    ::Tween::ShortcutExtensions::LocalMoveY(t, 500.0f, 8.0f);
    // The rise takes 8 s whatever the duration: with a duration of 2 the toast is removed a
    // quarter of the way through that time.
    Object::Destroy(Ref<Object>(toast), duration);
}

namespace {

// The main camera's world point of a screen point (x and y only); null without a main camera.
struct World {
    std::shared_ptr<Camera> camera;
    Vector2 operator()(float px, float py) const {
        const Vector3 w = camera->ScreenToWorldPoint(Vector3(px, py, 0.0f));
        return Vector2(w.x, w.y);
    }
};

// The box from one corner to the other; an axis whose low end passes its high end (an object
// larger than the free room) collapses to the middle of the two.
Bounds Area(Vector2 low, Vector2 high) {
    // For example, low.x 3 and high.x 1 both become 2. This keeps min at or below max, which the
    // clamps in ClosestPoint need.
    if (low.x > high.x) {
        low.x = high.x = (low.x + high.x) * 0.5f;
    }
    if (low.y > high.y) {
        low.y = high.y = (low.y + high.y) * 0.5f;
    }
    Bounds b;
    b.SetMinMax(Vector3(low.x, low.y, 0.0f), Vector3(high.x, high.y, 0.0f));
    return b;
}

Vector3 ClosestPoint(const Bounds& b, const Vector3& p) {
    const Vector3 mn = b.Min();
    const Vector3 mx = b.Max();
    return Vector3(std::clamp(p.x, mn.x, mx.x), std::clamp(p.y, mn.y, mx.y), std::clamp(p.z, mn.z, mx.z));
}

} // namespace

void AdMoveLimit::Init(bool ignoreCollider) {
    auto owner = GameObject().Lock();
    if (!owner || !owner->ActiveInHierarchy()) {
        return;
    }
    StartCoroutine(InitAfterFixedStep(ignoreCollider));
}

// Until the first InitRect succeeds _hasInit stays false, so positions set during this wait are
// not limited.
Coroutine AdMoveLimit::InitAfterFixedStep(bool ignoreCollider) {
    co_yield WaitForFixedUpdate{};
    InitRect(ignoreCollider);
}

// Rebuilds everything from the present margins, size, offset and screen. Without a camera it
// returns before touching any field, so areas from an earlier call stay in force.
void AdMoveLimit::InitRect(bool ignoreCollider) {
    World world{Camera::main().Lock()};
    if (!world.camera) {
        Debug::LogWarning("AdMoveLimit \"" + Name() + "\": no main camera to measure the screen with.");
        return;
    }
    _hasInit = true;
    isAddAD = App::SceneInit::hasAd;
    isIgnoreCollider = ignoreCollider;
    limitArea.clear();

    // Pixels per margin unit, used on both axes: on a screen 1200 pixels high s is 2, so a margin
    // of 10 takes 20 pixels at the sides too.
    const float s = static_cast<float>(Engine::Screen::Height()) / 600.0f;
    const float W = static_cast<float>(Engine::Screen::Width());
    const float H = static_cast<float>(Engine::Screen::Height());
    float w = size.x;
    float h = size.y;
    boundingOffset = offset;
    auto box = GetComponent<BoxCollider2D>().Lock();
    if (!ignoreCollider && box) {
        const Bounds b = box->bounds();
        const Vector3 position = Transform().Lock()->Position();
        // With a collider, size is a factor on the collider's world size: extents.x 0.5 and size.x
        // 2 give w = 2. Without one, size is the world size itself.
        w = 2.0f * b.extents.x * size.x;
        h = 2.0f * b.extents.y * size.y;
        // The box centre relative to the object's position, needed because the areas limit the
        // position and not the box.
        boundingOffset = Vector2(b.center.x + offset.x - position.x, b.center.y + offset.y - position.y);
    }
    boundingRect = Rect(0.0f, 0.0f, w, h);
    const float ox = boundingOffset.x;
    const float oy = boundingOffset.y;
    // The lowest position that keeps the whole box on screen. With the left limit at -5, w = 2 and
    // ox = 0.5, low.x is -4.5: the box centre is then at -4 and its left side at -5.
    const Vector2 low = world(s * marginLeft, s * marginBottom) + Vector2(w / 2 - ox, h / 2 - oy);

    // The banner matters only when it is shown and reaches lower than the top margin; otherwise
    // one area covers the whole screen within the margins.
    if (!isAddAD || marginTop >= kBannerHeight) {
        limitArea.push_back(
            Area(low, world(W - s * marginRight, H - s * marginTop) - Vector2(w / 2 + ox, h / 2 + oy)));
        return;
    }
    // The banner is centred at the top edge. At a screen height of 600, b is 84 and c is 641.76
    // rounded up to 642, so its lower side lies at pixel row 516.
    const float b = kBannerHeight * s;
    const float c = std::ceil(kBannerAspect * b);
    const Vector2 bannerLow = world((W - c) / 2, H - b);
    const Vector2 bannerHigh = world((W + c) / 2, H);
    _bannerBounds.SetMinMax(Vector3(bannerLow.x, bannerLow.y, 0.0f),
                            Vector3(bannerHigh.x, bannerHigh.y, 0.0f));

    // The first area spans the full width below the banner, whose lower side replaces the top
    // margin.
    const Vector2 high = world(W - s * marginRight, H - b) - Vector2(w / 2 + ox, h / 2 + oy);
    limitArea.push_back(Area(low, high));
    // The furthest right the object can stand while still clear of the banner's left side. Only if
    // that leaves room, and isLimitRect is off, are the strips beside the banner added; they start
    // at y0, the same height where the area below ends.
    const float left = bannerLow.x - (ox + w / 2);
    if (left > low.x && !isLimitRect) {
        const float y0 = bannerLow.y - (oy + h / 2);
        const float y1 = bannerHigh.y - (oy + h / 2);
        limitArea.push_back(Area(Vector2(low.x, y0), Vector2(left, y1)));
        limitArea.push_back(Area(Vector2(bannerHigh.x + w / 2 - ox, y0), Vector2(high.x, y1)));
    }
}

void AdMoveLimit::SetPosition(float x, float y) {
    auto t = Transform().Lock();
    t->SetPosition(Vector3(x, y, t->Position().z));
    LimitInRect();
}

void AdMoveLimit::SetLocalPosition(float x, float y) {
    auto t = Transform().Lock();
    t->SetLocalPosition(Vector3(x, y, t->LocalPosition().z));
    LimitInRect();
}

void AdMoveLimit::LimitInRect() {
    if (!_hasInit) {
        return;
    }
    // The banner flag can change after the areas were built, so they are rebuilt with the
    // remembered collider choice before being used.
    if (App::SceneInit::hasAd != isAddAD) {
        InitRect(isIgnoreCollider);
    }
    auto t = Transform().Lock();
    const Vector3 position = t->Position();
    // The areas are flat boxes at z = 0, so the test point is flattened too; otherwise an object
    // at another depth would never count as inside.
    const Vector3 point(position.x, position.y, 0.0f);
    bool found = false;
    float best = std::numeric_limits<float>::infinity();
    Vector3 kept;
    for (const auto& area : limitArea) {
        if (area.Contains(point)) {
            // Being inside one area is enough, and the object is then left untouched, depth
            // included.
            return;
        }
        const Vector3 closest = ClosestPoint(area, point);
        const float d = (closest - point).SqrMagnitude();
        if (!found || d < best) {
            found = true;
            best = d;
            kept = closest;
        }
    }
    if (found) {
        t->SetPosition(kept);
    }
}

} // namespace Orbina::Framework::Tools

using namespace Engine;

// An aspect ratio from 1 to 2 keeps the whole screen. Otherwise k converts reference units to
// pixels, and portrait loses 33 units at top and bottom, landscape 66 at each side. With a
// reference of 1080 x 1920, a 1080 x 2400 portrait screen has k = 1 and gives (0, 33, 1080, 2334).
Rect SafeAreaContainer::SafeArea(float W, float H, const Vector2& R, bool portrait) {
    if (portrait) {
        const float r = H / W;
        if (r >= 1.0f && r <= 2.0f) {
            return Rect(0.0f, 0.0f, W, H);
        }
        const float k = r < 1.0f ? H / R.y : W / R.x;
        return Rect(0.0f, 33.0f * k, W, H - 66.0f * k);
    }
    const float r = W / H;
    if (r >= 1.0f && r <= 2.0f) {
        return Rect(0.0f, 0.0f, W, H);
    }
    const float k = r < 1.0f ? W / R.x : H / R.y;
    return Rect(66.0f * k, 0.0f, W - 132.0f * k, H);
}

void SafeAreaContainer::Awake() {
    _canvasScaler = GetComponentInParent<CanvasScaler>();
    auto scaler = _canvasScaler.Lock();
    if (!scaler || scaler->screenMatchMode != CanvasScaler::ScreenMatchMode::MatchWidthOrHeight) {
        Debug::LogError("SafeAreaContainer仅支持MatchWidthOrHeight模式的Canvas");
        return;
    }
    const float W = static_cast<float>(Engine::Screen::Width());
    const float H = static_cast<float>(Engine::Screen::Height());
    const Vector2 R = scaler->referenceResolution;
    const auto orientation = Engine::Screen::Orientation();
    const bool portrait =
        orientation == ScreenOrientation::Portrait || orientation == ScreenOrientation::PortraitUpsideDown;
    Rect area = SafeArea(W, H, R, portrait);
    // The width and height scales are blended as logarithms. If they are 2 and 1, a match of 0.5
    // gives 2^0.5, about 1.41, while 0 gives 2 and 1 gives 1. Dividing by f turns pixels into
    // canvas units.
    const float logW = std::log2(W / R.x);
    const float logH = std::log2(H / R.y);
    const float f = std::pow(2.0f, logW + (logH - logW) * scaler->matchWidthOrHeight);
    area = Rect(area.x / f, area.y / f, area.width / f, area.height / f);
    auto rect = GetComponent<RectTransform>().Lock();
    if (!rect) {
        return;
    }
    // With both anchors at the parent's lower left corner, sizeDelta is the real size and the
    // position counts from that corner.
    rect->anchorMin = Vector2(0.0f, 0.0f);
    rect->anchorMax = Vector2(0.0f, 0.0f);
    // The anchored position places the pivot, not the corner: x 66, width 2268 and pivot 0.5 give
    // 1200.
    rect->SetanchoredPosition(Vector2(std::trunc(area.x + rect->pivot.x * area.width),
                                      std::trunc(area.y + rect->pivot.y * area.height)));
    rect->sizeDelta = Vector2(std::trunc(area.width), std::trunc(area.height));
}
