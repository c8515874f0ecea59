#pragma once
// AES in CBC mode with PKCS#7 padding over whole buffers; the key's length (16, 24 or 32 bytes)
// picks AES-128, -192 or -256, and every call starts from the same 16-byte initialisation vector,
// so a stored file is the ciphertext alone.
//
// The default key and initialisation vector are settings of the store: files written with them
// must stay readable by every later version, so a build keeps them fixed (SetDefaultKey and
// SetDefaultIV replace them for the whole process, for encryptors made afterwards). They are never
// logged, shown or reachable by name.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "foundation/app/preferences/IEncryptor.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Prefs {

// A buffer that does not decrypt (wrong key, damaged or cut data).
class CryptographicException : public Runtime::SystemException {
public:
    using SystemException::SystemException;
    const char* TypeName() const override { return ORBINA_RUNTIME_TYPE_NAME(CryptographicException); }
};

class DefaultEncryptor : public IEncryptor {
public:
    static constexpr int IV_SIZE = 16;

    // The defaults for both.
    DefaultEncryptor();
    // A missing key or initialisation vector is replaced by its default. ArgumentException "The
    // 'IV' must be 16byte!" for an initialisation vector of another size (checked first), "The
    // 'Key' must be 16byte 24byte or 32byte!" for a key of another size.
    DefaultEncryptor(std::optional<std::vector<std::uint8_t>> key,
                     std::optional<std::vector<std::uint8_t>> iv);
    ~DefaultEncryptor() override;
    DefaultEncryptor(const DefaultEncryptor&) = delete;
    DefaultEncryptor& operator=(const DefaultEncryptor&) = delete;

    std::vector<std::uint8_t> Encode(std::span<const std::uint8_t> data) override;
    // CryptographicException when the data does not decrypt.
    std::vector<std::uint8_t> Decode(std::span<const std::uint8_t> data) override;

    // The key size in bits: 128, 192 or 256.
    int KeySize() const { return static_cast<int>(key.size()) * 8; }

    // Replace the process-wide defaults (sizes checked as by the constructor).
    static void SetDefaultKey(std::span<const std::uint8_t> value);
    static void SetDefaultIV(std::span<const std::uint8_t> value);

private:
    std::vector<std::uint8_t> Run(std::span<const std::uint8_t> data, bool encrypt);

    struct Cipher;
    std::unique_ptr<Cipher> cipher;
    std::vector<std::uint8_t> iv;
    std::vector<std::uint8_t> key;
};

} // namespace Orbina::Prefs
