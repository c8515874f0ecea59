#pragma once
// Readers of the in-memory result of a download. Content of another kind than the reader accepts
// is a not-supported error "ResultRaw".

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "download/DL.h"

namespace Engine {
class AudioClip;
class Texture;
} // namespace Engine

namespace Orbina::DownLoad {

class DownloadDetailExtensions {
public:
    DownloadDetailExtensions() = delete;

    // The byte array, or the UTF-8 bytes of a text; null when ResultRaw is null.
    static DL::ByteArray ResultBytes(const std::shared_ptr<DL::IDownloadDetailResult>& detail);
    // The text, or a byte array decoded as UTF-8; null when ResultRaw is null.
    static std::optional<std::string> ResultString(const std::shared_ptr<DL::IDownloadDetailResult>& detail);
    // A byte array decoded into a new 1×1 texture (marked not readable when `nonReadable`; null
    // when the bytes are no image), or an engine texture of any kind as it is; null when
    // ResultRaw is null.
    static std::shared_ptr<Engine::Texture>
    ResultTexture(const std::shared_ptr<DL::IDownloadDetailResult>& detail, bool nonReadable);
    // An engine audio clip as it is; null when ResultRaw is null.
    static std::shared_ptr<Engine::AudioClip>
    ResultAudio(const std::shared_ptr<DL::IDownloadDetailResult>& detail);
};

} // namespace Orbina::DownLoad
