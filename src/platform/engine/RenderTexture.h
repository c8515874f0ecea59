#pragma once
// A texture that cameras, blits and immediate-mode drawing render into. The current target of
// reads and immediate-mode drawing is RenderTexture::active, or the screen when none is active;
// the screen is a render texture of its own of the screen's size, transparent black until
// something draws into it (and again after the screen's size changes).
//
// Temporary render textures come from a pool: GetTemporary hands out a free one of the same size,
// depth and format, or makes one; ReleaseTemporary gives it back.

#include <memory>

#include "platform/engine/Texture.h"

namespace Engine {

enum class RenderTextureFormat { ARGB32 = 0, Depth = 1, ARGBHalf = 2, Default = 7, RGB565 = 4, ARGB4444 = 5 };

class RenderTexture : public Texture {
public:
    RenderTexture(int width, int height, int depth, RenderTextureFormat format = RenderTextureFormat::ARGB32);

    int depth() const { return depth_; }
    RenderTextureFormat format() const { return format_; }

    // Makes the texture usable; false (and an error logged) when its size is not positive.
    bool Create();
    // Drops the contents; the next use makes it again, transparent black.
    void Release();
    bool IsCreated() const { return created_; }
    void DiscardContents() {}

    static std::shared_ptr<RenderTexture> active();
    // Null makes the screen the current target.
    static void SetActive(const std::shared_ptr<RenderTexture>& target);

    // A size that is not positive is an ArgumentException.
    static std::shared_ptr<RenderTexture>
    GetTemporary(int width, int height, int depthBuffer = 0,
                 RenderTextureFormat format = RenderTextureFormat::Default);
    // Gives the texture back to the pool; one that did not come from it, or came back already,
    // is logged as an error and left alone.
    static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& temporary);
    // How many temporaries are handed out now (for tests of who gives them back).
    static int TemporariesInUse();

    // The screen's own target, of the screen's current size.
    static const std::shared_ptr<RenderTexture>& ScreenTarget();
    // The active render texture (made if needed), or the screen.
    static RenderTexture& CurrentTarget();

    // Pixel access for the renderer: (x, y) from the bottom-left, inside the texture.
    std::uint8_t* PixelPointer(int x, int y);
    // Fills every pixel with the colour.
    void Fill(const Color& color);

private:
    int depth_;
    RenderTextureFormat format_;
    bool created_ = false;
};

ORBINA_TYPE(RenderTextureFormat, "Vireo.RenderTextureFormat", "Vireo.CoreModule") {
    ORBINA_ENUM_VALUE(ARGB32);
    ORBINA_ENUM_VALUE(Depth);
    ORBINA_ENUM_VALUE(ARGBHalf);
    ORBINA_ENUM_VALUE(Default);
    ORBINA_ENUM_VALUE(RGB565);
    ORBINA_ENUM_VALUE(ARGB4444);
}
ORBINA_TYPE(RenderTexture, "Vireo.RenderTexture", "Vireo.CoreModule") {
    t.Base<Texture>();
    t.Constructor<int, int, int>();
    t.Constructor<int, int, int, RenderTextureFormat>();
    t.Property<&RenderTexture::depth>("depth");
    t.Property<&RenderTexture::format>("format");
    ORBINA_METHOD(Create);
    ORBINA_METHOD(Release);
    ORBINA_METHOD(IsCreated);
    t.Property<&RenderTexture::active, &RenderTexture::SetActive>("active");
    ORBINA_METHOD(GetTemporary).Defaults({Runtime::Boxed(0), Runtime::Box(RenderTextureFormat::Default)});
    ORBINA_METHOD(ReleaseTemporary);
}

} // namespace Engine
