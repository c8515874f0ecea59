#pragma once
// The three verifier kinds the module registers: "md5" and "sha1" (finalised and reset by
// GetResult) and "crc32" (CRC-32/MPEG-2, reported without leading zeros; GetResult leaves it
// running).

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "download/Default/IChecksumVerifier.h"

namespace Orbina::DownLoad::Default {

// An OpenSSL digest behind the verifier contract.
class DigestVerifier : public IChecksumVerifier {
public:
    ~DigestVerifier() override;
    DigestVerifier(const DigestVerifier&) = delete;
    DigestVerifier& operator=(const DigestVerifier&) = delete;

    void Write(std::span<const std::uint8_t> buffer, std::int32_t offset, std::int32_t count) override;
    std::string GetResult() override;

protected:
    explicit DigestVerifier(const void* evpMd);

private:
    void Reset();
    const void* _md;
    void* _ctx;
};

class ChecksumVerifierMD5 : public DigestVerifier {
public:
    ChecksumVerifierMD5();
};

class ChecksumVerifierSHA1 : public DigestVerifier {
public:
    ChecksumVerifierSHA1();
};

class ChecksumVerifierCRC32 : public IChecksumVerifier {
public:
    void Write(std::span<const std::uint8_t> buffer, std::int32_t offset, std::int32_t count) override;
    std::string GetResult() override;

private:
    std::uint32_t crc = 0xFFFFFFFFu;
};

ORBINA_TYPE(ChecksumVerifierMD5, "Orbina.DownLoad.Default.ChecksumVerifierMD5", "orbina_download") {
    t.Implements<IChecksumVerifier>();
}
ORBINA_TYPE(ChecksumVerifierSHA1, "Orbina.DownLoad.Default.ChecksumVerifierSHA1", "orbina_download") {
    t.Implements<IChecksumVerifier>();
}
ORBINA_TYPE(ChecksumVerifierCRC32, "Orbina.DownLoad.Default.ChecksumVerifierCRC32", "orbina_download") {
    t.Implements<IChecksumVerifier>();
}

} // namespace Orbina::DownLoad::Default
