#pragma once
// The single-connection layout: the bytes go straight into the target file P, and P + ".head"
// records what is being downloaded. A stored head that matches (same tag and size) keeps the bytes
// already there and new bytes are appended; anything else starts an empty file.
//
// Used by one writer (the reading thread of a download); Length and Head may be read meanwhile.
// The verifier is fed by the writer itself (Write) or by the stream's checksum thread
// (WriteShared), never by both at once: Write first waits for the thread.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "download/Default/ChecksumPipeline.h"
#include "download/Default/DownloadStream.h"
#include "download/Default/FileStream.h"
#include "download/Default/MFSHeadHelper.h"

namespace Orbina::DownLoad::Default {

class NormalDownloadStream : public DownloadStream {
public:
    NormalDownloadStream(const std::string& fileName, const std::string& eTag, std::int64_t fileSize);
    ~NormalDownloadStream() override;

    const MFSHeadData& Head() const { return *_head; }

    bool CanRead() const override { return false; }
    bool CanSeek() const override { return false; }
    bool CanWrite() const override;
    std::int64_t Length() const override { return _length.load(std::memory_order_acquire); }
    std::int64_t Position() const override { return Length(); }
    void SetPosition(std::int64_t position) override;
    using DownloadStream::Dispose;
    void Dispose(bool disposing) override;
    void Flush() override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    void SetLength(std::int64_t value) override;
    std::int32_t Read(std::span<std::uint8_t> buffer, std::int32_t offset, std::int32_t count) override;
    // Gives the bytes to the verifier first, then appends them to the file.
    void Write(std::span<const std::uint8_t> buffer, std::int32_t offset, std::int32_t count) override;
    // Appends `bytes` to the file and hands them to the verifier's own thread, which hashes them
    // in order while the writer goes on; `release` runs once they are no longer needed (at once
    // without a verifier, and also when the write fails). The caller keeps them valid until then.
    // Finish waits for the hashing.
    void WriteShared(std::span<const std::uint8_t> bytes, std::function<void()> release);
    std::optional<std::string> Finish() override;
    // Stores the verifier and feeds it the bytes already in the file, in chunks of at most 100000.
    void SetChecksumVerifier(std::shared_ptr<IChecksumVerifier> verifier) override;

    // Starts the file over for another entity: empties it and writes a new head. The caller gives
    // it a fresh verifier afterwards.
    void Restart(const std::string& eTag, std::int64_t fileSize);

private:
    std::string _fileName;
    std::unique_ptr<FileStream> _fs;
    std::shared_ptr<MFSHeadData> _head;
    std::atomic<std::int64_t> _length{0};
    std::unique_ptr<ChecksumPipeline> _pipeline; // made by the first WriteShared with a verifier
};

} // namespace Orbina::DownLoad::Default
