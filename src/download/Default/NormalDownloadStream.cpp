/*
 * Appends a download to its target file and resumes after the bytes already there when the stored
 * head describes the same entity. The constructor chooses between keeping the old bytes and
 * starting over. SetChecksumVerifier then replays what the file holds, so the result covers the
 * resumed part as well, and Write or WriteShared append the rest. Finish collects the verifier's
 * result and deletes the head. Without a head, a later stream for the same name starts over, even
 * if the target is complete.
 */
#include "download/Default/NormalDownloadStream.h"

#include <unistd.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "platform/runtime/Exceptions.h"

namespace Orbina::DownLoad::Default {

namespace {
// A file that is already absent counts as deleted; any other failure is an I/O error.
void RemoveFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        ThrowIOError("Could not delete", path, errno);
    }
}
} // namespace

NormalDownloadStream::NormalDownloadStream(const std::string& fileName, const std::string& eTag,
                                           std::int64_t fileSize)
    : _fileName(fileName) {
    const std::filesystem::path target(fileName);
    std::error_code ec;
    if (target.has_parent_path()) {
        std::filesystem::create_directories(target.parent_path(), ec);
    }
    const std::string headPath = fileName + MFSHeadHelper::HEAD_FILE_SUFFIX;
    std::shared_ptr<MFSHeadData> stored;
    try {
        stored = MFSHeadHelper::Read(headPath);
    } catch (const Runtime::Exception&) {
        stored = nullptr; // unreadable: as if absent
    }
    bool keep =
        stored && stored->ETag() == eTag && stored->Size() == fileSize && MFSHeadHelper::IsPlausible(*stored);
    if (keep) {
        // A target longer than the stored size cannot be a prefix of it.
        std::error_code sizeError;
        const auto existing = std::filesystem::file_size(target, sizeError);
        // With a stored size of 1000, a file of 400 or 1000 bytes is kept and one of 1200 is not.
        // A missing file sets sizeError and keeps the head: the download then starts at 0.
        if (!sizeError && static_cast<std::int64_t>(existing) > stored->Size()) {
            keep = false;
        }
    }
    if (keep) {
        _head = stored;
    } else {
        _head = std::make_shared<MFSHeadData>(1, fileSize, eTag);
        // The old bytes go before the new head is written, so an interruption in between cannot
        // leave a head that describes another entity's bytes.
        RemoveFile(fileName);
        MFSHeadHelper::Write(headPath, *_head);
    }
    _fs = std::make_unique<FileStream>(fileName, FileStream::Mode::OpenOrCreate);
    _length.store(_fs->Length());
    // Writes go to the stream's current position, so it has to stand at the end before the first
    // one.
    _fs->Seek(0, SeekOrigin::End);
}

NormalDownloadStream::~NormalDownloadStream() {
    Dispose(true);
}

bool NormalDownloadStream::CanWrite() const {
    return !Disposed() && _fs && _fs->CanWrite();
}

void NormalDownloadStream::SetPosition(std::int64_t) {
    throw Runtime::NotSupportedException("");
}
std::int64_t NormalDownloadStream::Seek(std::int64_t, SeekOrigin) {
    throw Runtime::NotSupportedException("");
}
std::int32_t NormalDownloadStream::Read(std::span<std::uint8_t>, std::int32_t, std::int32_t) {
    throw Runtime::NotSupportedException("");
}

void NormalDownloadStream::Flush() {
    if (Disposed()) {
        throw Runtime::ObjectDisposedException("The file is closed.");
    }
    _fs->Flush();
}

void NormalDownloadStream::SetLength(std::int64_t value) {
    if (Disposed()) {
        throw Runtime::ObjectDisposedException("The file is closed.");
    }
    _fs->SetLength(value);
    _length.store(value);
}

void NormalDownloadStream::Write(std::span<const std::uint8_t> buffer, std::int32_t offset,
                                 std::int32_t count) {
    if (Disposed()) {
        throw Runtime::ObjectDisposedException("The file is closed.");
    }
    if (_pipeline) {
        _pipeline->Drain(); // the bytes handed to the thread come first
    }
    if (ChecksumVerifier) {
        ChecksumVerifier->Write(buffer, offset, count);
    } else {
        CheckWriteArguments(buffer, offset, count);
    }
    _fs->Write(buffer.data() + offset, count);
    // Stored only after the write has returned, so a thread reading Length does not count bytes
    // still being written.
    _length.store(_fs->Position(), std::memory_order_release);
}

void NormalDownloadStream::WriteShared(std::span<const std::uint8_t> bytes, std::function<void()> release) {
    // Refers to the parameter itself, so it runs `release` on every way out, exceptions included,
    // until the hand-over to the pipeline empties the parameter.
    struct Release {
        std::function<void()>& release;
        ~Release() {
            if (release) {
                release();
            }
        }
    } guard{release};
    if (Disposed()) {
        throw Runtime::ObjectDisposedException("The file is closed.");
    }
    // The file comes first here: if the write throws, the verifier has not seen the bytes.
    _fs->Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    _length.store(_fs->Position(), std::memory_order_release);
    if (ChecksumVerifier) {
        if (!_pipeline) {
            _pipeline = std::make_unique<ChecksumPipeline>(ChecksumVerifier);
        }
        _pipeline->Feed(bytes, std::exchange(release, nullptr));
    }
}

void NormalDownloadStream::SetChecksumVerifier(std::shared_ptr<IChecksumVerifier> verifier) {
    // Bytes already queued belong to the old verifier.
    if (_pipeline) {
        _pipeline->Cancel();
        _pipeline.reset();
    }
    DownloadStream::SetChecksumVerifier(verifier);
    if (!verifier) {
        return;
    }
    std::vector<std::uint8_t> chunk(100000);
    std::int64_t position = 0;
    for (;;) {
        // Reads at its own offset: a file of 250000 bytes arrives as 100000, 100000 and 50000, and
        // the next read gives 0 and ends the loop.
        const auto n = _fs->ReadAt(position, chunk.data(), static_cast<std::int64_t>(chunk.size()));
        if (n <= 0) {
            break;
        }
        verifier->Write(chunk, 0, static_cast<std::int32_t>(n));
        position += n;
    }
    _fs->Seek(0, SeekOrigin::End);
}

void NormalDownloadStream::Restart(const std::string& eTag, std::int64_t fileSize) {
    if (Disposed()) {
        throw Runtime::ObjectDisposedException("The file is closed.");
    }
    if (_pipeline) {
        _pipeline->Cancel();
        _pipeline.reset();
    }
    // Emptied before the head changes: an interruption in between leaves the old head beside an
    // empty file, which can still be resumed from 0.
    _fs->SetLength(0);
    _fs->Seek(0, SeekOrigin::Begin);
    _length.store(0);
    _head = std::make_shared<MFSHeadData>(1, fileSize, eTag);
    MFSHeadHelper::Write(_fileName + MFSHeadHelper::HEAD_FILE_SUFFIX, *_head);
    // Calls the base directly because there is nothing to replay. The old verifier has hashed
    // bytes that are now gone.
    DownloadStream::SetChecksumVerifier(nullptr);
}

std::optional<std::string> NormalDownloadStream::Finish() {
    std::optional<std::string> result;
    if (_pipeline) {
        // The result is only complete once the checksum thread has hashed everything handed to it.
        _pipeline->Drain();
    }
    if (ChecksumVerifier) {
        result = ChecksumVerifier->GetResult();
    }
    _fs->Close();
    RemoveFile(_fileName + MFSHeadHelper::HEAD_FILE_SUFFIX);
    Dispose(true);
    return result;
}

void NormalDownloadStream::Dispose(bool) {
    // Only the first call does the work, so the destructor can follow Finish or an explicit
    // Dispose.
    if (_disposed.exchange(true)) {
        return;
    }
    if (_pipeline) {
        _pipeline->Cancel(); // releases what was not hashed and joins the thread
    }
    if (_fs) {
        _fs->Close();
    }
}

} // namespace Orbina::DownLoad::Default
