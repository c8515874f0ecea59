#pragma once
// Pictures of the screen as the last render left it (transparent black before anything drew).

#include <memory>

#include "platform/engine/Texture2D.h"

namespace Engine {

class ScreenCapture {
public:
    ScreenCapture() = delete;

    // A new RGBA32 texture of the screen's size (no mipmaps) holding the screen's pixels.
    static std::shared_ptr<Texture2D> CaptureScreenshotAsTexture();
    // The same in the given format (RGB24 drops alpha).
    static std::shared_ptr<Texture2D> CaptureScreenshotAsTexture(TextureFormat format);
};

ORBINA_TYPE(ScreenCapture, "Vireo.ScreenCapture", "Vireo.CoreModule") {
    t.Method<static_cast<std::shared_ptr<Texture2D> (*)()>(&ScreenCapture::CaptureScreenshotAsTexture)>(
        "CaptureScreenshotAsTexture");
}

} // namespace Engine
