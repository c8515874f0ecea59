#pragma once
// The cipher of a preference set: plain bytes to stored bytes and back.

#include <cstdint>
#include <span>
#include <vector>

namespace Orbina::Prefs {

class IEncryptor {
public:
    virtual ~IEncryptor() = default;
    virtual std::vector<std::uint8_t> Encode(std::span<const std::uint8_t> data) = 0;
    virtual std::vector<std::uint8_t> Decode(std::span<const std::uint8_t> data) = 0;
};

} // namespace Orbina::Prefs
