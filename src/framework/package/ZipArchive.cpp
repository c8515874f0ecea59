/*
 * Opens package archives through libzip and hands out their entries as streams. Open makes a
 * shared ZipArchive, GetEntry describes an entry by its index, and OpenEntry wraps the opened
 * entry in an EntryStream. Each stream shares ownership of its archive, so the libzip handle
 * outlives the streams over it. Opening, reading and closing entries take the archive's mutex,
 * because libzip does not allow one archive to be used by several threads at once.
 */
#include "framework/package/ZipArchive.h"

#include <zip.h>

#include <string>

#include "platform/runtime/BoundedRead.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/LocalTimeZone.h"

namespace Orbina::StreamingAssets {

namespace {

// The message is copied before zip_error_fini, which may free the text that zip_error_strerror
// returned.
std::string ErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

} // namespace

class ZipArchive::EntryStream final : public Stream {
public:
    EntryStream(std::shared_ptr<ZipArchive> archive, zip_file_t* file, int64_t length, int64_t limit)
        : archive_(std::move(archive)), file_(file), length_(length), limit_(limit) {}

    ~EntryStream() override {
        // The entry is closed while archive_ still holds the archive. The lock is released at the
        // end of this body, before the members go, so the archive's mutex is free if this was the
        // last owner.
        std::lock_guard lock(archive_->mutex_);
        zip_fclose(file_);
    }

    size_t Read(void* buffer, size_t count) override {
        if (count == 0 || ended_) {
            return 0;
        }
        zip_int64_t n;
        {
            // The error text is fetched under the same lock, before another thread can use the
            // archive.
            std::lock_guard lock(archive_->mutex_);
            n = zip_fread(file_, buffer, count);
            if (n < 0) {
                throw Runtime::IOException(std::string(zip_file_strerror(file_)) + " (" + archive_->path_ +
                                           ")");
            }
        }
        if (n == 0) {
            ended_ = true;
        }
        position_ += n;
        // The table's size is checked at open; this catches data that inflates past it.
        if (position_ > limit_) {
            // Reaching the limit exactly is allowed. With a limit of 100, a read that moves the
            // position from 90 to 110 throws, and later reads return 0.
            ended_ = true;
            throw Runtime::IOException(Runtime::ReadLimits::TooLargeMessage("package entry", limit_) + " (" +
                                       archive_->path_ + ")");
        }
        return static_cast<size_t>(n);
    }

    int64_t Length() const override { return length_; }
    int64_t Position() const override { return position_; }

private:
    std::shared_ptr<ZipArchive> archive_;
    zip_file_t* file_;
    int64_t length_;
    int64_t limit_;
    int64_t position_ = 0;
    bool ended_ = false;
};

ZipArchive::ZipArchive(struct zip* archive, std::string path)
    : zip_(archive), path_(std::move(path)), count_(zip_get_num_entries(archive, 0)) {}

ZipArchive::~ZipArchive() {
    // Frees the handle without writing anything back; the archive was only opened for reading.
    zip_discard(zip_);
}

std::shared_ptr<ZipArchive> ZipArchive::Open(const std::string& path) {
    Runtime::KeepLocalTimeZone();
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (archive == nullptr) {
        throw Runtime::IOException(ErrorText(code) + " (" + path + ")");
    }
    // OpenEntry calls shared_from_this, which needs the archive to be owned by a shared_ptr from
    // the start.
    return std::shared_ptr<ZipArchive>(new ZipArchive(archive, path));
}

ZipArchive::Entry ZipArchive::GetEntry(int64_t index) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &st) != 0 || st.name == nullptr) {
        throw Runtime::IOException(std::string(zip_strerror(zip_)) + " (" + path_ + ")");
    }
    Entry entry;
    entry.name = st.name;
    entry.index = index;
    // libzip marks the fields it could fill in; a size without its mark is taken as 0.
    entry.size = (st.valid & ZIP_STAT_SIZE) ? static_cast<int64_t>(st.size) : 0;
    entry.compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? static_cast<int64_t>(st.comp_size) : 0;
    // ZIP has no separate directory type in the name table: a trailing slash is the convention.
    entry.isDirectory = !entry.name.empty() && entry.name.back() == '/';
    return entry;
}

std::unique_ptr<Stream> ZipArchive::OpenEntry(int64_t index, int64_t size) {
    const int64_t limit = Runtime::ReadLimits::MaxEntryBytes();
    // Refuses a declared size above the limit before anything is opened. The stream gets the same
    // limit, since the declared size may be lower than what the data really inflates to.
    if (size > limit) {
        throw Runtime::IOException(Runtime::ReadLimits::TooLargeMessage("package entry", limit) + " (" +
                                   path_ + ")");
    }
    zip_file_t* file;
    {
        std::lock_guard lock(mutex_);
        file = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
        if (file == nullptr) {
            throw Runtime::IOException(std::string(zip_strerror(zip_)) + " (" + path_ + ")");
        }
    }
    return std::make_unique<EntryStream>(shared_from_this(), file, size, limit);
}

} // namespace Orbina::StreamingAssets
