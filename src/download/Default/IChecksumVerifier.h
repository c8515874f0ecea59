#pragma once
// An incremental checksum over the bytes written to it, reported as lower-case hexadecimal text.
//
// Byte arrays are spans; a span without storage (data() null) stands for a null array, so an empty
// array is a span over some storage with length 0.

#include <cstdint>
#include <span>
#include <string>

#include "platform/runtime/TypeRegistry.h"

namespace Orbina::DownLoad::Default {

class IChecksumVerifier {
public:
    virtual ~IChecksumVerifier() = default;
    // Adds `count` bytes of `buffer` from `offset`. The arguments are checked first: a null buffer
    // ("buffer"), an offset outside the buffer ("offset", also when it equals the length), a count
    // below 0 or above the length ("count"), and offset + count past the end (no name).
    virtual void Write(std::span<const std::uint8_t> buffer, std::int32_t offset, std::int32_t count) = 0;
    virtual std::string GetResult() = 0;
};

// The argument checks every verifier's Write makes before it touches its checksum.
void CheckWriteArguments(std::span<const std::uint8_t> buffer, std::int32_t offset, std::int32_t count);

ORBINA_TYPE(IChecksumVerifier, "Orbina.DownLoad.Default.IChecksumVerifier", "orbina_download") {
    t.Interface();
}

} // namespace Orbina::DownLoad::Default
