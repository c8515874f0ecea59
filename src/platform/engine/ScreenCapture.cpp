/*
 * Copies the raw pixels of the shared screen target into a new texture of the same size, so later
 * rendering does not change a picture already taken.
 */
#include "platform/engine/ScreenCapture.h"

#include "platform/engine/RenderTexture.h"

namespace Engine {

std::shared_ptr<Texture2D> ScreenCapture::CaptureScreenshotAsTexture() {
    return CaptureScreenshotAsTexture(TextureFormat::RGBA32);
}

std::shared_ptr<Texture2D> ScreenCapture::CaptureScreenshotAsTexture(TextureFormat format) {
    const auto& screen = RenderTexture::ScreenTarget();
    auto texture = std::make_shared<Texture2D>(screen->Width(), screen->Height(), format, false);
    texture->LoadRawData(screen->RawData());
    return texture;
}

} // namespace Engine
