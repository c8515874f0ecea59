/*
 * Unpacks zip archives through libzip in two passes. ExtractAll opens a Reader, turns each entry
 * name into components with EntryParts and collects them in a plan; once the whole archive has
 * passed, it makes the destination and walks the plan in archive order. Reader::ExtractTo writes
 * one file and keeps the last folder descriptor and the copy buffer in Impl, so neighbouring files
 * share them. Failures leave through Fail as an IOException that names the archive.
 */
#include "subapps/core/SubAppZip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::SubAppSys {

namespace {

constexpr std::size_t kBufferSize = 256 * 1024;

struct ArchiveCloser {
    // zip_discard closes without writing anything back, which suits an archive opened read-only.
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct EntryCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

[[noreturn]] void Fail(const std::string& archivePath, const std::string& what) {
    throw Runtime::IOException("Unzip " + archivePath + ": " + what);
}

bool IsDriveLetterName(std::string_view name) {
    return name.size() >= 2 && name[1] == ':' &&
           ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

bool IsSymlinkEntry(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) != 0)
        return false;
    // Unix hosts keep the file mode in the upper 16 bits: 0xA1FF0000 shifted gives 0xA1FF, and its
    // type bits 0xA000 are S_IFLNK. Attributes from other systems carry no such mode, so the
    // system is tested first.
    return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

struct PlannedEntry {
    std::size_t index = 0;
    std::string name;
    std::vector<std::string> parts;
    bool folder = false;
};

void WriteAll(int fd, const char* data, std::size_t size, const std::string& archivePath,
              const std::string& name) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            // A signal came before any byte was written, so the same range is tried again.
            if (errno == EINTR)
                continue;
            Fail(archivePath, "writing \"" + name + "\": " + std::strerror(errno));
        }
        // write may take fewer bytes than asked; the loop goes on with the rest.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

} // namespace

std::optional<std::vector<std::string>> SubAppZip::EntryParts(std::string_view name) {
    if (name.empty() || name.front() == '/' || IsDriveLetterName(name))
        return std::nullopt;
    if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The bound includes name.size(), so the empty part after a trailing slash is visited and
    // skipped: "a/./b/" gives "a" and "b".
    while (start <= name.size()) {
        std::size_t slash = name.find('/', start);
        if (slash == std::string_view::npos)
            slash = name.size();
        const std::string_view part = name.substr(start, slash - start);
        if (part == "..")
            return std::nullopt;
        if (!part.empty() && part != ".")
            parts.emplace_back(part);
        start = slash + 1;
    }
    return parts;
}

struct SubAppZip::Reader::Impl {
    std::string path;
    std::unique_ptr<zip_t, ArchiveCloser> archive;
    std::vector<char> buffer;
    // The folder of the previous file, reused while entries stay in one folder below one root.
    std::string openRoot;
    std::vector<std::string> openFolder;
    Runtime::FileDescriptor folderFd;
};

SubAppZip::Reader::Reader(const std::string& archivePath) : impl_(std::make_unique<Impl>()) {
    impl_->path = archivePath;
    int error = 0;
    impl_->archive.reset(zip_open(archivePath.c_str(), ZIP_RDONLY, &error));
    if (!impl_->archive) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        // The text belongs to ze, so it is copied before zip_error_fini releases it.
        const std::string text = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        Fail(archivePath, "cannot open the archive: " + text);
    }
}

SubAppZip::Reader::~Reader() = default;

std::size_t SubAppZip::Reader::Count() const {
    const zip_int64_t count = zip_get_num_entries(impl_->archive.get(), 0);
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

std::string SubAppZip::Reader::Name(std::size_t index) const {
    zip_stat_t st;
    zip_stat_init(&st);
    // The valid mask is tested too, because libzip may succeed without filling the name field.
    if (zip_stat_index(impl_->archive.get(), index, ZIP_FL_ENC_GUESS, &st) != 0 ||
        !(st.valid & ZIP_STAT_NAME))
        Fail(impl_->path, "cannot read entry " + std::to_string(index));
    return st.name;
}

bool SubAppZip::Reader::IsSymlink(std::size_t index) const {
    return IsSymlinkEntry(impl_->archive.get(), index);
}

void SubAppZip::Reader::ExtractTo(std::size_t index, const std::string& destDir,
                                  const std::vector<std::string>& parts) const {
    if (parts.empty())
        Fail(impl_->path, "entry " + std::to_string(index) + " names no file");
    Impl& d = *impl_;
    // The parts before the last are folders; the last one is the file. The empty check above keeps
    // end() - 1 valid.
    std::vector<std::string> folderParts(parts.begin(), parts.end() - 1);
    if (!d.folderFd || d.openRoot != destDir || folderParts != d.openFolder) {
        d.folderFd = Runtime::OpenDirectoryBeneath(destDir, folderParts, true);
        // The key is updated after the new descriptor is in place, so a failed open leaves the old
        // key with the old descriptor. These changes in a const method are why a Reader serves one
        // thread at a time.
        d.openRoot = destDir;
        d.openFolder = std::move(folderParts);
    }
    const std::string& fileName = parts.back();
    // The entry is opened before the target, so an unreadable entry does not truncate a file that
    // is already there.
    std::unique_ptr<zip_file_t, EntryCloser> in(zip_fopen_index(d.archive.get(), index, 0));
    if (!in)
        Fail(d.path, "cannot read \"" + fileName + "\": " + zip_strerror(d.archive.get()));
    // O_NOFOLLOW makes the open fail when the file name itself is a link; O_TRUNC keeps no tail of
    // a longer old file.
    Runtime::FileDescriptor out(::openat(d.folderFd.Get(), fileName.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!out)
        Fail(d.path, "cannot write \"" + fileName + "\": " + std::strerror(errno));
    if (d.buffer.empty())
        d.buffer.resize(kBufferSize);
    while (true) {
        const zip_int64_t n = zip_fread(in.get(), d.buffer.data(), d.buffer.size());
        if (n < 0)
            Fail(d.path, "cannot read \"" + fileName + "\": " + zip_file_strerror(in.get()));
        if (n == 0)
            break;
        WriteAll(out.Get(), d.buffer.data(), static_cast<std::size_t>(n), d.path, fileName);
    }
}

void SubAppZip::ExtractAll(const std::string& archivePath, const std::string& destDir,
                           const std::function<void(const std::string& entryName)>& onEntry) {
    Reader reader(archivePath);

    // Check every name first: a refused archive leaves the destination as it was.
    const std::size_t count = reader.Count();
    std::vector<PlannedEntry> plan;
    plan.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name = reader.Name(i);
        auto parts = EntryParts(name);
        if (!parts)
            Fail(archivePath, "refusing the entry \"" + name + "\": its name leaves the destination folder");
        if (reader.IsSymlink(i))
            Fail(archivePath, "refusing the entry \"" + name + "\": it is a symbolic link");
        // EntryParts has refused empty names, so back() is valid here. The slash is read from the
        // name because the parts no longer show it.
        const bool folder = name.back() == '/';
        // A name such as "." has no parts and no slash; "./" passes as the destination folder
        // itself.
        if (parts->empty() && !folder)
            Fail(archivePath, "refusing the entry \"" + name + "\": it names no file");
        plan.push_back(PlannedEntry{i, name, std::move(*parts), folder});
    }

    std::error_code ec;
    std::filesystem::create_directories(destDir, ec);
    if (ec)
        Fail(archivePath, "cannot create " + destDir + ": " + ec.message());

    for (const PlannedEntry& entry : plan) {
        if (onEntry)
            onEntry(entry.name);
        if (entry.folder) {
            // Called for the folder it makes; the returned descriptor is not kept.
            Runtime::OpenDirectoryBeneath(destDir, entry.parts, true);
            continue;
        }
        reader.ExtractTo(entry.index, destDir, entry.parts);
    }
}

} // namespace Orbina::SubAppSys
