// XXTEA decoding of stored and downloaded data: raw bytes and Base64 text, with a key taken from
// the input's first bytes.
#include "FuzzSupport.h"
#include "foundation/util/XxteaCryptograph.h"

using Orbina::Framework::Base::Security::Cryptography::XxteaCryptograph;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte gives a key length of 0 to 23.
    std::size_t keySize = size == 0 ? 0 : data[0] % 24;
    // A key longer than the input is dropped: with 5 bytes and a first byte of 10, 11 > 5, so the
    // key is empty and the body is the other 4 bytes.
    if (keySize + 1 > size)
        keySize = 0;
    std::span<const std::uint8_t> key(size == 0 ? data : data + 1, keySize);
    std::span<const std::uint8_t> body(data + (size == 0 ? 0 : 1 + keySize),
                                       size == 0 ? 0 : size - 1 - keySize);
    auto text = FuzzSupport::Text(body.data(), body.size());
    FuzzSupport::Expected([&] { (void)XxteaCryptograph::Decrypt(body, key); });
    FuzzSupport::Expected([&] { (void)XxteaCryptograph::DecryptToString(body, key); });
    FuzzSupport::Expected([&] { (void)XxteaCryptograph::DecryptBase64String(text, key); });
    FuzzSupport::Expected([&] { (void)XxteaCryptograph::DecryptBase64StringToString(text, key); });
    // Encrypting and decrypting with one key must give the body back byte for byte; an empty body
    // or key is exempt from the comparison.
    FuzzSupport::Expected([&] {
        auto back = XxteaCryptograph::Decrypt(XxteaCryptograph::Encrypt(body, key), key);
        if (!body.empty() && !key.empty() &&
            (!back || !std::equal(back->begin(), back->end(), body.begin(), body.end())))
            std::abort();
    });
    return 0;
}
