/*
 * Collects the renderers one camera can see, sorts them and sends their triangles to the
 * rasterizer, with the UI pass on top. RenderCamera does this for one camera and uses DrawWorld to
 * project each drawable; DrawScreenOverlay runs the same UI hook without a camera. The hook is a
 * plain global pointer without a lock, and null means no UI is drawn.
 */
#include "platform/engine/SceneRenderer.h"

#include <algorithm>

#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Rasterizer.h"
#include "platform/engine/Renderer.h"

namespace Engine {

namespace {
SceneRenderer::UiPass g_uiPass = nullptr;
} // namespace

void SceneRenderer::SetUiPass(UiPass pass) {
    g_uiPass = pass;
}

void SceneRenderer::DrawScreenOverlay() {
    if (g_uiPass != nullptr) {
        g_uiPass(nullptr, *RenderTexture::ScreenTarget());
    }
}

void SceneRenderer::DrawWorld(RenderTexture& target, const Rect& viewport, const Matrix4x4& viewProjection,
                              const Drawable& d) {
    std::vector<RasterVertex> vertices(d.positions.size());
    for (std::size_t i = 0; i < d.positions.size(); ++i) {
        const Vector3& p = d.positions[i];
        // A w of 1 lets the matrix's translation apply. The result is stored in clip space, with
        // no division by w yet.
        vertices[i].clip = viewProjection * Vector4(p.x, p.y, p.z, 1.0f);
        // Channels shorter than the position list are allowed; the remaining vertices keep the
        // RasterVertex defaults.
        if (i < d.uvs.size()) {
            vertices[i].uv = d.uvs[i];
        }
        if (i < d.colors.size()) {
            vertices[i].color = d.colors[i];
        }
    }
    Rasterizer::DrawTriangles(target, viewport, vertices, d.triangles, d.texture.get(), d.tint);
}

void SceneRenderer::RenderCamera(const Camera& camera) {
    RenderTexture& target = camera.targetTexture ? *camera.targetTexture : *RenderTexture::ScreenTarget();
    // The target is created on demand. If that fails, the camera draws nothing, its UI included.
    if (!target.IsCreated() && !target.Create()) {
        return;
    }
    const Rect viewport = camera.pixelRect();
    // With other flags the target's earlier content stays, so one camera can draw over another.
    if (camera.clearFlags == CameraClearFlags::Skybox || camera.clearFlags == CameraClearFlags::SolidColor) {
        Rasterizer::Clear(target, viewport, camera.backgroundColor);
    }
    const Matrix4x4 view = camera.worldToCameraMatrix();
    const Matrix4x4 viewProjection = camera.projectionMatrix() * view;

    struct Item {
        const Renderer* renderer;
        Drawable drawable;
        float distance;
        std::size_t index;
    };
    std::vector<Item> items;
    // Owns the renderers for as long as the items hold raw pointers to them.
    std::vector<std::shared_ptr<Renderer>> keep;
    for (const auto& ref : Object::FindObjectsOfType<Renderer>()) {
        auto renderer = ref.Lock();
        if (!renderer || !renderer->IsActiveAndEnabled()) {
            continue;
        }
        const auto owner = renderer->GameObject().Lock();
        if (!owner || (camera.cullingMask & LayerMask::LayerBit(owner->Layer())) == 0) {
            continue;
        }
        Item item{renderer.get(), Drawable(), 0.0f, items.size()};
        if (!renderer->BuildDrawable(item.drawable) || item.drawable.triangles.empty()) {
            continue;
        }
        Vector3 centre;
        for (const auto& p : item.drawable.positions) {
            centre += p;
        }
        centre = centre / static_cast<float>(item.drawable.positions.size());
        // The camera looks along negative z in view space, so a centre at z -5 is at distance 5.
        item.distance = -view.MultiplyPoint3x4(centre).z;
        items.push_back(std::move(item));
        keep.push_back(std::move(renderer));
    }
    // Distance decides only within the same layer and order: a renderer of order 1 at distance 20
    // is drawn after, and so over, one of order 0 at distance 9. Full ties keep the order in which
    // they were found.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.renderer->sortingLayerID != b.renderer->sortingLayerID) {
            return a.renderer->sortingLayerID < b.renderer->sortingLayerID;
        }
        if (a.renderer->sortingOrder != b.renderer->sortingOrder) {
            return a.renderer->sortingOrder < b.renderer->sortingOrder;
        }
        if (a.distance != b.distance) {
            return a.distance > b.distance;
        }
        return a.index < b.index;
    });
    for (const auto& item : items) {
        DrawWorld(target, viewport, viewProjection, item.drawable);
    }
    if (g_uiPass != nullptr) {
        g_uiPass(&camera, target);
    }
}

} // namespace Engine
