#pragma once
// The multi-connection layout: the target P is divided into sections, each kept in a part file
// P + "." + i behind a small header (MFSPartHelper), and P + ".head" records the division. When
// every section is complete, ExportToDisk joins the parts into P, feeding the verifier on the way.
//
// Shared by the reading threads of a download. The table lock guards the section table: positional
// writes and reads, GetSectionPosition and Flush share it (so connections write their sections at
// the same time), ExportToDisk and Dispose hold it alone. Each part file has its own lock, always
// taken inside the table lock; it guards the part file and the section's Position.
//
// A download joins while it transfers: after BeginExport a thread of the stream's own copies the
// sections into the target's temporary file and feeds the verifier, in file order, each byte as
// soon as its section holds it (the connections write only their part files), and ExportToDisk
// then only completes the file.
//
// Once the joined file has the target's name, the head and the part files are deleted by name at
// once, but their open files are closed on the pool afterwards: the last close of a large deleted
// file frees its cached pages, which takes long, and the download need not wait for it.
//
// Stored files are not trusted as they are: a head that cannot be read or cannot describe a download
// counts as stale (like one of another entity), and so does a part whose header gives another start
// or length than the layout, or that holds more data than its section.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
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
    struct Join;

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

    // Starts joining while the sections are written (see above), reading `bufferSize` bytes at a
    // time; the verifier must be set before. From then on a positional write must continue its
    // section where it ends, and come before ExportToDisk (an InvalidOperationException
    // otherwise), since the bytes before are already joined. An I/O error when the temporary file
    // cannot be made.
    void BeginExport(std::int32_t bufferSize);
    // Joins the sections into the target (written beside it and renamed into place, then the head
    // file and the part files are deleted when `deleteSectionFiles`); returns the verifier's
    // result. After BeginExport it waits for the joining thread, raises its failure (again on a
    // later call), does not sync the target, and `bufferSize` is not used.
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
    std::optional<std::string> CompleteJoin(bool deleteSectionFiles);
    // Under the table lock, once the target is in place: deletes the head, then the parts, whose
    // open files it hands back (for closing off the caller's way).
    std::vector<std::unique_ptr<FileStream>> DeleteSectionFiles();
    void StopJoin();

    std::string _fileName;
    mutable std::shared_mutex _tableLock;
    std::vector<std::unique_ptr<SectionData>> _sections;
    std::shared_ptr<MFSHeadData> _headData;
    std::int64_t _position = 0;
    std::unique_ptr<Join> _join; // after BeginExport; kept until the stream goes
};

} // namespace Orbina::DownLoad::Default
