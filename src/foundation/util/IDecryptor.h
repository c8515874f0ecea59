#pragma once
// Byte-array ciphers: a decryptor and an encryptor, each naming its algorithm.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Orbina::Framework::Base::Security::Cryptography {

class IDecryptor {
public:
    virtual ~IDecryptor() = default;
    virtual std::string AlgorithmName() const = 0;
    // The plain bytes, or nothing when the data does not decrypt.
    virtual std::optional<std::vector<std::uint8_t>> Decrypt(std::span<const std::uint8_t> bytes) = 0;
};

class IEncryptor {
public:
    virtual ~IEncryptor() = default;
    virtual std::string AlgorithmName() const = 0;
    virtual std::vector<std::uint8_t> Encrypt(std::span<const std::uint8_t> bytes) = 0;
};

} // namespace Orbina::Framework::Base::Security::Cryptography
