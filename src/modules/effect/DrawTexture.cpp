/*
 * Keeps a pooled render texture as a drawing surface and shows it through a sprite renderer. Awake
 * must run first: it finds or adds the renderer, takes the texture, binds it to the material and
 * lets SetAnchor make a sprite of the board's size. Draw then turns another object's sprite into
 * one quad in the board's 0 to 1 space and renders it into the texture, so stamps pile up until
 * Clear. After Release the rt pointer is still set, so released_ is what stops further use.
 */
#include "modules/effect/DrawTexture.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Graphics.h"
#include "platform/engine/Transform.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Modules::Effect {

using namespace Engine;

namespace {

constexpr const char* kBoardTexture = "render_texture";

std::shared_ptr<Shader> BoardShader() {
    auto shader = Shader::Find("Orbina/DrawingBoard");
    // Awake compares this property name, so a material that already has this shader is left alone.
    shader->textureProperty = kBoardTexture;
    return shader;
}

int Pixels(float units) {
    // floor rounds down for negative sizes too: 2.567 units give 256 pixels, 0.005 give 0 and
    // -0.005 give -1, and callers refuse the last two.
    return static_cast<int>(std::floor(units * 100.0f));
}

// Draws with `target` as the active render texture, putting the previous one back afterwards.
template <class F>
void WithTarget(const std::shared_ptr<RenderTexture>& target, F draw) {
    const auto previous = RenderTexture::active();
    RenderTexture::SetActive(target);
    draw();
    RenderTexture::SetActive(previous);
}

} // namespace

void DrawTexture::Awake() {
    auto owner = GameObject().Lock();
    if (!owner) {
        return;
    }
    spr = owner->GetComponent<SpriteRenderer>().Lock();
    if (!spr) {
        spr = owner->AddComponent<SpriteRenderer>().Lock();
    }
    const int w = Pixels(size.x);
    const int h = Pixels(size.y);
    // Leaving before rt is set makes later Draw and Clear calls return at once.
    if (w <= 0 || h <= 0) {
        Debug::LogWarning("DrawTexture \"" + Name() + "\": a board of " + std::to_string(w) + " x " +
                          std::to_string(h) + " pixels has no render texture.");
        return;
    }
    if (!rt) {
        rt = RenderTexture::GetTemporary(w, h, 24, RenderTextureFormat::ARGB32);
    }
    auto material = spr->material();
    if (material->shader() == nullptr || material->shader()->textureProperty != kBoardTexture) {
        material->SetShader(BoardShader());
    }
    material->SetTexture(kBoardTexture, rt);
    SetAnchor(anchor);
    // A pooled texture keeps what its last holder drew: a new board starts empty.
    Clear();
}

void DrawTexture::SetAnchor(const Vector2& value) {
    // Stored even when no sprite can be made yet; Awake passes the member back in once the
    // renderer exists.
    anchor = value;
    const int w = Pixels(size.x);
    const int h = Pixels(size.y);
    if (!spr || w <= 0 || h <= 0) {
        return;
    }
    // The blank texture only gives the sprite its size and pivot, at 100 pixels to a unit; the
    // picture comes from the material's render texture. Stamps already drawn therefore stay when
    // the anchor changes.
    auto blank = std::make_shared<Texture2D>(w, h);
    spr->sprite =
        Sprite::Create(blank, Rect(0, 0, static_cast<float>(w), static_cast<float>(h)), anchor, 100.0f);
}

std::shared_ptr<RenderTexture> DrawTexture::GetRenderTexture() const {
    return released_ ? nullptr : rt;
}

void DrawTexture::Release() {
    // The flag keeps a second call, such as OnDestroy after a manual Release, from handing the
    // same texture back twice.
    if (rt && !released_) {
        RenderTexture::ReleaseTemporary(rt);
    }
    released_ = true;
}

void DrawTexture::OnDestroy() {
    Release();
}

void DrawTexture::Clear() {
    if (!rt || released_) {
        return;
    }
    WithTarget(rt, [] { GL::Clear(true, true, Color(0.0f, 0.0f, 0.0f, 0.0f)); });
}

void DrawTexture::Draw(const std::shared_ptr<Engine::GameObject>& obj) {
    // Checked before the object, so a board that cannot draw ignores even a null one. The size
    // test also guards the divisions by size below.
    if (size.x == 0.0f || size.y == 0.0f || !rt || released_) {
        return;
    }
    auto renderer = obj ? obj->GetComponent<SpriteRenderer>().Lock() : nullptr;
    if (!renderer || !renderer->sprite) {
        throw Runtime::NullReferenceException(
            "DrawTexture.Draw: the object has no sprite renderer with a sprite.");
    }
    auto board = Transform().Lock();
    auto stamp = obj->Transform().Lock();
    if (!board || !stamp) {
        return;
    }
    const auto& sprite = renderer->sprite;
    auto material = renderer->material();
    material->SetTexture("_MainTex", sprite->Texture());
    const Color color = renderer->color;
    const Rect r = sprite->Rect();
    const Vector2 pivot = sprite->PivotPixels();
    // At least 1, as both are divisors for the texture coordinates.
    const float tw = static_cast<float>(std::max(1, sprite->Texture()->Width()));
    const float th = static_cast<float>(std::max(1, sprite->Texture()->Height()));
    // The sprite's corners in its own units, measured from its pivot and listed around the edge as
    // a quad needs: 64 x 64 pixels with the pivot at (32, 32) run from -0.32 to 0.32.
    const Vector3 corners[4] = {Vector3(-pivot.x, -pivot.y, 0.0f) / 100.0f,
                                Vector3(r.width - pivot.x, -pivot.y, 0.0f) / 100.0f,
                                Vector3(r.width - pivot.x, r.height - pivot.y, 0.0f) / 100.0f,
                                Vector3(-pivot.x, r.height - pivot.y, 0.0f) / 100.0f};
    WithTarget(rt, [&] {
        GL::PushMatrix();
        GL::LoadOrtho();
        material->SetPass(0);
        GL::Begin(GL::QUADS);
        for (const Vector3& corner : corners) {
            // Back to pixels, then shifted to the sprite's place in its texture: a 64 wide sprite
            // at x 128 of a 256 wide texture spans u 0.5 to 0.75.
            const float u = std::clamp((corner.x * 100.0f + pivot.x + r.x) / tw, 0.0f, 1.0f);
            const float v = std::clamp((corner.y * 100.0f + pivot.y + r.y) / th, 0.0f, 1.0f);
            // From the stamp's space through the world into the board's, so the position, rotation
            // and scale of both objects count.
            const Vector3 onBoard = board->InverseTransformPoint(stamp->TransformPoint(corner));
            // Colour and texture coordinate apply to the vertex that follows, so they must be set
            // before it.
            GL::Color(color);
            GL::TexCoord2(u, v);
            // Moves the origin from the anchor to the board's lower left corner and scales to 0 to
            // 1. For size 4 and anchor 0.5, x -2 becomes 0, 0 becomes 0.5, and 3 becomes 1.25,
            // which falls outside the board.
            GL::Vertex3((onBoard.x + size.x * anchor.x) / size.x, (onBoard.y + size.y * anchor.y) / size.y,
                        0.0f);
        }
        GL::End();
        GL::PopMatrix();
    });
}

} // namespace Orbina::Modules::Effect
