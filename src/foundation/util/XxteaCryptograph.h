#pragma once
// XXTEA (Corrected Block TEA) over the whole message as one block, framed with a trailing word that
// holds the plain length: encrypting n bytes gives 4 * (ceil(n / 4) + 1) bytes, and decryption gives
// nothing back unless that word names a length the other words can hold. Keys are bytes or texts
// (UTF-8): exactly 16 bytes are used, shorter keys are padded with zero bytes, longer ones cut.
//
// The instances (the IDecryptor / IEncryptor of packaged script files) use the default key, a
// setting of four ASCII characters; the default key is never logged or exposed by name.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/util/IDecryptor.h"

namespace Orbina::Framework::Base::Security::Cryptography {

class XxteaCryptograph : public IDecryptor, public IEncryptor {
public:
    using Bytes = std::vector<std::uint8_t>;
    using ByteSpan = std::span<const std::uint8_t>;

    static constexpr std::uint32_t delta = 0x9E3779B9;

    XxteaCryptograph() = default;

    // "Xxtea".
    std::string AlgorithmName() const override;
    // With the default key.
    Bytes Encrypt(ByteSpan bytes) override;
    std::optional<Bytes> Decrypt(ByteSpan bytes) override;

    static Bytes Encrypt(ByteSpan data, ByteSpan key);
    static Bytes Encrypt(std::string_view data, ByteSpan key);
    static Bytes Encrypt(ByteSpan data, std::string_view key);
    static Bytes Encrypt(std::string_view data, std::string_view key);
    static std::string EncryptToBase64String(ByteSpan data, ByteSpan key);
    static std::string EncryptToBase64String(std::string_view data, ByteSpan key);
    static std::string EncryptToBase64String(ByteSpan data, std::string_view key);
    static std::string EncryptToBase64String(std::string_view data, std::string_view key);

    // Nothing when the data does not decrypt with the key (a wrong key, damaged or cut data).
    static std::optional<Bytes> Decrypt(ByteSpan data, ByteSpan key);
    static std::optional<Bytes> Decrypt(ByteSpan data, std::string_view key);
    // FormatException for text that is not Base64.
    static std::optional<Bytes> DecryptBase64String(std::string_view data, ByteSpan key);
    static std::optional<Bytes> DecryptBase64String(std::string_view data, std::string_view key);
    // The decrypted bytes as UTF-8 text; ArgumentNullException when the data does not decrypt.
    static std::string DecryptToString(ByteSpan data, ByteSpan key);
    static std::string DecryptToString(ByteSpan data, std::string_view key);
    static std::string DecryptBase64StringToString(std::string_view data, ByteSpan key);
    static std::string DecryptBase64StringToString(std::string_view data, std::string_view key);

    // Replaces the default key (four ASCII characters; ArgumentException otherwise).
    static void SetDefaultKey(std::string_view key);

private:
    static std::string DefaultKey();
};

} // namespace Orbina::Framework::Base::Security::Cryptography
