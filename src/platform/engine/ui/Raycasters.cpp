/*
 * Finds what lies under a pointer position, either among the graphics of a canvas or among 2D
 * colliders seen by a camera. Enabling a ray-caster adds it to a shared static registry and
 * disabling removes it; All reads that registry. Both Raycast methods work alike: they gather
 * their own hits, sort them front to back, and append them to the caller's list without touching
 * what is already there.
 */
#include "platform/engine/ui/Raycasters.h"

#include <algorithm>

#include "platform/engine/Camera.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/Collider2D.h"
#include "platform/engine/ui/RectTransform.h"

namespace Engine {
namespace {

// Weak pointers, so being registered does not keep a ray-caster alive.
std::vector<std::weak_ptr<BaseRaycaster>>& Registry() {
    static std::vector<std::weak_ptr<BaseRaycaster>> registry;
    return registry;
}

} // namespace

void BaseRaycaster::OnEnable() {
    auto& r = Registry();
    r.push_back(std::static_pointer_cast<BaseRaycaster>(shared_from_this()));
}

void BaseRaycaster::OnDisable() {
    auto& r = Registry();
    // Entries whose ray-caster is already gone are swept out along with this one.
    r.erase(std::remove_if(r.begin(), r.end(),
                           [this](const std::weak_ptr<BaseRaycaster>& w) {
                               const auto p = w.lock();
                               return !p || p.get() == this;
                           }),
            r.end());
}

// Returns a separate list, so a caller can walk it while ray-casters are being enabled or
// disabled.
std::vector<Ref<BaseRaycaster>> BaseRaycaster::All() {
    std::vector<Ref<BaseRaycaster>> all;
    for (const auto& w : Registry()) {
        if (auto p = w.lock(); p && !p->IsDestroyed()) {
            all.emplace_back(p);
        }
    }
    return all;
}

Ref<Camera> GraphicRaycaster::eventCamera() const {
    const auto canvas = GetComponent<Canvas>().Lock();
    // An overlay canvas has no event camera: its graphics are tested against screen coordinates
    // directly.
    if (!canvas || canvas->renderMode == RenderMode::ScreenSpaceOverlay) {
        return nullptr;
    }
    return canvas->worldCamera ? canvas->worldCamera : Camera::main();
}

int GraphicRaycaster::sortOrderPriority() const {
    const auto canvas = GetComponent<Canvas>().Lock();
    // Overlay canvases rank by their sorting order; the other modes get INT_MIN, the same as the
    // base class, and so rank at the bottom.
    return canvas && canvas->renderMode == RenderMode::ScreenSpaceOverlay ? canvas->sortingOrder : INT_MIN;
}

void GraphicRaycaster::Raycast(const PointerEventData& eventData,
                               std::vector<RaycastResult>& resultAppendList) {
    const auto canvas = GetComponent<Canvas>();
    const auto canvasObject = canvas.Lock();
    if (!canvasObject) {
        return;
    }
    const auto cameraRef = eventCamera();
    const auto camera = cameraRef.Lock();
    // Drawing order: depth first through the canvas; later graphics are drawn over earlier ones.
    const auto graphics = canvasObject->GetComponentsInChildren<Graphic>();
    std::vector<RaycastResult> hits;
    for (std::size_t i = 0; i < graphics.size(); ++i) {
        const auto g = graphics[i].Lock();
        // The canvas comparison leaves out graphics that belong to a nested canvas, although the
        // search through the children finds them too.
        if (!g || !g->IsActiveAndEnabled() || !g->raycastTarget || g->canvas() != canvas) {
            continue;
        }
        const auto rect = g->rectTransform().Lock();
        if (!rect || !rect->ContainsScreenPoint(eventData.position, camera.get())) {
            continue;
        }
        RaycastResult hit;
        hit.gameObject = g->GameObject();
        hit.module = Ref<BaseRaycaster>(std::static_pointer_cast<BaseRaycaster>(shared_from_this()));
        // The depth is the place in the full list of graphics, so skipped graphics leave gaps but
        // the order still holds.
        hit.depth = static_cast<int>(i);
        hit.sortingOrder = canvasObject->sortingOrder;
        hit.screenPosition = eventData.position;
        if (const auto t = g->Transform().Lock()) {
            hit.worldPosition = t->Position();
        }
        hits.push_back(hit);
    }
    // The last drawn comes first: hits at depths 0, 2 and 5 are appended as 5, 2, 0.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastResult& a, const RaycastResult& b) { return a.depth > b.depth; });
    for (auto& hit : hits) {
        // The index goes on from the results already in the list. With 3 there, the first hit
        // added gets 3.
        hit.index = static_cast<int>(resultAppendList.size());
        resultAppendList.push_back(hit);
    }
}

Ref<Camera> Physics2DRaycaster::eventCamera() const {
    return GetComponent<Camera>();
}

void Physics2DRaycaster::Raycast(const PointerEventData& eventData,
                                 std::vector<RaycastResult>& resultAppendList) {
    const auto camera = eventCamera().Lock();
    const auto cameraTransform = camera ? camera->Transform().Lock() : nullptr;
    if (!camera || !cameraTransform) {
        return;
    }
    // Only x and y of this point are used for the overlap test; the z of a hit comes from the
    // collider's transform.
    const Vector3 world =
        camera->ScreenToWorldPoint(Vector3(eventData.position.x, eventData.position.y, 0.0f));
    std::vector<RaycastResult> hits;
    for (const auto& ref : Object::FindObjectsOfType<Collider2D>()) {
        const auto c = ref.Lock();
        if (!c || !c->IsActiveAndEnabled() || !c->OverlapPoint(Vector2(world.x, world.y))) {
            continue;
        }
        RaycastResult hit;
        hit.gameObject = c->GameObject();
        hit.module = Ref<BaseRaycaster>(std::static_pointer_cast<BaseRaycaster>(shared_from_this()));
        const Vector3 p = c->Transform().Lock()->Position();
        // The distance is the signed difference along z, not the length of a line to the camera.
        hit.distance = p.z - cameraTransform->Position().z;
        hit.worldPosition = Vector3(world.x, world.y, p.z);
        hit.screenPosition = eventData.position;
        hits.push_back(hit);
    }
    // Being stable, the sort keeps colliders at the same distance in the order they were found.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastResult& a, const RaycastResult& b) { return a.distance < b.distance; });
    for (auto& hit : hits) {
        hit.index = static_cast<int>(resultAppendList.size());
        resultAppendList.push_back(hit);
    }
}

} // namespace Engine
