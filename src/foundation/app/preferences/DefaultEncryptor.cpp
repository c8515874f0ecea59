/*
 * Runs AES-CBC through OpenSSL with a key and initialisation vector fixed at construction. The
 * constructor copies missing values from process-wide defaults under a lock, checks both sizes and
 * picks the cipher from the key's length. Encode and Decode are the two directions of Run, which
 * makes a new OpenSSL context per call, so no cipher state passes between buffers. New defaults
 * leave existing encryptors alone, because those hold their own copies.
 */
#include "foundation/app/preferences/DefaultEncryptor.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <mutex>
#include <string_view>

namespace Orbina::Prefs {

namespace {

// The built-in defaults: 16 ASCII letters and digits each (AES-128). Frozen: changing either makes
// every stored preference file unreadable.
constexpr std::string_view kBuiltInKey = "Orb1naPrefsK3y07";
constexpr std::string_view kBuiltInIV = "SaveDataIv2024aZ";

struct Defaults {
    std::mutex lock;
    std::vector<std::uint8_t> key{kBuiltInKey.begin(), kBuiltInKey.end()};
    std::vector<std::uint8_t> iv{kBuiltInIV.begin(), kBuiltInIV.end()};
};

Defaults& TheDefaults() {
    static Defaults defaults;
    return defaults;
}

void CheckIV(size_t size) {
    if (size != static_cast<size_t>(DefaultEncryptor::IV_SIZE))
        throw Runtime::ArgumentException("The 'IV' must be 16byte!");
}

void CheckKey(size_t size) {
    if (size != 16 && size != 24 && size != 32)
        throw Runtime::ArgumentException("The 'Key' must be 16byte 24byte or 32byte!");
}

// CheckKey must run first: 32 is not tested here, so the default branch would take an unchecked
// size as AES-256.
const EVP_CIPHER* CipherFor(size_t keySize) {
    switch (keySize) {
    case 16:
        return EVP_aes_128_cbc();
    case 24:
        return EVP_aes_192_cbc();
    default:
        return EVP_aes_256_cbc();
    }
}

struct ContextDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

} // namespace

// Defined here to keep OpenSSL types out of the header; the destructor is in this file because the
// unique_ptr needs the complete type.
struct DefaultEncryptor::Cipher {
    const EVP_CIPHER* algorithm = nullptr;
};

DefaultEncryptor::DefaultEncryptor() : DefaultEncryptor(std::nullopt, std::nullopt) {}

DefaultEncryptor::DefaultEncryptor(std::optional<std::vector<std::uint8_t>> key_,
                                   std::optional<std::vector<std::uint8_t>> iv_) {
    {
        // The lock covers only the copying, so a setter on another thread cannot change a vector
        // halfway through.
        Defaults& defaults = TheDefaults();
        std::lock_guard guard(defaults.lock);
        key = key_ ? std::move(*key_) : defaults.key;
        iv = iv_ ? std::move(*iv_) : defaults.iv;
    }
    CheckIV(iv.size());
    CheckKey(key.size());
    cipher = std::make_unique<Cipher>();
    cipher->algorithm = CipherFor(key.size());
}

DefaultEncryptor::~DefaultEncryptor() {
    // OPENSSL_cleanse is not optimised away before the memory is freed, as a plain memset could
    // be.
    if (!key.empty())
        OPENSSL_cleanse(key.data(), key.size());
}

std::vector<std::uint8_t> DefaultEncryptor::Run(std::span<const std::uint8_t> data, bool encrypt) {
    std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter> ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        throw CryptographicException("The cipher could not be created.");
    if (EVP_CipherInit_ex(ctx.get(), cipher->algorithm, nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
        throw CryptographicException("The cipher could not be initialised.");
    EVP_CIPHER_CTX_set_padding(ctx.get(), 1);
    // Padding adds 1 to 16 bytes. Encoding 20 bytes takes a 36-byte buffer; the update writes 16,
    // the final step 16, and the result is cut to 32.
    std::vector<std::uint8_t> out(data.size() + 16);
    int written = 0;
    // Empty input goes straight to the final step: encoding it yields one 16-byte padding block,
    // decoding it throws.
    if (!data.empty() &&
        EVP_CipherUpdate(ctx.get(), out.data(), &written, data.data(), static_cast<int>(data.size())) != 1)
        throw CryptographicException(encrypt ? "Encryption failed." : "The data could not be decrypted.");
    int tail = 0;
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &tail) != 1)
        throw CryptographicException(encrypt ? "Encryption failed."
                                             : "The data could not be decrypted: its padding is damaged.");
    out.resize(static_cast<size_t>(written + tail));
    return out;
}

std::vector<std::uint8_t> DefaultEncryptor::Encode(std::span<const std::uint8_t> data) {
    return Run(data, true);
}

std::vector<std::uint8_t> DefaultEncryptor::Decode(std::span<const std::uint8_t> data) {
    return Run(data, false);
}

void DefaultEncryptor::SetDefaultKey(std::span<const std::uint8_t> value) {
    // Checked before anything is assigned, so a rejected value leaves the old default in place.
    CheckKey(value.size());
    Defaults& defaults = TheDefaults();
    std::lock_guard guard(defaults.lock);
    defaults.key.assign(value.begin(), value.end());
}

void DefaultEncryptor::SetDefaultIV(std::span<const std::uint8_t> value) {
    CheckIV(value.size());
    Defaults& defaults = TheDefaults();
    std::lock_guard guard(defaults.lock);
    defaults.iv.assign(value.begin(), value.end());
}

} // namespace Orbina::Prefs
