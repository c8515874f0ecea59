#pragma once
// The multi-connection layout: the target P is divided into sections, each kept in a part file
// P + "." + i behind a small header (MFSPartHelper), and P + ".head" records the division. When
// every section is complete, ExportToDisk joins the parts into P, feeding the verifier on the way.
//
// Shared by the reading threads of a download. The table lock guards the section table for a whole
// positional write or read, GetSectionPosition, Flush, ExportToDisk and Dispose; each part file has
// its own lock, always taken inside the table lock.
//
// Stored files are not trusted as they are: a head that cannot be read or cannot describe a download
// counts as stale (like one of another entity), and so does a part whose header gives another start
// or length than the layout, or that holds more data than its section.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "download/Default/DownloadStream.h"
#include "download/Default/FileStream.h"
#include "download/Default/MFSHeadHelper.h"
#include "download/Default/MFSPartHelper.h"
#include "platform/runtime/Task.h"

namespace Orbina::DownLoad::Default {

class MultiFileStream : public DownloadStream {
public:
    class SectionData {
    public:
        SectionData(MFSPartData data, std::unique_ptr<FileStream> stream, std::int64_t position)
            : Data(std::move(data)), Stream(std::move(stream)), Position(position) {}
        MFSPartData Data;
        std::unique_ptr<FileStream> Stream;
        std::int64_t Position;
        std::mutex Lock;
    };

    // Opens or creates the layout for `fileName`. A stored head that differs from `head` (or is
    // stale) is a file-load error unless `deleteUnMatchingOldFiles`, which deletes the old files and
    // starts afresh; without any head, a file-not-found error.
    MultiFileStream(const std::string& fileName, std::shared_ptr<MFSHeadData> head,
                    bool deleteUnMatchingOldFiles);
    ~MultiFileStream() override;

    static bool Exists(const std::string& fileName);
    static bool Delete(const std::string& fileName);

    std::shared_ptr<MFSHeadData> HeadData() const;
    std::int32_t SectionCount() const;

    bool CanRead() const override { return !Disposed(); }
    bool CanSeek() const override { return !Disposed(); }
    bool CanWrite() const override { return !Disposed(); }
    std::int64_t Length() const override;
    std::int64_t Position() const override { return _position; }
    void SetPosition(std::int64_t position) override { _position = position; }

    std::int64_t GetSectionPosition(std::int32_t sectionIndex, bool relative);
    MFSPartData GetSectionHeadData(std::int32_t sectionIndex) const;

    // Positional forms: a negative count means the whole buffer, a negative offset counts as 0.
    void Write(std::int64_t position, std::span<const std::uint8_t> buffer, std::int32_t offset,
               std::int32_t count);
    std::int32_t Read(std::int64_t position, std::span<std::uint8_t> buffer, std::int32_t offset,
                      std::int32_t count);
    Runtime::Task<void> WriteAsync(std::int64_t position, std::span<const std::uint8_t> buffer,
                                   std::int32_t offset, std::int32_t count,
                                   Runtime::CancellationToken token = {});

    // Stream forms at Position.
    void Write(std::span<const std::uint8_t> buffer, std::int32_t offset, std::int32_t count) override;
    std::int32_t Read(std::span<std::uint8_t> buffer, std::int32_t offset, std::int32_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    void SetLength(std::int64_t value) override;
    void Flush() override;

    // Joins the sections into the target (written beside it and renamed into place, then the part
    // files and the head file are deleted when `deleteSectionFiles`); returns the verifier's result.
    std::optional<std::string> ExportToDisk(bool deleteSectionFiles, bool overwrite, std::int32_t bufferSize);
    std::optional<std::string> Finish() override;
    using DownloadStream::Dispose;
    void Dispose(bool disposing) override;

private:
    static std::shared_ptr<MFSHeadData> ReadHead(const std::string& fileName);
    // Deletes part files 0, 1, ... as long as they exist (for a head whose count is unknown).
    static void DeleteParts(const std::string& fileName, std::int32_t from);
    static std::string PartPath(const std::string& fileName, std::int32_t index);
    void CheckIndex(std::int32_t sectionIndex) const;

    std::string _fileName;
    mutable std::mutex _tableLock;
    std::vector<std::unique_ptr<SectionData>> _sections;
    std::shared_ptr<MFSHeadData> _headData;
    std::int64_t _position = 0;
};

} // namespace Orbina::DownLoad::Default
