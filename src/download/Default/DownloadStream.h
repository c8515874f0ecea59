#pragma once
// The output of a download: a byte stream that feeds its checksum verifier every byte of the
// finished file, in file order, and whose Finish completes the file and hands back the checksum.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "download/Default/FileStream.h"
#include "download/Default/IChecksumVerifier.h"

namespace Orbina::DownLoad::Default {

class DownloadStream {
public:
    virtual ~DownloadStream() = default;
    DownloadStream() = default;
    DownloadStream(const DownloadStream&) = delete;
    DownloadStream& operator=(const DownloadStream&) = delete;

    bool Disposed() const { return _disposed.load(std::memory_order_acquire); }

    virtual bool CanRead() const = 0;
    virtual bool CanSeek() const = 0;
    virtual bool CanWrite() const = 0;
    virtual std::int64_t Length() const = 0;
    virtual std::int64_t Position() const = 0;
    virtual void SetPosition(std::int64_t position) = 0;
    virtual void Close() { Dispose(true); }
    void Dispose() { Dispose(true); }
    virtual void Dispose(bool disposing) = 0;
    virtual void Flush() = 0;
    virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
    virtual void SetLength(std::int64_t value) = 0;
    virtual std::int32_t Read(std::span<std::uint8_t> buffer, std::int32_t offset, std::int32_t count) = 0;
    virtual void Write(std::span<const std::uint8_t> buffer, std::int32_t offset, std::int32_t count) = 0;

    // Completes the file; the verifier's result, or null without a verifier.
    virtual std::optional<std::string> Finish() = 0;
    virtual void SetChecksumVerifier(std::shared_ptr<IChecksumVerifier> verifier) {
        ChecksumVerifier = std::move(verifier);
    }

protected:
    std::atomic<bool> _disposed{false};
    std::shared_ptr<IChecksumVerifier> ChecksumVerifier;
};

} // namespace Orbina::DownLoad::Default
