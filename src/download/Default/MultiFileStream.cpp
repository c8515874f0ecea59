#include "download/Default/MultiFileStream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <atomic>
#include <condition_variable>
#include <thread>

#include "download/Default/ChecksumPipeline.h"
#include "download/Default/DownloadActivity.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/ThreadPool.h"

namespace Orbina::DownLoad::Default {

namespace {
class FileLoadException : public Runtime::IOException {
public:
    using Runtime::IOException::IOException;
    const char* TypeName() const override { return ORBINA_RUNTIME_TYPE_NAME(FileLoadException); }
};

bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Closes files whose names are already gone on the pool: the last close of a deleted file frees
// its cached pages, which takes long for large ones. Nothing reaches the files by name any more,
// so the download is done without waiting; the work counts as download activity until it ends.
void CloseInBackground(std::vector<std::unique_ptr<FileStream>> files) {
    if (files.empty()) {
        return;
    }
    struct Work {
        std::vector<std::unique_ptr<FileStream>> files;
        DownloadActivity::Scope activity;
    };
    auto work = std::make_shared<Work>();
    work->files = std::move(files);
    const auto run = [work] {
        for (auto& file : work->files) {
            file->Close();
        }
    };
    try {
        Runtime::ThreadPool::Instance().Post(run);
    } catch (const Runtime::Exception&) {
        run(); // the pool has gone at process exit
    }
}
} // namespace

constexpr std::size_t kJoinBlocks = 8; // read ahead of the checksum thread

// The joining thread and what it shares with the writers and ExportToDisk.
struct MultiFileStream::Join {
    struct Section {
        SectionData* data;
        std::atomic<std::int64_t> present{0}; // bytes the section holds, as the writers publish them
    };
    std::string temp;
    std::unique_ptr<FileStream> file; // the temporary file; closed by ExportToDisk or StopJoin
    std::vector<std::unique_ptr<Section>> sections;
    std::unique_ptr<ChecksumPipeline> pipeline; // null without a verifier
    std::size_t blockSize = 0;

    std::mutex mutex;
    std::condition_variable wake; // bytes published, a block returned, sealed or stopped
    std::condition_variable ended;
    std::vector<std::vector<std::uint8_t>> freeBlocks;
    std::atomic<bool> sealed{false}; // no more writes: what is missing stays zeros
    bool stopped = false;            // the stream is going
    bool finished = false;           // the thread has ended
    std::exception_ptr failure;
    std::thread thread; // joined by StopJoin

    void Publish(Section& section, std::int64_t present) {
        section.present.store(present, std::memory_order_release);
        { std::lock_guard lock(mutex); }
        wake.notify_all();
    }
    void Run();
    void ReadPart(Section& section, std::int64_t at, std::uint8_t* into, std::int64_t n);
    void TakeBack(std::vector<std::uint8_t> block);
};

// Each block is read from its part file, handed to the checksum thread, and written into the
// temporary file while it is hashed; it comes back once both are done with it.
void MultiFileStream::Join::Run() {
    try {
        for (auto& sectionPtr : sections) {
            auto& section = *sectionPtr;
            const std::int64_t start = section.data->Data.Start();
            std::int64_t cursor = 0;
            while (cursor < section.data->Data.Length()) {
                std::vector<std::uint8_t> block;
                std::int64_t available = 0;
                {
                    std::unique_lock lock(mutex);
                    wake.wait(lock, [&] {
                        available = section.present.load(std::memory_order_acquire) - cursor;
                        return stopped || (available > 0 && !freeBlocks.empty()) ||
                               (available <= 0 && sealed);
                    });
                    if (stopped || available <= 0) {
                        break; // missing bytes: the temporary file's hole reads as zeros
                    }
                    block = std::move(freeBlocks.back());
                    freeBlocks.pop_back();
                }
                const std::int64_t n =
                    std::min<std::int64_t>(available, static_cast<std::int64_t>(blockSize));
                ReadPart(section, cursor, block.data(), n);
                const std::int64_t at = start + cursor;
                cursor += n;
                if (!pipeline) {
                    file->WriteAt(at, block.data(), n);
                    TakeBack(std::move(block));
                    continue;
                }
                // The checksum thread and this one both hold the block; the last to let go of it
                // gives it back.
                auto* raw = block.data();
                auto shared = std::shared_ptr<std::vector<std::uint8_t>>(
                    new std::vector<std::uint8_t>(std::move(block)), [this](std::vector<std::uint8_t>* done) {
                        TakeBack(std::move(*done));
                        delete done;
                    });
                pipeline->Feed({raw, static_cast<std::size_t>(n)}, [shared] {});
                file->WriteAt(at, raw, n);
            }
            std::lock_guard lock(mutex);
            if (stopped) {
                break;
            }
        }
    } catch (...) {
        std::lock_guard lock(mutex);
        failure = std::current_exception();
    }
    {
        std::lock_guard lock(mutex);
        finished = true;
    }
    ended.notify_all();
}

void MultiFileStream::Join::TakeBack(std::vector<std::uint8_t> block) {
    {
        std::lock_guard lock(mutex);
        freeBlocks.push_back(std::move(block));
    }
    wake.notify_all();
}

// Bytes below a section's published end are never written again, and the part file stays open
// until the joining thread has been joined.
void MultiFileStream::Join::ReadPart(Section& section, std::int64_t at, std::uint8_t* into, std::int64_t n) {
    const auto got = section.data->Stream->ReadAt(section.data->Data.HeadSize() + at, into, n);
    if (got != n) {
        throw Runtime::IOException("A section's part file is shorter than its bytes: '" +
                                   section.data->Stream->Path() + "'.");
    }
}

std::string MultiFileStream::PartPath(const std::string& fileName, std::int32_t index) {
    return fileName + "." + std::to_string(index);
}

bool MultiFileStream::Exists(const std::string& fileName) {
    return FileExists(fileName + MFSHeadHelper::HEAD_FILE_SUFFIX);
}

std::shared_ptr<MFSHeadData> MultiFileStream::ReadHead(const std::string& fileName) {
    try {
        return MFSHeadHelper::Read(fileName + MFSHeadHelper::HEAD_FILE_SUFFIX);
    } catch (...) {
        return nullptr;
    }
}

void MultiFileStream::DeleteParts(const std::string& fileName, std::int32_t from) {
    for (std::int32_t i = from;; ++i) {
        const std::string part = PartPath(fileName, i);
        if (!FileExists(part) || ::unlink(part.c_str()) != 0) {
            return;
        }
    }
}

bool MultiFileStream::Delete(const std::string& fileName) {
    const std::string headPath = fileName + MFSHeadHelper::HEAD_FILE_SUFFIX;
    if (!FileExists(headPath)) {
        return false;
    }
    auto head = ReadHead(fileName);
    if (!head) {
        return false; // no head that can be read: nothing says which parts are its own
    }
    if (MFSHeadHelper::IsPlausible(*head)) {
        for (std::int32_t i = 0; i < head->ThreadCount(); ++i) {
            const std::string part = PartPath(fileName, i);
            if (FileExists(part) && ::unlink(part.c_str()) != 0) {
                return false;
            }
        }
    } else {
        // A head that cannot say how many parts there are: every consecutive part goes.
        DeleteParts(fileName, 0);
    }
    return ::unlink(headPath.c_str()) == 0;
}

MultiFileStream::MultiFileStream(const std::string& fileName, std::shared_ptr<MFSHeadData> head,
                                 bool deleteUnMatchingOldFiles)
    : _fileName(fileName) {
    const std::string headPath = fileName + MFSHeadHelper::HEAD_FILE_SUFFIX;
    if (head) {
        // Too many sections for a small size: keep the section length, fewer sections.
        const auto count = MFSHeadHelper::SectionCount(head->ThreadCount(), head->Size());
        if (count != head->ThreadCount() && count >= 1) {
            head = std::make_shared<MFSHeadData>(count, head->Size(), head->ETag());
        }
    }
    std::shared_ptr<MFSHeadData> inForce;
    if (FileExists(headPath)) {
        std::shared_ptr<MFSHeadData> stored;
        try {
            stored = MFSHeadHelper::Read(headPath);
        } catch (const Runtime::Exception&) {
            if (!head) {
                throw;
            }
        }
        const bool stale = !stored || !MFSHeadHelper::IsPlausible(*stored);
        if (head && (stale || stored->ETag() != head->ETag() || stored->Size() != head->Size())) {
            if (!deleteUnMatchingOldFiles) {
                throw FileLoadException("头部文件与现存的头部文件不匹配，请提前删除文件，或直接在构造函数中将"
                                        "deleteUnMatchingOldFiles设置为true");
            }
            if (!Delete(fileName)) {
                DeleteParts(fileName, 0); // the stale head could not say how many there are
            }
            if (FileExists(headPath)) {
                ::unlink(headPath.c_str());
            }
            MFSHeadHelper::Write(headPath, *head);
            inForce = head;
        } else if (stale) {
            throw Runtime::NotSupportedException("目标文件无法读取");
        } else {
            inForce = stored;
            const auto count = MFSHeadHelper::SectionCount(stored->ThreadCount(), stored->Size());
            if (count != stored->ThreadCount()) {
                // A stored division with sections past the end: the same section length, fewer parts.
                inForce = std::make_shared<MFSHeadData>(count, stored->Size(), stored->ETag());
                DeleteParts(fileName, count);
                MFSHeadHelper::Write(headPath, *inForce);
            }
        }
    } else if (head) {
        MFSHeadHelper::Write(headPath, *head);
        inForce = head;
    }
    if (!inForce) {
        throw Runtime::FileNotFoundException("Head file not found: '" + headPath + "'.");
    }
    _headData = inForce;

    const auto layout = MFSHeadHelper::Layout(inForce->ThreadCount(), inForce->Size());
    const std::optional<std::string> tag =
        inForce->ETag().empty() ? std::nullopt : std::optional<std::string>(inForce->ETag());
    for (std::size_t i = 0; i < layout.size(); ++i) {
        const std::string part = PartPath(fileName, static_cast<std::int32_t>(i));
        const MFSPartData wanted(layout[i].Start, layout[i].Length, tag, 0);
        std::unique_ptr<FileStream> stream;
        std::optional<MFSPartData> data;
        std::error_code linkError;
        if (std::filesystem::is_symlink(part, linkError) && ::unlink(part.c_str()) != 0) {
            ThrowIOError("Could not remove the link at", part, errno);
        }
        if (FileExists(part)) {
            stream = std::make_unique<FileStream>(part, FileStream::Mode::Open);
            try {
                MFSPartData read = MFSPartHelper::ReadHeader(stream.get());
                const bool matches = read.ETag().value_or("") == inForce->ETag() &&
                                     read.Start() == layout[i].Start && read.Length() == layout[i].Length &&
                                     stream->Length() - read.HeadSize() <= layout[i].Length;
                if (matches) {
                    data = read;
                }
            } catch (const Runtime::Exception&) {
                data.reset();
            }
            if (!data) {
                stream->SetLength(0);
                stream->Seek(0, SeekOrigin::Begin);
                data = MFSPartHelper::WriteHeader(stream.get(), wanted);
            }
        } else {
            stream = std::make_unique<FileStream>(part, FileStream::Mode::Create);
            data = MFSPartHelper::WriteHeader(stream.get(), wanted);
        }
        stream->Seek(0, SeekOrigin::End);
        const std::int64_t position = stream->Length() - data->HeadSize();
        _sections.push_back(std::make_unique<SectionData>(*data, std::move(stream), position));
    }
}

MultiFileStream::~MultiFileStream() {
    Dispose(true);
}

std::shared_ptr<MFSHeadData> MultiFileStream::HeadData() const {
    std::shared_lock lock(_tableLock);
    return _headData;
}

std::int32_t MultiFileStream::SectionCount() const {
    std::shared_lock lock(_tableLock);
    return static_cast<std::int32_t>(_sections.size());
}

std::int64_t MultiFileStream::Length() const {
    std::shared_lock lock(_tableLock);
    return _headData ? _headData->Size() : 0;
}

void MultiFileStream::CheckIndex(std::int32_t sectionIndex) const {
    if (sectionIndex < 0 || static_cast<std::size_t>(sectionIndex) >= _sections.size()) {
        throw Runtime::ArgumentOutOfRangeException("sectionIndex");
    }
}

std::int64_t MultiFileStream::GetSectionPosition(std::int32_t sectionIndex, bool relative) {
    std::shared_lock lock(_tableLock);
    if (Disposed()) {
        throw Runtime::IOException("不可读取");
    }
    CheckIndex(sectionIndex);
    auto& section = *_sections[static_cast<std::size_t>(sectionIndex)];
    std::lock_guard part(section.Lock);
    return relative ? section.Position : section.Data.Start() + section.Position;
}

MFSPartData MultiFileStream::GetSectionHeadData(std::int32_t sectionIndex) const {
    std::shared_lock lock(_tableLock);
    CheckIndex(sectionIndex);
    return _sections[static_cast<std::size_t>(sectionIndex)]->Data;
}

void MultiFileStream::Write(std::int64_t position, std::span<const std::uint8_t> buffer, std::int32_t offset,
                            std::int32_t count) {
    if (buffer.data() == nullptr && !buffer.empty()) {
        throw Runtime::ArgumentNullException("buffer");
    }
    if (count < 0) {
        count = static_cast<std::int32_t>(buffer.size());
    }
    offset = std::max(offset, 0);
    if (static_cast<std::int64_t>(offset) + count > static_cast<std::int64_t>(buffer.size())) {
        throw Runtime::ArgumentException("The offset and length reach outside the buffer.");
    }
    std::shared_lock table(_tableLock);
    if (Disposed()) {
        throw Runtime::IOException("没有section可写");
    }
    std::int64_t remaining = count;
    for (std::size_t i = 0; i < _sections.size() && remaining > 0; ++i) {
        auto& section = *_sections[i];
        const std::int64_t start = section.Data.Start();
        const std::int64_t end = start + section.Data.Length();
        if (position < start || position >= end) {
            continue;
        }
        const std::int64_t limit = i + 1 < _sections.size() ? _sections[i + 1]->Data.Start() : end;
        const std::int64_t chunk = std::min(remaining, std::min(end, limit) - position);
        {
            std::lock_guard part(section.Lock);
            if (_join && (position - start != section.Position || _join->sealed.load())) {
                throw Runtime::InvalidOperationException(
                    "A section being joined is written only where it ends, and only until the export.");
            }
            section.Stream->WriteAt(section.Data.HeadSize() + (position - start), buffer.data() + offset,
                                    chunk);
            section.Position = position - start + chunk;
            if (_join) {
                _join->Publish(*_join->sections[i], section.Position);
            }
        }
        position += chunk;
        offset += static_cast<std::int32_t>(chunk);
        remaining -= chunk;
    }
    if (remaining > 0) {
        throw Runtime::IndexOutOfRangeException("部分数据没有被写入成功，可能超出了可写范围");
    }
}

std::int32_t MultiFileStream::Read(std::int64_t position, std::span<std::uint8_t> buffer, std::int32_t offset,
                                   std::int32_t count) {
    if (buffer.data() == nullptr) {
        throw Runtime::ArgumentNullException("buffer");
    }
    if (count < 0) {
        count = static_cast<std::int32_t>(buffer.size());
    }
    offset = std::max(offset, 0);
    if (static_cast<std::int64_t>(offset) + count > static_cast<std::int64_t>(buffer.size())) {
        throw Runtime::ArgumentException("The offset and length reach outside the buffer.");
    }
    std::shared_lock table(_tableLock);
    std::int64_t remaining = count;
    std::int32_t total = 0;
    for (std::size_t i = 0; i < _sections.size() && remaining > 0; ++i) {
        auto& section = *_sections[i];
        const std::int64_t start = section.Data.Start();
        const std::int64_t end = start + section.Data.Length();
        if (position < start || position >= end) {
            continue;
        }
        const std::int64_t limit = i + 1 < _sections.size() ? _sections[i + 1]->Data.Start() : end;
        const std::int64_t chunk = std::min(remaining, std::min(end, limit) - position);
        std::int64_t got = 0;
        {
            std::lock_guard part(section.Lock);
            got = section.Stream->ReadAt(section.Data.HeadSize() + (position - start), buffer.data() + offset,
                                         chunk);
        }
        if (got < chunk) {
            std::memset(buffer.data() + offset + got, 0, static_cast<std::size_t>(chunk - got));
        }
        position += chunk;
        offset += static_cast<std::int32_t>(chunk);
        remaining -= chunk;
        total += static_cast<std::int32_t>(chunk);
    }
    return total;
}

Runtime::Task<void> MultiFileStream::WriteAsync(std::int64_t position, std::span<const std::uint8_t> buffer,
                                                std::int32_t offset, std::int32_t count,
                                                Runtime::CancellationToken token) {
    if (token.IsCancellationRequested()) {
        return Runtime::Task<void>::FromCanceled();
    }
    auto work = [this, position, buffer, offset, count] {
        Write(position, buffer, offset, count);
    };
    return Runtime::Task<void>::Run(work);
}

void MultiFileStream::Write(std::span<const std::uint8_t> buffer, std::int32_t offset, std::int32_t count) {
    if (Disposed()) {
        throw Runtime::IOException("没有section可写");
    }
    if (_position > Length()) {
        throw Runtime::IndexOutOfRangeException("Position");
    }
    Write(_position, buffer, offset, count);
    _position += count;
}

std::int32_t MultiFileStream::Read(std::span<std::uint8_t> buffer, std::int32_t offset, std::int32_t count) {
    if (Disposed()) {
        throw Runtime::IOException("无法读取");
    }
    if (_position >= Length()) {
        throw Runtime::IndexOutOfRangeException("Position");
    }
    // Like the positional read, the stream form leaves Position where it was.
    return Read(_position, buffer, offset, count);
}

std::int64_t MultiFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
    std::int64_t base = 0;
    switch (origin) {
    case SeekOrigin::Begin:
        break;
    case SeekOrigin::Current:
        base = _position;
        break;
    case SeekOrigin::End:
        base = Length();
        break;
    default:
        throw Runtime::ArgumentOutOfRangeException(
            "origin", "Actual value was " + std::to_string(static_cast<int>(origin)) + ".");
    }
    const std::int64_t next = base + offset;
    if (next < 0 || next > Length()) {
        throw Runtime::IndexOutOfRangeException("Position");
    }
    _position = next;
    return _position;
}

void MultiFileStream::SetLength(std::int64_t) {
    throw Runtime::NotSupportedException("");
}

void MultiFileStream::Flush() {
    std::shared_lock table(_tableLock);
    for (auto& section : _sections) {
        std::lock_guard part(section->Lock);
        section->Stream->Flush();
    }
}

void MultiFileStream::BeginExport(std::int32_t bufferSize) {
    std::unique_lock table(_tableLock);
    if (Disposed()) {
        throw Runtime::IOException("无法读取");
    }
    if (_join) {
        throw Runtime::InvalidOperationException("The sections are being joined already.");
    }
    auto join = std::make_unique<Join>();
    join->temp = _fileName + ".export";
    join->blockSize = static_cast<std::size_t>(bufferSize < 0 ? 500000 : std::max(bufferSize, 1));
    // Made afresh, so a link planted at the temporary name is removed, never written through; sized
    // at once, so bytes that never arrive read as zeros.
    if (::unlink(join->temp.c_str()) != 0 && errno != ENOENT) {
        ThrowIOError("Could not remove the old", join->temp, errno);
    }
    join->file = std::make_unique<FileStream>(join->temp, FileStream::Mode::CreateNew);
    try {
        join->file->SetLength(_headData->Size());
    } catch (...) {
        join->file->Close();
        ::unlink(join->temp.c_str());
        throw;
    }
    for (auto& section : _sections) {
        auto entry = std::make_unique<Join::Section>();
        entry->data = section.get();
        std::lock_guard part(section->Lock);
        entry->present.store(section->Position);
        join->sections.push_back(std::move(entry));
    }
    if (ChecksumVerifier) {
        join->pipeline = std::make_unique<ChecksumPipeline>(ChecksumVerifier);
    }
    join->freeBlocks.resize(kJoinBlocks, std::vector<std::uint8_t>(join->blockSize));
    auto* raw = join.get();
    join->thread = std::thread([raw] { raw->Run(); });
    _join = std::move(join);
}

std::optional<std::string> MultiFileStream::CompleteJoin(bool deleteSectionFiles) {
    auto& join = *_join;
    {
        std::unique_lock lock(join.mutex);
        join.sealed = true;
        join.wake.notify_all();
        join.ended.wait(lock, [&] { return join.finished; });
        if (join.stopped) {
            throw Runtime::IOException("无法读取");
        }
        if (join.failure) {
            std::rethrow_exception(join.failure);
        }
    }
    if (join.pipeline) {
        join.pipeline->Drain(); // a failure of the verifier is raised here, every time
    }
    {
        std::unique_lock table(_tableLock);
        bool stopped = false;
        {
            std::lock_guard lock(join.mutex);
            stopped = join.stopped; // a disposal on its way cancelled the hashing
        }
        if (Disposed() || stopped || !join.file->IsOpen()) {
            throw Runtime::IOException("无法读取");
        }
        // Every byte is in place and hashed: the file takes the target's name. It is not synced
        // (like a single-connection target): a sync forces the file system's journal to the disk
        // with all of the file's pages, stalling every file operation beside it for seconds, and
        // a stopped process loses no written byte without it. The head (the record a resume
        // starts from) goes before the parts, so a stop in between leaves no layout, only parts a
        // later download of the target either continues from (same tag and sections) or starts
        // over.
        join.file->Close();
        if (::rename(join.temp.c_str(), _fileName.c_str()) != 0) {
            const int error = errno;
            // Like a failed plain export: the parts and the head stay, the temporary file goes,
            // and a later call fails the same way.
            ::unlink(join.temp.c_str());
            try {
                ThrowIOError("Could not move the joined file to", _fileName, error);
            } catch (...) {
                std::lock_guard lock(join.mutex);
                join.failure = std::current_exception();
                throw;
            }
        }
        std::vector<std::unique_ptr<FileStream>> parts;
        if (deleteSectionFiles) {
            parts = DeleteSectionFiles();
        }
        CloseInBackground(std::move(parts));
    }
    Dispose(true);
    return ChecksumVerifier ? std::optional<std::string>(ChecksumVerifier->GetResult()) : std::nullopt;
}

std::vector<std::unique_ptr<FileStream>> MultiFileStream::DeleteSectionFiles() {
    ::unlink((_fileName + MFSHeadHelper::HEAD_FILE_SUFFIX).c_str());
    std::vector<std::unique_ptr<FileStream>> parts;
    for (std::size_t i = 0; i < _sections.size(); ++i) {
        ::unlink(PartPath(_fileName, static_cast<std::int32_t>(i)).c_str());
        std::lock_guard part(_sections[i]->Lock);
        if (_sections[i]->Stream) {
            parts.push_back(std::move(_sections[i]->Stream));
        }
    }
    return parts;
}

// Stops the joining thread and the hashing; the part files stay open until both are gone.
void MultiFileStream::StopJoin() {
    if (!_join) {
        return;
    }
    auto& join = *_join;
    std::thread thread;
    {
        std::lock_guard lock(join.mutex);
        join.stopped = true;
        thread = std::move(join.thread);
    }
    join.wake.notify_all();
    if (thread.joinable()) {
        thread.join();
    }
    if (join.pipeline) {
        join.pipeline->Cancel();
    }
}

std::optional<std::string> MultiFileStream::ExportToDisk(bool deleteSectionFiles, bool overwrite,
                                                         std::int32_t bufferSize) {
    if (FileExists(_fileName) && !overwrite) {
        throw Runtime::IOException("文件已存在");
    }
    if (_join) {
        return CompleteJoin(deleteSectionFiles);
    }
    std::vector<std::uint8_t> buffer(
        static_cast<std::size_t>(bufferSize < 0 ? 500000 : std::max(bufferSize, 1)));
    // Written beside the target and renamed over it at the end: a crash leaves the old target or
    // the new one, and the parts stay until the new one is in place. The joined file is streamed
    // from the parts (it may be far larger than memory), into a file of its own made afresh, so a
    // link planted at the temporary name is removed, never written through.
    const std::string temp = _fileName + ".export";
    {
        std::unique_lock table(_tableLock);
        if (Disposed()) {
            throw Runtime::IOException("无法读取");
        }
        if (::unlink(temp.c_str()) != 0 && errno != ENOENT) {
            ThrowIOError("Could not remove the old", temp, errno);
        }
        try {
            FileStream target(temp, FileStream::Mode::CreateNew);
            for (auto& sectionPtr : _sections) {
                auto& section = *sectionPtr;
                std::lock_guard part(section.Lock);
                std::int64_t copied = 0;
                std::int64_t from = section.Data.HeadSize();
                for (;;) {
                    const auto n =
                        section.Stream->ReadAt(from, buffer.data(), static_cast<std::int64_t>(buffer.size()));
                    if (n <= 0) {
                        break;
                    }
                    target.WriteAt(section.Data.Start() + copied, buffer.data(), n);
                    if (ChecksumVerifier) {
                        ChecksumVerifier->Write(buffer, 0, static_cast<std::int32_t>(n));
                    }
                    copied += n;
                    from += n;
                }
                if (copied < section.Data.Length()) {
                    // Missing bytes read as zeros; the verifier never sees them.
                    std::fill(buffer.begin(), buffer.end(), 0);
                    while (copied < section.Data.Length()) {
                        const auto n = std::min<std::int64_t>(section.Data.Length() - copied,
                                                              static_cast<std::int64_t>(buffer.size()));
                        target.WriteAt(section.Data.Start() + copied, buffer.data(), n);
                        copied += n;
                    }
                }
            }
            target.Sync();
            target.Close();
            if (::rename(temp.c_str(), _fileName.c_str()) != 0) {
                ThrowIOError("Could not move the joined file to", _fileName, errno);
            }
        } catch (...) {
            ::unlink(temp.c_str());
            throw;
        }
        if (deleteSectionFiles) {
            CloseInBackground(DeleteSectionFiles());
        }
    }
    Dispose(true);
    return ChecksumVerifier ? std::optional<std::string>(ChecksumVerifier->GetResult()) : std::nullopt;
}

std::optional<std::string> MultiFileStream::Finish() {
    return ExportToDisk(true, true, 500000);
}

void MultiFileStream::Dispose(bool) {
    if (!Disposed()) {
        StopJoin();
    }
    std::unique_lock table(_tableLock);
    if (_disposed.exchange(true)) {
        return;
    }
    if (_join && _join->file->IsOpen()) {
        // Joined in vain: the parts and the head stay for a later run.
        _join->file->Close();
        ::unlink(_join->temp.c_str());
    }
    for (auto& section : _sections) {
        std::lock_guard part(section->Lock);
        if (section->Stream) {
            section->Stream->Close();
        }
    }
    _sections.clear();
    _headData = nullptr;
    _position = 0;
}

} // namespace Orbina::DownLoad::Default
