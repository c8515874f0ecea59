/*
 * Keeps the list of enabled cameras, converts points between world, viewport and screen space, and
 * drives rendering. RenderAll walks the list by depth and calls Render on each camera, which lets
 * SceneRenderer draw and then passes the image through the camera's handlers. The conversions
 * share pixelRect, aspect and the two matrices, so they follow the current target, viewport and
 * transform. OnEnable and OnDisable keep the list, which holds raw pointers: a camera has to be
 * disabled before it goes away.
 */
#include "platform/engine/Camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/engine/Mathf.h"
#include "platform/engine/SceneRenderer.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"

namespace Engine {
namespace {

// Cameras between OnEnable and OnDisable, in the order enabled: a frame without cameras scans
// nothing and allocates nothing.
std::vector<Camera*>& EnabledCameras() {
    static std::vector<Camera*> cameras;
    return cameras;
}

// Every pixel of `to` becomes the pixel of `from` (both of one size; pixels are held in rows from
// the top, so the pixel at (0, height - 1) starts the buffer).
void CopyImage(const RenderTexture& from, RenderTexture& to) {
    if (!to.IsCreated()) {
        to.Create();
    }
    // The byte count is taken from `from`, so `to` must have room for that many.
    std::memcpy(to.PixelPointer(0, to.Height() - 1), from.RawData().data(), from.RawData().size());
}

void SortByDepth(std::vector<Camera*>& cameras) {
    // The sort is stable, so cameras of equal depth stay in the order they were enabled.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
}

} // namespace

// The members are listed by hand to leave the image handlers out. A new setting must be added
// here, or copies fall back to its default.
Camera::Camera(const Camera& other)
    : Behaviour(other), orthographic(other.orthographic), orthographicSize(other.orthographicSize),
      fieldOfView(other.fieldOfView), nearClipPlane(other.nearClipPlane), farClipPlane(other.farClipPlane),
      depth(other.depth), clearFlags(other.clearFlags), backgroundColor(other.backgroundColor),
      cullingMask(other.cullingMask), rect(other.rect), targetTexture(other.targetTexture),
      aspect_(other.aspect_) {}

Ref<Camera> Camera::main() {
    // With several matching cameras the order of FindObjectsOfType decides, not depth.
    for (const auto& camera : Object::FindObjectsOfType<Camera>()) {
        auto c = camera.Lock();
        if (c && c->IsActiveAndEnabled() && c->CompareTag("MainCamera")) {
            return camera;
        }
    }
    return nullptr;
}

std::vector<Ref<Camera>> Camera::allCameras() {
    // Sorts a copy, because the shared list's order of enabling is what settles equal depths.
    std::vector<Camera*> sorted = EnabledCameras();
    SortByDepth(sorted);
    std::vector<Ref<Camera>> cameras;
    for (Camera* c : sorted) {
        cameras.emplace_back(std::static_pointer_cast<Camera>(c->shared_from_this()));
    }
    return cameras;
}

void Camera::OnEnable() {
    EnabledCameras().push_back(this);
}

void Camera::OnDisable() {
    std::erase(EnabledCameras(), this);
}

Engine::Rect Camera::pixelRect() const {
    const float tw = static_cast<float>(targetTexture ? targetTexture->Width() : Screen::Width());
    const float th = static_cast<float>(targetTexture ? targetTexture->Height() : Screen::Height());
    // The edges are clamped rather than the width, so a part outside the target is cut off: x -0.5
    // with width 1 gives edges 0 and 0.5, which is 400 pixels from 0 on a target 800 wide.
    const float x0 = Mathf::Clamp01(rect.x);
    const float y0 = Mathf::Clamp01(rect.y);
    const float x1 = Mathf::Clamp01(rect.x + rect.width);
    const float y1 = Mathf::Clamp01(rect.y + rect.height);
    return Engine::Rect(x0 * tw, y0 * th, std::max(0.0f, x1 - x0) * tw, std::max(0.0f, y1 - y0) * th);
}

float Camera::aspect() const {
    if (aspect_) {
        return *aspect_;
    }
    const Engine::Rect r = pixelRect();
    // A viewport without height gets 1 instead of a division by zero.
    return r.height > 0.0f ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    Matrix4x4 world = Matrix4x4::identity;
    if (auto t = Transform().Lock()) {
        // The scale is fixed at one, so scaling the camera's object does not change the view.
        world = Matrix4x4::TRS(t->Position(), t->Rotation(), Vector3::one);
    }
    // The flip of z joins the two conventions: a point 5 units ahead has z = 5 in the object's
    // space and -5 in camera space.
    return Matrix4x4::Scale(Vector3(1.0f, 1.0f, -1.0f)) * world.Inverse();
}

Matrix4x4 Camera::projectionMatrix() const {
    const float a = aspect();
    if (orthographic) {
        const float h = orthographicSize;
        return Matrix4x4::Ortho(-h * a, h * a, -h, h, nearClipPlane, farClipPlane);
    }
    return Matrix4x4::Perspective(fieldOfView, a, nearClipPlane, farClipPlane);
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    const Vector3 view = worldToCameraMatrix().MultiplyPoint3x4(world);
    const Vector4 clip = projectionMatrix() * Vector4(view.x, view.y, view.z, 1.0f);
    // In perspective w is 0 for a point in the camera's own plane; 1 stands in to avoid the
    // division by zero.
    const float w = clip.w != 0.0f ? clip.w : 1.0f;
    // Maps -1..1 to 0..1, so the middle of the view is 0.5. The z returned is the distance ahead
    // in world units, which is what ViewportToWorldPoint takes back.
    return Vector3((clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, -view.z);
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
    const float nx = viewport.x * 2.0f - 1.0f;
    const float ny = viewport.y * 2.0f - 1.0f;
    const float z = viewport.z;
    float hy = orthographicSize;
    if (!orthographic) {
        // Half the height of the view at distance z: 60 degrees at z = 10 gives 10 * tan(30°),
        // about 5.77. An orthographic view has the same half height at every distance.
        hy = z * std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
    }
    const float hx = hy * aspect();
    const Vector3 view(nx * hx, ny * hy, -z);
    return cameraToWorldMatrix().MultiplyPoint3x4(view);
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& screen) const {
    const Engine::Rect r = pixelRect();
    const float w = r.width > 0.0f ? r.width : 1.0f;
    const float h = r.height > 0.0f ? r.height : 1.0f;
    return Vector3((screen.x - r.x) / w, (screen.y - r.y) / h, screen.z);
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& viewport) const {
    const Engine::Rect r = pixelRect();
    return Vector3(r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z);
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Ray Camera::ViewportPointToRay(const Vector3& viewport) const {
    const Vector3 nearPoint = ViewportToWorldPoint(Vector3(viewport.x, viewport.y, nearClipPlane));
    // Orthographic rays are parallel, all along the forward axis; perspective rays spread out from
    // the camera's position.
    if (orthographic) {
        const auto t = Transform().Lock();
        return Ray(nearPoint, t ? t->Forward() : Vector3::forward);
    }
    const auto t = Transform().Lock();
    const Vector3 eye = t ? t->Position() : Vector3();
    return Ray(nearPoint, nearPoint - eye);
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const {
    return ViewportPointToRay(ScreenToViewportPoint(screen));
}

void Camera::Render() {
    SceneRenderer::RenderCamera(*this);
    if (imageHandlers_.empty()) {
        return;
    }
    const std::shared_ptr<RenderTexture> target =
        targetTexture ? targetTexture : RenderTexture::ScreenTarget();
    // Each handler reads a copy of the image so far and draws into the target, which already holds
    // that image: a handler that draws nothing changes nothing.
    struct Temporary {
        std::shared_ptr<RenderTexture> texture;
        // Being a destructor, this also gives the texture back when an exception from a handler
        // unwinds through Render.
        ~Temporary() { RenderTexture::ReleaseTemporary(texture); }
    } source{RenderTexture::GetTemporary(target->Width(), target->Height(), 0, RenderTextureFormat::ARGB32)};
    // Walks a copy, since a handler may add or remove handlers, which would invalidate the loop's
    // iterators. Such changes count from the next render.
    const auto handlers = imageHandlers_;
    for (const auto& [id, handler] : handlers) {
        (void)id;
        // The copy is renewed before each handler, so the second one reads what the first one drew
        // and the effects build on each other.
        CopyImage(*target, *source.texture);
        handler(source.texture, target);
    }
}

int Camera::AddImageHandler(ImageHandler handler) {
    // Ids count up and are not given out again after a removal, so an old id does not remove a
    // newer handler.
    const int id = nextHandlerId_++;
    imageHandlers_.emplace_back(id, std::move(handler));
    return id;
}

void Camera::RemoveImageHandler(int id) {
    std::erase_if(imageHandlers_, [id](const auto& entry) { return entry.first == id; });
}

void Camera::RenderAll() {
    // The screen overlay is drawn even when there is no camera.
    if (EnabledCameras().empty()) {
        SceneRenderer::DrawScreenOverlay();
        return;
    }
    // Static so that its storage is reused from one call to the next.
    static std::vector<Camera*> order;
    order = EnabledCameras();
    SortByDepth(order);
    for (Camera* c : order) {
        // A camera's image handlers may disable or destroy other cameras.
        if (std::find(EnabledCameras().begin(), EnabledCameras().end(), c) == EnabledCameras().end()) {
            continue;
        }
        // Holds the camera until its Render returns, even if one of its own handlers drops the
        // last other reference.
        const auto keep = c->shared_from_this();
        c->Render();
    }
    SceneRenderer::DrawScreenOverlay();
}

} // namespace Engine
