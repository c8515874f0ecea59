/*
 * Turns a sequence of byte blocks into a lower-case hexadecimal checksum, with OpenSSL doing MD5
 * and SHA-1 and the CRC32 class the third kind. Write adds to a running state and GetResult reads
 * it out. CheckWriteArguments guards both paths, so a bad range throws before it changes that
 * state.
 */
#include "download/Default/ChecksumVerifiers.h"

#include <openssl/evp.h>

#include <cstdio>

#include "download/Default/CRC32.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::DownLoad::Default {

void CheckWriteArguments(std::span<const std::uint8_t> buffer, std::int32_t offset, std::int32_t count) {
    if (buffer.data() == nullptr) {
        throw Runtime::ArgumentNullException("buffer");
    }
    const auto length = static_cast<std::int64_t>(buffer.size());
    // An offset equal to the length is refused even when count is 0, so an empty buffer never
    // passes.
    if (offset < 0 || offset >= length) {
        throw Runtime::ArgumentOutOfRangeException("offset");
    }
    if (count < 0 || count > length) {
        throw Runtime::ArgumentOutOfRangeException("count");
    }
    // Both values can pass alone and still overrun together: with length 10, offset 8 and count 3
    // reach 11. The sum is taken in 64 bits because two large 32-bit values could overflow.
    if (static_cast<std::int64_t>(offset) + count > length) {
        throw Runtime::ArgumentOutOfRangeException("");
    }
}

namespace {
std::string Hex(const unsigned char* bytes, unsigned int length) {
    static const char digits[] = "0123456789abcdef";
    std::string text(static_cast<std::size_t>(length) * 2, '0');
    for (unsigned int i = 0; i < length; ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0xF];
    }
    return text;
}
} // namespace

DigestVerifier::DigestVerifier(const void* evpMd) : _md(evpMd), _ctx(EVP_MD_CTX_new()) {
    if (!_ctx) {
        throw Runtime::InvalidOperationException("The hash calculator could not be made.");
    }
    Reset();
}

DigestVerifier::~DigestVerifier() {
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(_ctx));
}

void DigestVerifier::Reset() {
    if (EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(_ctx), static_cast<const EVP_MD*>(_md), nullptr) != 1) {
        throw Runtime::InvalidOperationException("The hash calculator could not be started.");
    }
}

void DigestVerifier::Write(std::span<const std::uint8_t> buffer, std::int32_t offset, std::int32_t count) {
    CheckWriteArguments(buffer, offset, count);
    EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(_ctx), buffer.data() + offset, static_cast<std::size_t>(count));
}

std::string DigestVerifier::GetResult() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(_ctx), digest, &length);
    // Finalising ends the OpenSSL digest, so the context has to be started again before it can
    // take another Write.
    Reset();
    return Hex(digest, length);
}

ChecksumVerifierMD5::ChecksumVerifierMD5() : DigestVerifier(EVP_md5()) {}
ChecksumVerifierSHA1::ChecksumVerifierSHA1() : DigestVerifier(EVP_sha1()) {}

void ChecksumVerifierCRC32::Write(std::span<const std::uint8_t> buffer, std::int32_t offset,
                                  std::int32_t count) {
    crc = CRC32::GetCRC32(crc, buffer, offset, count);
}

std::string ChecksumVerifierCRC32::GetResult() {
    char text[16];
    // The value 0x0376E6E7 becomes 376e6e7. A 32-bit value needs at most eight digits and the
    // terminator, which the buffer holds.
    std::snprintf(text, sizeof text, "%x", crc);
    return text;
}

} // namespace Orbina::DownLoad::Default
