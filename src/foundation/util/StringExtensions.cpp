/*
 * Hashes a text's UTF-8 bytes with OpenSSL and spells the digest in hexadecimal; an empty text is
 * hashed like any other.
 */
#include "foundation/util/StringExtensions.h"

#include <openssl/evp.h>

#include "foundation/util/TextEncoding.h"
#include "platform/runtime/Exceptions.h"

std::optional<std::string> StringExtensions::ToMD5(std::optional<std::string_view> text, bool upper) {
    if (!text)
        return std::nullopt;
    const std::vector<std::uint8_t> bytes = Orbina::App::Util::TextEncoding::UTF8().GetBytes(*text);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1)
        throw Runtime::InvalidOperationException("MD5 is not available.");
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(2 * length);
    // Each byte gives two digits, high half first, so 0x5A becomes "5A" or "5a"; the 16 bytes of
    // MD5 give 32 digits.
    for (unsigned int i = 0; i < length; ++i) {
        out += digits[digest[i] >> 4];
        out += digits[digest[i] & 0xF];
    }
    return out;
}
