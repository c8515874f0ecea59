#include "download/DownloadDetailExtensions.h"

#include <any>
#include <cstdint>

#include "platform/runtime/Exceptions.h"

namespace Orbina::DownLoad {

namespace {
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
        return std::string(bytes->begin(), bytes->end());
    }
    if (const auto* text = std::any_cast<std::string>(&raw)) {
        return *text;
    }
    throw Runtime::NotSupportedException("ResultRaw");
}

} // namespace Orbina::DownLoad
