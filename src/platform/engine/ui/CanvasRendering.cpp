/*
 * Gathers the root canvases that belong to one pass, either a camera's or the screen's, and paints
 * their graphics as textured quads. Draw opens a group per root canvas; Collect fills it by
 * walking the hierarchy and adds further groups for nested canvases that sort on their own. The
 * groups are then sorted and drawn in turn, with DrawGraphic taking the texture and coordinates
 * from Picture and handing two triangles to the rasterizer. Attach registers Draw with the scene
 * renderer as its UI pass.
 */
#include "platform/engine/ui/CanvasRendering.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Rasterizer.h"
#include "platform/engine/SceneRenderer.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/RectTransform.h"

namespace Engine {

namespace {

// One sorting group: a root canvas, or a nested canvas that sorts on its own order.
struct Group {
    int sortingOrder = 0;
    std::vector<std::shared_ptr<Graphic>> graphics;
};

// Takes the first enabled canvas on the object, so a disabled one does not hide an enabled one
// after it; null when none is enabled.
std::shared_ptr<Canvas> EnabledCanvasOn(const GameObject& go) {
    for (const auto& ref : go.GetComponents<Canvas>()) {
        if (auto canvas = ref.Lock(); canvas && canvas->Enabled()) {
            return canvas;
        }
    }
    return nullptr;
}

// Walks the active hierarchy under `t` depth first, adding graphics to the current group and
// opening a group for each nested canvas with its own sorting.
void Collect(const Transform& t, std::size_t group, std::vector<Group>& groups, bool isRoot) {
    const auto go = t.GameObject().Lock();
    if (!go || !go->ActiveInHierarchy()) {
        return;
    }
    // Draw has already opened the root canvas's group, so testing the root again could put its
    // graphics into a second one.
    if (!isRoot) {
        if (const auto nested = EnabledCanvasOn(*go); nested && nested->overrideSorting) {
            groups.push_back(Group{nested->sortingOrder, {}});
            // `group` is an index held by value: it stays valid when push_back moves the vector's
            // storage, and siblings visited after this subtree go on in the parent's group.
            group = groups.size() - 1;
        }
    }
    for (const auto& ref : go->GetComponents<Graphic>()) {
        if (auto graphic = ref.Lock(); graphic && graphic->IsActiveAndEnabled()) {
            groups[group].graphics.push_back(std::move(graphic));
        }
    }
    for (int i = 0; i < t.ChildCount(); ++i) {
        if (const auto child = t.GetChild(i).Lock()) {
            Collect(*child, group, groups, false);
        }
    }
}

// Whether the root canvas is drawn by `camera` (null: over the screen).
bool DrawnBy(const Canvas& canvas, const Camera* camera) {
    const auto worldCamera = canvas.worldCamera.Lock();
    switch (canvas.renderMode) {
    case RenderMode::ScreenSpaceOverlay:
        return camera == nullptr;
    case RenderMode::ScreenSpaceCamera:
        if (!worldCamera) {
            return camera == nullptr;
        }
        if (worldCamera.get() != camera) {
            return false;
        }
        {
            const auto go = canvas.GameObject().Lock();
            // worldCamera is set and equals `camera` by now, so `camera` cannot be null here.
            return go && (camera->cullingMask & LayerMask::LayerBit(go->Layer())) != 0;
        }
    case RenderMode::WorldSpace:
        return false;
    }
    return false;
}

// The texture coordinates of the graphic's picture (u0, v0, u1, v1) and its texture; false for a
// graphic that draws nothing here.
bool Picture(const Graphic& graphic, Rect& uv, std::shared_ptr<Texture>& texture) {
    if (const auto* image = dynamic_cast<const Image*>(&graphic)) {
        uv = Rect(0.0f, 0.0f, 1.0f, 1.0f);
        if (image->sprite) {
            const auto& t = image->sprite->Texture();
            // At least 1, so that a texture without any extent does not cause a division by zero.
            const float w = static_cast<float>(std::max(1, t->Width()));
            const float h = static_cast<float>(std::max(1, t->Height()));
            const Rect& r = image->sprite->Rect();
            // This holds x, y, width and height as fractions of the texture: a 64 by 32 sprite at
            // (32, 0) in a 128 by 64 texture gives (0.25, 0, 0.5, 0.5).
            uv = Rect(r.x / w, r.y / h, r.width / w, r.height / h);
            texture = t;
        } else {
            texture = graphic.mainTexture();
        }
        return true;
    }
    if (const auto* raw = dynamic_cast<const RawImage*>(&graphic)) {
        uv = raw->uvRect;
        texture = raw->mainTexture();
        return true;
    }
    return false;
}

void DrawGraphic(const Graphic& graphic, RenderTexture& target, const Rect& viewport,
                 const Matrix4x4& viewProjection) {
    Rect uv;
    std::shared_ptr<Texture> texture;
    const auto rect = graphic.rectTransform().Lock();
    const auto t = graphic.Transform().Lock();
    if (!rect || !t || !Picture(graphic, uv, texture)) {
        return;
    }
    const Rect r = rect->rect();
    const Matrix4x4 world = t->LocalToWorldMatrix();
    // The corners go round the rectangle starting at (x, y), and the uvs below must keep the same
    // order. The indices 0, 1, 2 and 0, 2, 3 then cover it with two triangles that share a
    // diagonal.
    const Vector3 corners[4] = {Vector3(r.x, r.y, 0.0f), Vector3(r.XMax(), r.y, 0.0f),
                                Vector3(r.XMax(), r.YMax(), 0.0f), Vector3(r.x, r.YMax(), 0.0f)};
    const Vector2 uvs[4] = {Vector2(uv.x, uv.y), Vector2(uv.XMax(), uv.y), Vector2(uv.XMax(), uv.YMax()),
                            Vector2(uv.x, uv.YMax())};
    std::vector<RasterVertex> vertices(4);
    for (int i = 0; i < 4; ++i) {
        const Vector3 p = world.MultiplyPoint3x4(corners[i]);
        vertices[i].clip = viewProjection * Vector4(p.x, p.y, p.z, 1.0f);
        vertices[i].uv = uvs[i];
    }
    const auto material = graphic.material();
    // White stands in for a missing material because multiplying by it leaves the shown colour
    // unchanged.
    const Color tint = graphic.shownColor() * (material ? material->color() : Color::white);
    Rasterizer::DrawTriangles(target, viewport, vertices, {0, 1, 2, 0, 2, 3}, texture.get(), tint);
}

} // namespace

void CanvasRendering::Attach() {
    SceneRenderer::SetUiPass(&CanvasRendering::Draw);
}

void CanvasRendering::Draw(const Camera* camera, RenderTexture& target) {
    std::vector<Group> groups;
    // Keeps the chosen canvases alive until Draw returns; the groups hold only their graphics.
    std::vector<std::shared_ptr<Canvas>> keep;
    for (const auto& ref : Object::FindObjectsOfType<Canvas>()) {
        auto canvas = ref.Lock();
        if (!canvas || !canvas->IsActiveAndEnabled() || !canvas->isRootCanvas() ||
            !DrawnBy(*canvas, camera)) {
            continue;
        }
        const auto t = canvas->Transform().Lock();
        if (!t) {
            continue;
        }
        groups.push_back(Group{canvas->sortingOrder, {}});
        Collect(*t, groups.size() - 1, groups, true);
        keep.push_back(std::move(canvas));
    }
    if (groups.empty()) {
        return;
    }
    // Nested groups are ordered among all groups, not just within their root: orders 0, 5 (nested
    // in the first) and 3 draw as 0, 3, 5. The sort has to be stable, or groups with equal orders
    // could lose the order in which they were collected.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const Group& a, const Group& b) { return a.sortingOrder < b.sortingOrder; });
    Rect viewport;
    Matrix4x4 viewProjection;
    if (camera != nullptr) {
        viewport = camera->pixelRect();
        viewProjection = camera->projectionMatrix() * camera->worldToCameraMatrix();
    } else {
        // Screen pixels straight onto the target; depth plays no part over the screen.
        const float w = static_cast<float>(target.Width());
        const float h = static_cast<float>(target.Height());
        viewport = Rect(0.0f, 0.0f, w, h);
        // The scale is applied first and sets z to 0, so a graphic at any depth stays within the
        // -1 to 1 range. On a target 800 pixels wide, x 400 maps to 0, the middle.
        viewProjection =
            Matrix4x4::Ortho(0.0f, w, 0.0f, h, -1.0f, 1.0f) * Matrix4x4::Scale(Vector3(1.0f, 1.0f, 0.0f));
    }
    for (const auto& group : groups) {
        for (const auto& graphic : group.graphics) {
            DrawGraphic(*graphic, target, viewport, viewProjection);
        }
    }
}

} // namespace Engine
