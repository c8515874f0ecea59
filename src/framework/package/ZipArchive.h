#pragma once
// A ZIP archive opened read-only for the life of its owner: the entry table in archive order and
// read streams over single entries (stored or deflated), giving the uncompressed bytes.
//
// Entry streams of one archive may be read from several threads at once: the archive holds one
// lock, taken around every open, read and close of an entry stream (the archive's file position is
// shared by its streams). A stream keeps its archive alive.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "framework/package/Stream.h"

struct zip;

namespace Orbina::StreamingAssets {

class ZipArchive : public std::enable_shared_from_this<ZipArchive> {
public:
    struct Entry {
        std::string name;
        int64_t index = 0; // position in the central directory, what OpenEntry takes
        int64_t size = 0;
        int64_t compressedSize = 0;
        bool isDirectory = false; // the name ends with "/"
    };

    // Opens the file; Runtime::IOException with the ZIP reader's message when it is missing or no
    // ZIP archive.
    static std::shared_ptr<ZipArchive> Open(const std::string& path);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    const std::string& Path() const { return path_; }
    int64_t EntryCount() const { return count_; }
    // The entry at an index below EntryCount(); Runtime::IOException when the reader fails. Not
    // safe to call while another thread reads the archive's streams: it is for the one walk over
    // the table that follows the open.
    Entry GetEntry(int64_t index) const;
    // A stream over the entry's uncompressed data; `size` is its length as the table gives it.
    // Runtime::IOException when the entry cannot be opened or its size is above
    // Runtime::ReadLimits::MaxEntryBytes(); the stream throws it too once its data goes past that.
    std::unique_ptr<Stream> OpenEntry(int64_t index, int64_t size);

private:
    class EntryStream;
    ZipArchive(struct zip* archive, std::string path);

    struct zip* zip_;
    std::string path_;
    int64_t count_;
    std::mutex mutex_;
};

} // namespace Orbina::StreamingAssets
