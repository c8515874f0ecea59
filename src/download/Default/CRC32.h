#pragma once
// CRC-32/MPEG-2: polynomial 0x04C11DB7, most significant bit first, start 0xFFFFFFFF, no
// reflection and no final XOR ("123456789" gives 0x0376E6E7).

#include <array>
#include <cstdint>
#include <span>

namespace Orbina::DownLoad::Default {

class CRC32 {
public:
    CRC32() = delete;

    static constexpr std::uint32_t INIT_VAL = 0xFFFFFFFFu;
    static const std::array<std::uint32_t, 256>& crcTable();

    static std::uint32_t GetCRC32(std::span<const std::uint8_t> bytes);
    static std::uint32_t GetCRC32(std::uint32_t crc, std::span<const std::uint8_t> bytes);
    static std::uint32_t GetCRC32(std::uint32_t crc, std::span<const std::uint8_t> buffer,
                                  std::int32_t offset, std::int32_t count);
};

} // namespace Orbina::DownLoad::Default
