/*
 * Turns the type-erased result of a download into bytes, text, a texture or an audio clip. Each
 * reader fetches the value through RawOf, gives null for an empty one, tries the stored types it
 * accepts and otherwise throws.
 */
#include "download/DownloadDetailExtensions.h"

#include <any>
#include <cstdint>

#include "platform/engine/AudioClip.h"
#include "platform/engine/DeviceCamera.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Texture2D.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::DownLoad {

namespace {
// Only a null reference throws here; an empty result is passed on, and the callers turn it into
// null.
std::any RawOf(const std::shared_ptr<DL::IDownloadDetailResult>& detail) {
    if (!detail) {
        throw Runtime::NullReferenceException("No object: the reference is null.");
    }
    return detail->ResultRaw();
}
} // namespace

DL::ByteArray
DownloadDetailExtensions::ResultBytes(const std::shared_ptr<DL::IDownloadDetailResult>& detail) {
    const std::any raw = RawOf(detail);
    if (!raw.has_value()) {
        return std::nullopt;
    }
    // The pointer form of any_cast gives null on another type instead of throwing, so the tests
    // can simply follow one another.
    if (const auto* bytes = std::any_cast<std::vector<std::uint8_t>>(&raw)) {
        return *bytes;
    }
    if (const auto* text = std::any_cast<std::string>(&raw)) {
        return std::vector<std::uint8_t>(text->begin(), text->end());
    }
    throw Runtime::NotSupportedException("ResultRaw");
}

std::optional<std::string>
DownloadDetailExtensions::ResultString(const std::shared_ptr<DL::IDownloadDetailResult>& detail) {
    const std::any raw = RawOf(detail);
    if (!raw.has_value()) {
        return std::nullopt;
    }
    if (const auto* bytes = std::any_cast<std::vector<std::uint8_t>>(&raw)) {
        // Built from the whole range, so zero bytes inside are kept; whether the bytes are valid
        // UTF-8 is not checked.
        return std::string(bytes->begin(), bytes->end());
    }
    if (const auto* text = std::any_cast<std::string>(&raw)) {
        return *text;
    }
    throw Runtime::NotSupportedException("ResultRaw");
}

std::shared_ptr<Engine::Texture>
DownloadDetailExtensions::ResultTexture(const std::shared_ptr<DL::IDownloadDetailResult>& detail,
                                        bool nonReadable) {
    const std::any raw = RawOf(detail);
    if (!raw.has_value()) {
        return nullptr;
    }
    if (const auto* bytes = std::any_cast<std::vector<std::uint8_t>>(&raw)) {
        // Each call decodes into a new texture, so two calls on the same bytes give two separate
        // objects.
        auto texture = std::make_shared<Engine::Texture2D>(1, 1);
        if (!texture->LoadImage(*bytes, nonReadable)) {
            return nullptr;
        }
        return texture;
    }
    // any_cast matches the exact stored type and knows nothing of inheritance: a stored shared_ptr
    // to Texture2D is not found as one to Texture. Each kind therefore needs its own test, and the
    // return converts it to the base while sharing ownership.
    if (const auto* texture = std::any_cast<std::shared_ptr<Engine::Texture>>(&raw)) {
        return *texture;
    }
    if (const auto* texture = std::any_cast<std::shared_ptr<Engine::Texture2D>>(&raw)) {
        return *texture;
    }
    if (const auto* texture = std::any_cast<std::shared_ptr<Engine::RenderTexture>>(&raw)) {
        return *texture;
    }
    if (const auto* texture = std::any_cast<std::shared_ptr<Engine::WebCamTexture>>(&raw)) {
        return *texture;
    }
    throw Runtime::NotSupportedException("ResultRaw");
}

std::shared_ptr<Engine::AudioClip>
DownloadDetailExtensions::ResultAudio(const std::shared_ptr<DL::IDownloadDetailResult>& detail) {
    const std::any raw = RawOf(detail);
    if (!raw.has_value()) {
        return nullptr;
    }
    // Unlike the texture reader, this one does not decode: a byte array ends in the error below.
    if (const auto* clip = std::any_cast<std::shared_ptr<Engine::AudioClip>>(&raw)) {
        return *clip;
    }
    throw Runtime::NotSupportedException("ResultRaw");
}

} // namespace Orbina::DownLoad
