/*
 * Computes the checksum a byte at a time from a table built at compile time; the overloads all end
 * in one loop, and passing a returned value back in as crc continues the sum over the next block.
 */
#include "download/Default/CRC32.h"

#include "download/Default/IChecksumVerifier.h"

namespace Orbina::DownLoad::Default {

namespace {
constexpr std::array<std::uint32_t, 256> MakeTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i << 24;
        // For i = 1 the set bit starts at bit 24, reaches bit 31 after seven shifts and drops out
        // on the eighth, leaving just the polynomial, as the static_assert checks.
        for (int bit = 0; bit < 8; ++bit) {
            c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : (c << 1);
        }
        table[i] = c;
    }
    return table;
}
constexpr std::array<std::uint32_t, 256> kTable = MakeTable();
static_assert(kTable[1] == 0x04C11DB7u);
} // namespace

const std::array<std::uint32_t, 256>& CRC32::crcTable() {
    return kTable;
}

std::uint32_t CRC32::GetCRC32(std::span<const std::uint8_t> bytes) {
    return GetCRC32(INIT_VAL, bytes);
}

std::uint32_t CRC32::GetCRC32(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes) {
        crc = kTable[((crc >> 24) ^ b) & 0xFFu] ^ (crc << 8);
    }
    return crc;
}

std::uint32_t CRC32::GetCRC32(std::uint32_t crc, std::span<const std::uint8_t> buffer, std::int32_t offset,
                              std::int32_t count) {
    // Must come first, because subspan with a range outside the buffer is undefined behaviour.
    CheckWriteArguments(buffer, offset, count);
    return GetCRC32(crc, buffer.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count)));
}

} // namespace Orbina::DownLoad::Default
