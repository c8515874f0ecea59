#pragma once
// Readers of the in-memory result of a download. Content of another kind than the reader accepts
// is a not-supported error "ResultRaw".

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "download/DL.h"

namespace Orbina::DownLoad {

class DownloadDetailExtensions {
public:
    DownloadDetailExtensions() = delete;

    // The byte array, or the UTF-8 bytes of a text; null when ResultRaw is null.
    static DL::ByteArray ResultBytes(const std::shared_ptr<DL::IDownloadDetailResult>& detail);
    // The text, or a byte array decoded as UTF-8; null when ResultRaw is null.
    static std::optional<std::string> ResultString(const std::shared_ptr<DL::IDownloadDetailResult>& detail);
};

} // namespace Orbina::DownLoad
