/*
 * Keeps the render targets that drawing goes to: one active texture, one screen-sized texture and
 * a pool of temporaries, all in a single static record. CurrentTarget picks the active texture and
 * falls back to the screen's, creating either when needed. Temporaries are borrowed with
 * GetTemporary and handed back with ReleaseTemporary, which flips a flag on the pool entry and
 * leaves the texture allocated for the next matching request.
 */
#include "platform/engine/RenderTexture.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine/Debug.h"
#include "platform/engine/Screen.h"
#include "platform/runtime/Exceptions.h"

namespace Engine {
namespace {

// The pool shares ownership, so a texture stays alive between borrowers; inUse alone tells whether
// it may be handed out.
struct PoolEntry {
    std::shared_ptr<RenderTexture> texture;
    bool inUse = false;
};

struct RenderTargets {
    std::shared_ptr<RenderTexture> active;
    std::shared_ptr<RenderTexture> screen;
    std::vector<PoolEntry> pool;
};

// Built on the first call, so it does not depend on the initialisation order of statics elsewhere.
RenderTargets& Targets() {
    static RenderTargets targets;
    return targets;
}

} // namespace

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format)
    : Texture(width, height), depth_(depth), format_(format) {}

bool RenderTexture::Create() {
    if (Width() <= 0 || Height() <= 0) {
        Debug::LogError("A render texture of " + std::to_string(Width()) + " x " + std::to_string(Height()) +
                        " pixels cannot be made: both sides must be positive.");
        return false;
    }
    created_ = true;
    return true;
}

// The pixel buffer keeps its size and is only zeroed, so a later Create just has to set the flag
// again.
void RenderTexture::Release() {
    created_ = false;
    std::fill(MutablePixels().begin(), MutablePixels().end(), std::uint8_t{0});
}

std::shared_ptr<RenderTexture> RenderTexture::active() {
    return Targets().active;
}

void RenderTexture::SetActive(const std::shared_ptr<RenderTexture>& target) {
    Targets().active = target;
}

std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depthBuffer,
                                                           RenderTextureFormat format) {
    if (width <= 0 || height <= 0) {
        throw Runtime::ArgumentException(
            "A temporary render texture needs a positive width and height (asked: " + std::to_string(width) +
            " x " + std::to_string(height) + ").");
    }
    // Resolved before the search so that Default and ARGB32 requests share the same pool entries;
    // t->format() never reads Default for a pooled texture.
    if (format == RenderTextureFormat::Default) {
        format = RenderTextureFormat::ARGB32;
    }
    for (auto& entry : Targets().pool) {
        const auto& t = entry.texture;
        if (!entry.inUse && t->Width() == width && t->Height() == height && t->depth() == depthBuffer &&
            t->format() == format) {
            // Create only sets the flag, so a reused texture still holds its last borrower's
            // pixels unless it was released; callers that need a blank one must fill it.
            entry.inUse = true;
            t->Create();
            return t;
        }
    }
    auto texture = std::make_shared<RenderTexture>(width, height, depthBuffer, format);
    texture->SetName("TempBuffer " + std::to_string(width) + "x" + std::to_string(height));
    texture->Create();
    Targets().pool.push_back(PoolEntry{texture, true});
    return texture;
}

void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& temporary) {
    if (!temporary) {
        return;
    }
    for (auto& entry : Targets().pool) {
        if (entry.texture == temporary) {
            if (!entry.inUse) {
                Debug::LogError("The temporary render texture \"" + temporary->Name() +
                                "\" was given back twice.");
                return;
            }
            entry.inUse = false;
            // Drawing falls back to the screen, so it cannot land in a texture that the next
            // GetTemporary may give to someone else.
            if (Targets().active == temporary) {
                Targets().active = nullptr;
            }
            return;
        }
    }
    Debug::LogError("The render texture \"" + temporary->Name() +
                    "\" did not come from the temporary pool and cannot be given back to it.");
}

int RenderTexture::TemporariesInUse() {
    return static_cast<int>(std::count_if(Targets().pool.begin(), Targets().pool.end(),
                                          [](const PoolEntry& e) { return e.inUse; }));
}

const std::shared_ptr<RenderTexture>& RenderTexture::ScreenTarget() {
    auto& screen = Targets().screen;
    // A size change replaces the texture rather than resizing it: going from 800 x 600 to 1024 x
    // 768 starts a new one, and holders of the old pointer keep the old picture.
    if (!screen || screen->Width() != Screen::Width() || screen->Height() != Screen::Height()) {
        screen = std::make_shared<RenderTexture>(Screen::Width(), Screen::Height(), 24);
        screen->SetName("Screen");
        screen->Create();
    }
    return screen;
}

RenderTexture& RenderTexture::CurrentTarget() {
    auto& active = Targets().active;
    if (!active) {
        return *ScreenTarget();
    }
    // An active texture that was released is made again here, on its next use.
    if (!active->IsCreated()) {
        active->Create();
    }
    return *active;
}

std::uint8_t* RenderTexture::PixelPointer(int x, int y) {
    return MutablePixels().data() + Offset(x, y);
}

// The colour is converted to bytes once, then written as four bytes per pixel in r, g, b, a order,
// replacing alpha too instead of blending.
void RenderTexture::Fill(const Color& color) {
    const Color32 c(color);
    auto& pixels = MutablePixels();
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = c.r;
        pixels[i + 1] = c.g;
        pixels[i + 2] = c.b;
        pixels[i + 3] = c.a;
    }
}

} // namespace Engine
